// The SQLite back end: one file in WAL mode, every commit synced (synchronous=FULL).
//
// A synced commit costs the disk a few milliseconds whatever it holds, so committing each
// run alone caps the runs taken a second at the disk's syncs a second. Writes therefore go
// to one writer thread that commits them in groups: every write statement that arrives while
// a commit is being synced waits, and the next transaction holds them all. Each caller is
// answered only once the commit holding its statement is durable, and a failed commit fails
// every statement in it. Reads run on connections of their own, which WAL lets go on while
// the writer writes, so a board read never waits behind a commit.
#include "store.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

namespace server {
namespace {

constexpr int busyTimeoutMs = 5000; // waiting for another process's write, milliseconds
constexpr std::chrono::milliseconds watchPause{20}; // between looks for others' commits

// "$N" parameters as SQLite's "?N".
std::string sqliteParams(std::string sql) {
    for (char &c : sql)
        if (c == '$') c = '?';
    return sql;
}

// Busy, locked, out of disk or a failing disk: the client may try again later.
[[noreturn]] void fail(sqlite3 *db, const std::string &what) {
    int code = sqlite3_errcode(db);
    std::string message = what + ": " + sqlite3_errmsg(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_IOERR || code == SQLITE_FULL)
        throw StoreUnavailable(message);
    throw std::runtime_error(message);
}

void bind(sqlite3_stmt *statement, int index, const Param &param) {
    if (auto *number = std::get_if<std::int64_t>(&param))
        sqlite3_bind_int64(statement, index, *number);
    else if (auto *text = std::get_if<std::string>(&param))
        sqlite3_bind_text(statement, index, text->data(), int(text->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(statement, index);
}

// One connection, used by one thread at a time, with its statements prepared once.
class Connection {
  public:
    explicit Connection(const std::string &path) {
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, busyTimeoutMs);
        execute("PRAGMA journal_mode=WAL");
        execute("PRAGMA synchronous=FULL");
    }
    ~Connection() {
        for (auto &[text, statement] : prepared_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() { return db_; }

    void execute(const char *sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_, sql);
    }

    // The statement for `sql`, prepared on first use.
    sqlite3_stmt *statement(const std::string &sql) {
        auto found = prepared_.find(sql);
        if (found != prepared_.end()) return found->second;
        std::string text = sqliteParams(sql);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db_, text.c_str(), int(text.size()), &statement, nullptr) !=
            SQLITE_OK)
            fail(db_, "prepare");
        prepared_.emplace(sql, statement);
        return statement;
    }

    std::vector<Row> run(sqlite3_stmt *statement, const std::vector<Param> &params,
                         std::int64_t *changed) {
        struct Reset {
            sqlite3_stmt *statement;
            ~Reset() {
                sqlite3_reset(statement);
                sqlite3_clear_bindings(statement);
            }
        } reset{statement};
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
        if (status != SQLITE_DONE) fail(db_, "run");
        if (changed) *changed = sqlite3_changes64(db_);
        return rows;
    }

  private:
    sqlite3 *db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt *> prepared_;
};

// A write statement waiting for the commit that holds it.
struct Write {
    const std::string &sql;
    const std::vector<Param> &params;
    std::vector<Row> rows;
    std::int64_t changed = 0;
    std::exception_ptr error;
    std::promise<void> done;
};

class Sqlite : public Database {
  public:
    explicit Sqlite(const std::string &path)
        : path_(path), writer_(path), watcher_(path), writing_([this] { writeLoop(); }),
          watching_([this] { watchLoop(); }) {}

    ~Sqlite() override {
        {
            std::lock_guard guard(queueLock_);
            stopping_ = true;
        }
        queued_.notify_one();
        stopped_.notify_one();
        writing_.join();
        watching_.join();
    }

    std::vector<Row> run(const std::string &sql, const std::vector<Param> &params,
                         std::int64_t *changed) override {
        {
            std::unique_ptr<Connection> reader = takeReader();
            struct Giver {
                Sqlite *self;
                std::unique_ptr<Connection> &reader;
                ~Giver() { self->giveReader(std::move(reader)); }
            } giver{this, reader};
            sqlite3_stmt *statement = reader->statement(sql);
            if (sqlite3_stmt_readonly(statement)) return reader->run(statement, params, changed);
        }
        Write write{sql, params, {}, 0, {}, {}};
        std::future<void> done = write.done.get_future();
        {
            std::lock_guard guard(queueLock_);
            queue_.push_back(&write);
        }
        queued_.notify_one();
        done.wait();
        if (write.error) std::rethrow_exception(write.error);
        if (changed) *changed = write.changed;
        return std::move(write.rows);
    }

