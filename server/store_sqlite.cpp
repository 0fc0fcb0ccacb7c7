// The SQLite back end: one file in WAL mode, every commit synced (synchronous=FULL), one
// connection shared by the server's threads.
#include "store.h"

#include <mutex>
#include <sqlite3.h>

namespace server {
namespace {

constexpr int busyTimeoutMs = 5000; // waiting for another process's write, milliseconds

// "$N" parameters as SQLite's "?N".
std::string sqliteParams(std::string sql) {
    for (char &c : sql)
        if (c == '$') c = '?';
    return sql;
}

class Sqlite : public Database {
  public:
    explicit Sqlite(const std::string &path) {
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, busyTimeoutMs);
        execute("PRAGMA journal_mode=WAL");
        execute("PRAGMA synchronous=FULL");
    }
    ~Sqlite() override { sqlite3_close(db_); }

    std::vector<Row> run(const std::string &sql, const std::vector<Param> &params,
                         std::int64_t *changed) override {
        std::lock_guard guard(lock_);
        sqlite3_stmt *statement = nullptr;
        std::string text = sqliteParams(sql);
        if (sqlite3_prepare_v2(db_, text.c_str(), int(text.size()), &statement, nullptr) !=
            SQLITE_OK)
            fail("prepare");
        for (std::size_t i = 0; i < params.size(); ++i) bind(statement, int(i + 1), params[i]);
        std::vector<Row> rows;
        int status;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
            Row row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const unsigned char *value = sqlite3_column_text(statement, c);
                if (value)
                    row.emplace_back(std::string(reinterpret_cast<const char *>(value),
                                                 sqlite3_column_bytes(statement, c)));
                else
                    row.emplace_back(std::nullopt);
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        if (status != SQLITE_DONE) fail("run");
        if (changed) *changed = sqlite3_changes64(db_);
        return rows;
    }

    bool postgres() const override { return false; }

  private:
    void execute(const char *sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }

    void bind(sqlite3_stmt *statement, int index, const Param &param) {
        if (auto *number = std::get_if<std::int64_t>(&param))
            sqlite3_bind_int64(statement, index, *number);
        else if (auto *text = std::get_if<std::string>(&param))
            sqlite3_bind_text(statement, index, text->data(), int(text->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(statement, index);
    }

    [[noreturn]] void fail(const char *what) {
        int code = sqlite3_errcode(db_);
        std::string message = std::string(what) + ": " + sqlite3_errmsg(db_);
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_IOERR ||
            code == SQLITE_FULL)
            throw StoreUnavailable(message);
        throw std::runtime_error(message);
    }

    sqlite3 *db_ = nullptr;
    std::mutex lock_;
};

} // namespace

std::unique_ptr<Database> openSqlite(const std::string &path) {
    auto db = std::make_unique<Sqlite>(path);
    makeTables(*db);
    return db;
}

} // namespace server
