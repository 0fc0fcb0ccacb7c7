// The PostgreSQL back end: a few connections shared by the server's threads; a connection
// that breaks is reset on its next use, and until then its callers get StoreUnavailable.
#include "store.h"

#include <chrono>
#include <condition_variable>
#include <libpq-fe.h>
#include <mutex>
#include <thread>

namespace server {
namespace {

class Postgres : public Database {
  public:
    Postgres(const std::string &url, int connections) {
        for (int i = 0; i < connections; ++i) {
            PGconn *conn = PQconnectdb(url.c_str());
            if (PQstatus(conn) != CONNECTION_OK) {
                std::string why = PQerrorMessage(conn);
                PQfinish(conn);
                for (PGconn *open : free_) PQfinish(open);
                while (!why.empty() && why.back() == '\n') why.pop_back();
                throw std::runtime_error("cannot connect to the database: " + why);
            }
            quiet(conn);
            free_.push_back(conn);
        }
    }
    ~Postgres() override {
        for (PGconn *conn : free_) PQfinish(conn);
    }

    std::vector<Row> run(const std::string &sql, const std::vector<Param> &params,
                         std::int64_t *changed) override {
        PGconn *conn = take();
        struct Giver {
            Postgres *self;
            PGconn *conn;
            ~Giver() { self->give(conn); }
        } giver{this, conn};
        PGresult *result = execute(conn, sql, params);
        // A connection broken by a restart is noticed only when used: reset it and try once
        // more. Every statement here may run twice (inserts do nothing on a second run).
        if (!succeeded(result) && PQstatus(conn) != CONNECTION_OK) {
            PQclear(result);
            result = execute(conn, sql, params);
        }
        if (!succeeded(result)) {
            std::string why = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
            const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            std::string code = state ? state : "";
            PQclear(result);
            // Connection failures, shutdowns and serialization conflicts pass; others are ours.
            if (PQstatus(conn) != CONNECTION_OK || code.rfind("08", 0) == 0 ||
                code.rfind("57", 0) == 0 || code.rfind("40", 0) == 0 || code.empty())
                throw StoreUnavailable("the database is unavailable: " + why);
            throw std::runtime_error("database: " + why);
        }
        std::vector<Row> rows;
        for (int r = 0; r < PQntuples(result); ++r) {
            Row row;
            for (int c = 0; c < PQnfields(result); ++c) {
                if (PQgetisnull(result, r, c))
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(
                        std::string(PQgetvalue(result, r, c), PQgetlength(result, r, c)));
            }
            rows.push_back(std::move(row));
        }
        if (changed) {
            const char *tuples = PQcmdTuples(result);
            *changed = *tuples ? std::stoll(tuples) : 0;
        }
        PQclear(result);
        return rows;
    }

    bool postgres() const override { return true; }

  private:
    static bool succeeded(PGresult *result) {
        ExecStatusType status = PQresultStatus(result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }

    // Runs one statement, first reconnecting a connection known to be broken.
    static PGresult *execute(PGconn *conn, const std::string &sql,
                             const std::vector<Param> &params) {
        if (PQstatus(conn) != CONNECTION_OK) {
            PQreset(conn);
            if (PQstatus(conn) != CONNECTION_OK) return nullptr;
            quiet(conn);
        }
        std::vector<std::string> texts(params.size());
        std::vector<const char *> values(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (auto *number = std::get_if<std::int64_t>(&params[i]))
                texts[i] = std::to_string(*number);
            else if (auto *text = std::get_if<std::string>(&params[i]))
                texts[i] = *text;
            bool null = std::holds_alternative<std::monostate>(params[i]);
            values[i] = null ? nullptr : texts[i].c_str();
        }
        return PQexecParams(conn, sql.c_str(), int(params.size()), nullptr, values.data(), nullptr,
                            nullptr, 0);
    }

    static void quiet(PGconn *conn) {
        PQsetNoticeProcessor(
            conn, [](void *, const char *) {}, nullptr);
    }

    PGconn *take() {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [&] { return !free_.empty(); });
        PGconn *conn = free_.back();
        free_.pop_back();
        return conn;
    }

    void give(PGconn *conn) {
        {
            std::lock_guard guard(lock_);
            free_.push_back(conn);
        }
        ready_.notify_one();
    }

    std::mutex lock_;
    std::condition_variable ready_;
    std::vector<PGconn *> free_;
};

} // namespace

std::unique_ptr<Database> openPostgres(const std::string &url, int connections) {
    auto db = std::make_unique<Postgres>(url, connections);
    // Servers and workers started together may race to make the tables: the loser tries again.
    for (int attempt = 1;; ++attempt) {
        try {
            makeTables(*db);
            return db;
        } catch (const std::runtime_error &) {
            if (attempt == 3) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        }
    }
}

} // namespace server