    bool postgres() const override { return false; }

    // Asks the database, so that a commit by anyone shows at once.
    std::optional<std::int64_t> changeMark() override {
        look();
        return mark_.load();
    }

    // Moved by this process's commits at once, and by anyone's within a watch's pause.
    std::optional<std::int64_t> knownChangeMark() override { return mark_.load(); }

  private:
    // The writer thread: takes every write waiting, commits them in one transaction, answers.
    void writeLoop() {
        for (;;) {
            std::vector<Write *> batch;
            {
                std::unique_lock guard(queueLock_);
                queued_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                batch.swap(queue_);
            }
            commit(batch);
            ++mark_;
            for (Write *write : batch) write->done.set_value();
        }
    }

    // The watcher's connection: data_version moves with every commit made on another
    // connection, another process's too.
    void watchLoop() {
        for (;;) {
            {
                std::unique_lock guard(queueLock_);
                if (stopped_.wait_for(guard, watchPause, [&] { return stopping_; })) return;
            }
            look();
        }
    }

    // Moves the mark when data_version has moved since it was last looked at.
    void look() {
        std::lock_guard guard(watcherLock_);
        try {
            std::int64_t version =
                std::stoll(watcher_.run(watcher_.statement("PRAGMA data_version"), {}, nullptr)
                               .at(0)
                               .at(0)
                               .value());
            if (version != seenVersion_) ++mark_;
            seenVersion_ = version;
        } catch (const std::exception &) {
            ++mark_; // unsure: pages made before are not trusted
        }
    }

    void commit(const std::vector<Write *> &batch) {
        try {
            writer_.execute("BEGIN IMMEDIATE");
            for (Write *write : batch) {
                try {
                    write->rows =
                        writer_.run(writer_.statement(write->sql), write->params, &write->changed);
                } catch (const std::exception &) {
                    write->error = std::current_exception();
                    // An error that ended the whole transaction fails the whole group.
                    if (sqlite3_get_autocommit(writer_.handle())) throw;
                }
            }
            writer_.execute("COMMIT");
        } catch (const std::exception &error) {
            if (!sqlite3_get_autocommit(writer_.handle()))
                sqlite3_exec(writer_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            // Nothing of the group is kept: every caller hears so, none is told it was stored.
            auto failed = std::make_exception_ptr(
                StoreUnavailable(std::string("the commit failed: ") + error.what()));
            for (Write *write : batch) write->error = failed;
        }
    }

    std::unique_ptr<Connection> takeReader() {
        {
            std::lock_guard guard(readersLock_);
            if (!readers_.empty()) {
                std::unique_ptr<Connection> reader = std::move(readers_.back());
                readers_.pop_back();
                return reader;
            }
        }
        return std::make_unique<Connection>(path_);
    }

    void giveReader(std::unique_ptr<Connection> reader) {
        std::lock_guard guard(readersLock_);
        readers_.push_back(std::move(reader));
    }

    std::string path_;
    Connection writer_;  // the writer thread's alone once it runs
    Connection watcher_; // asks for data_version, which moves with every other commit
    std::mutex watcherLock_;
    std::int64_t seenVersion_ = 0;      // data_version when last looked at
    std::atomic<std::int64_t> mark_{0}; // moves whenever the board may have changed
    std::mutex readersLock_;
    std::vector<std::unique_ptr<Connection>> readers_; // idle, one for each thread reading
    std::mutex queueLock_;
    std::condition_variable queued_;  // the writer's: writes are waiting
    std::condition_variable stopped_; // the watcher's: stop watching
    std::vector<Write *> queue_;      // writes waiting for the next commit
    bool stopping_ = false;
    std::thread writing_; // last: they start once everything above is ready
    std::thread watching_;
};

} // namespace

std::unique_ptr<Database> openSqlite(const std::string &path) {
    // A damaged file is refused at start, not met later as answers that fail one by one.
    {
        Connection checking(path);
        sqlite3_stmt *check = checking.statement("PRAGMA quick_check");
        std::vector<Row> found;
        try {
            found = checking.run(check, {}, nullptr);
        } catch (const std::exception &error) {
            throw std::runtime_error(path + " is damaged: " + error.what());
        }
        if (found.empty() || found[0][0] != "ok")
            throw std::runtime_error(
                path + " is damaged: " + (found.empty() ? "" : found[0][0].value_or("")));
    }
    auto db = std::make_unique<Sqlite>(path);
    makeTables(*db);
    return db;
}

} // namespace server
