// The PostgreSQL back end: a few connections shared by the server's threads; a connection
// that breaks is reset on its next use, and until then its callers get StoreUnavailable.
// Each connection prepares a statement on its first use and then only binds and runs it.
#include "store.h"

#include <chrono>
#include <condition_variable>
#include <libpq-fe.h>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace server {
namespace {

// One connection and the statements prepared on it, by their text.
struct Link {
    PGconn *conn = nullptr;
    std::unordered_map<std::string, std::string> prepared; // statement text to its name
};

class Postgres : public Database {
  public:
    Postgres(const std::string &url, int connections) {
        for (int i = 0; i < connections; ++i) {
            PGconn *conn = PQconnectdb(url.c_str());
            if (PQstatus(conn) != CONNECTION_OK) {
                std::string why = PQerrorMessage(conn);
                PQfinish(conn);
                for (auto &link : links_) PQfinish(link->conn);
                while (!why.empty() && why.back() == '\n') why.pop_back();
                throw std::runtime_error("cannot connect to the database: " + why);
            }
            quiet(conn);
            links_.push_back(std::make_unique<Link>());
            links_.back()->conn = conn;
            free_.push_back(links_.back().get());
        }
    }
    ~Postgres() override {
        for (auto &link : links_) PQfinish(link->conn);
    }

    std::vector<Row> run(const std::string &sql, const std::vector<Param> &params,
                         std::int64_t *changed) override {
        Link *link = take();
        PGconn *conn = link->conn;
        struct Giver {
            Postgres *self;
            Link *link;
            ~Giver() { self->give(link); }
        } giver{this, link};
        PGresult *result = execute(*link, sql, params);
        // A connection broken by a restart is noticed only when used: reset it and try once
        // more. Every statement here may run twice (inserts do nothing on a second run).
        if (!succeeded(result) && PQstatus(conn) != CONNECTION_OK) {
            PQclear(result);
            result = execute(*link, sql, params);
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

    // Runs one statement, first reconnecting a connection known to be broken (which forgets
    // what was prepared on it) and preparing the statement when it is new to the connection.
    static PGresult *execute(Link &link, const std::string &sql, const std::vector<Param> &params) {
        PGconn *conn = link.conn;
        if (PQstatus(conn) != CONNECTION_OK) {
            link.prepared.clear();
            PQreset(conn);
            if (PQstatus(conn) != CONNECTION_OK) return nullptr;
            quiet(conn);
        }
        auto found = link.prepared.find(sql);
        if (found == link.prepared.end()) {
            std::string name = "s" + std::to_string(link.prepared.size());
            PGresult *prepared =
                PQprepare(conn, name.c_str(), sql.c_str(), int(params.size()), nullptr);
            if (!succeeded(prepared)) return prepared;
            PQclear(prepared);
            found = link.prepared.emplace(sql, name).first;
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
        return PQexecPrepared(conn, found->second.c_str(), int(params.size()), values.data(),
                              nullptr, nullptr, 0);
    }

    static void quiet(PGconn *conn) {
        PQsetNoticeProcessor(
            conn, [](void *, const char *) {}, nullptr);
    }

    Link *take() {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [&] { return !free_.empty(); });
        Link *link = free_.back();
        free_.pop_back();
        return link;
    }

    void give(Link *link) {
        {
            std::lock_guard guard(lock_);
            free_.push_back(link);
        }
        ready_.notify_one();
    }

    std::vector<std::unique_ptr<Link>> links_; // every connection
    std::mutex lock_;
    std::condition_variable ready_;
    std::vector<Link *> free_; // the connections not in use now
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
