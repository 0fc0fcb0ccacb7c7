// The PostgreSQL back end: a few connections shared by the server's threads; a connection
// that breaks is reset on its next use, and until then its callers get StoreUnavailable.
// Each connection prepares a statement on its first use and then only binds and runs it.
//
// A database that stops answering (a stalled disk or host) must cost a caller seconds, not
// forever: connecting, waiting for a free connection and each statement have a deadline,
// past which the caller gets StoreUnavailable and a connection that timed out is made anew
// on its next use.
#include "sql.h"
#include "store.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <libpq-fe.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unordered_map>

namespace server {
namespace {

constexpr int connectSeconds = 3; // to connect, or connect again, to the database
// A flow that a NAT or firewall forgets goes silent without closing: the system's keepalives
// (hours) would not tell, so every connection asks for short ones.
constexpr const char *keepaliveIdleSeconds = "10";
constexpr const char *keepaliveIntervalSeconds = "5";
constexpr const char *keepaliveCount = "3";
// The listening connection hears nothing when nothing changes, so it asks for an answer this
// often, and listens afresh on a new connection when none comes within as long.
constexpr std::chrono::seconds heartbeatEvery{5};
constexpr int statementMs = 4000; // PostgreSQL cancels a statement running longer
constexpr std::chrono::milliseconds answerWait{5000}; // for a statement's answer, or a link

// One connection and the statements prepared on it, by their text.
struct Link {
    PGconn *conn = nullptr;
    std::unordered_map<std::string, std::string> prepared; // statement text to its name
    bool stalled = false; // a statement's answer never came: connect afresh before using it
};

PGconn *connect(const std::string &url) {
    std::string timeout = std::to_string(connectSeconds);
    std::string options = "-c statement_timeout=" + std::to_string(statementMs);
    const char *keywords[] = {
        "dbname",          "connect_timeout",     "options",          "keepalives",
        "keepalives_idle", "keepalives_interval", "keepalives_count", nullptr};
    const char *values[] = {
        url.c_str(),          timeout.c_str(),          options.c_str(), "1",
        keepaliveIdleSeconds, keepaliveIntervalSeconds, keepaliveCount,  nullptr};
    return PQconnectdbParams(keywords, values, 1);
}

// The result of the query sent on `conn`, waiting no longer than `until`; nothing when the
// answer did not come in time or the connection failed.
PGresult *awaitResult(PGconn *conn, std::chrono::steady_clock::time_point until) {
    while (PQisBusy(conn)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return nullptr;
        pollfd ready{PQsocket(conn), POLLIN, 0};
        if (poll(&ready, 1, int(left.count())) < 0 && errno != EINTR) return nullptr;
        if (!PQconsumeInput(conn)) return nullptr;
    }
    PGresult *result = PQgetResult(conn);
    // One statement gives one result; read on to the end so the connection is ready again.
    while (PGresult *more = PQgetResult(conn)) PQclear(more);
    return result;
}

class Postgres : public Database {
  public:
    Postgres(const std::string &url, int connections) {
        for (int i = 0; i < connections; ++i) {
            PGconn *conn = connect(url);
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
        stopping_ = true;
        if (watching_.joinable()) watching_.join();
        for (auto &link : links_) PQfinish(link->conn);
    }

    // Listens for the database's word that a counted run changed, on a connection of its own.
    // Waits a little for it, so that pages are kept from the first reads on.
    void watch(const std::string &url) {
        watching_ = std::thread([this, url] { watchLoop(url); });
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(connectSeconds);
        while (!listening_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Moved by this process's writes at once and by anyone's when the database tells; nothing
    // while no one listens (the pages are then read afresh). No database call.
    std::optional<std::int64_t> changeMark() override {
        if (!listening_) return std::nullopt;
        return mark_.load();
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
        auto until = std::chrono::steady_clock::now() + answerWait;
        PGresult *result = execute(*link, sql, params, until);
        // A connection broken by a restart is noticed only when used: reset it and try once
        // more. Every statement here may run twice (inserts do nothing on a second run).
        if (!succeeded(result) && !link->stalled && PQstatus(conn) != CONNECTION_OK) {
            PQclear(result);
            result = execute(*link, sql, params, until);
        }
        if (link->stalled) {
            PQclear(result);
            throw StoreUnavailable("the database did not answer in time");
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
        const char *tuples = PQcmdTuples(result);
        std::int64_t touched = *tuples ? std::stoll(tuples) : 0;
        if (changed) *changed = touched;
        // This process's own changes move the mark at once, before any word from the database.
        if (touched > 0 && sql.rfind("SELECT", 0) != 0) ++mark_;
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
    static PGresult *execute(Link &link, const std::string &sql, const std::vector<Param> &params,
                             std::chrono::steady_clock::time_point until) {
        PGconn *conn = link.conn;
        if (link.stalled || PQstatus(conn) != CONNECTION_OK) {
            link.prepared.clear();
            link.stalled = false;
            PQreset(conn);
            if (PQstatus(conn) != CONNECTION_OK) return nullptr;
            quiet(conn);
        }
        // Sent, then awaited: an answer that does not come in time leaves the link stalled.
        auto answer = [&](bool sent) {
            PGresult *result = sent ? awaitResult(conn, until) : nullptr;
            if (sent && !result && PQstatus(conn) == CONNECTION_OK) link.stalled = true;
            return result;
        };
        auto found = link.prepared.find(sql);
        if (found == link.prepared.end()) {
            std::string name = "s" + std::to_string(link.prepared.size());
            PGresult *prepared =
                answer(PQsendPrepare(conn, name.c_str(), sql.c_str(), int(params.size()), nullptr));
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
        return answer(PQsendQueryPrepared(conn, found->second.c_str(), int(params.size()),
                                          values.data(), nullptr, nullptr, 0));
    }

    static void quiet(PGconn *conn) {
        PQsetNoticeProcessor(
            conn, [](void *, const char *) {}, nullptr);
    }

    Link *take() {
        std::unique_lock guard(lock_);
        if (!ready_.wait_for(guard, answerWait, [&] { return !free_.empty(); }))
            throw StoreUnavailable("every connection to the database is waiting for it");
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

    // Whether the listening connection still answers: a statement's answer within
    // heartbeatEvery. Notifications that arrive meanwhile are kept for PQnotifies.
    static bool answers(PGconn *conn) {
        if (!PQsendQuery(conn, "SELECT 1")) return false;
        PGresult *result = awaitResult(conn, std::chrono::steady_clock::now() + heartbeatEvery);
        bool fine = PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
        return fine;
    }

    void watchLoop(const std::string &url) {
        PGconn *conn = nullptr;
        auto nextBeat = std::chrono::steady_clock::now();
        while (!stopping_) {
            if (conn && std::chrono::steady_clock::now() >= nextBeat) {
                if (!answers(conn)) {
                    std::fprintf(stderr, "skyscree-server: the database's word on board changes "
                                         "went silent; listening again\n");
                    PQfinish(conn);
                    conn = nullptr;
                }
                nextBeat = std::chrono::steady_clock::now() + heartbeatEvery;
            }
            if (!conn || PQstatus(conn) != CONNECTION_OK) {
                listening_ = false;
                if (conn) PQfinish(conn);
                conn = connect(url);
                PGresult *listen =
                    PQstatus(conn) == CONNECTION_OK && PQsendQuery(conn, sql::listenBoard)
                        ? awaitResult(conn, std::chrono::steady_clock::now() + heartbeatEvery)
                        : nullptr;
                bool heard = PQresultStatus(listen) == PGRES_COMMAND_OK;
                PQclear(listen);
                if (!heard) {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    continue;
                }
                ++mark_; // what changed while no one listened is not known
                listening_ = true;
                nextBeat = std::chrono::steady_clock::now() + heartbeatEvery;
            }
            pollfd ready{PQsocket(conn), POLLIN, 0};
            poll(&ready, 1, 200);
            PQconsumeInput(conn);
            while (PGnotify *told = PQnotifies(conn)) {
                ++mark_;
                PQfreemem(told);
            }
        }
        PQfinish(conn);
    }

    std::atomic<bool> stopping_{false};
    std::atomic<bool> listening_{false};
    std::atomic<std::int64_t> mark_{0}; // moves whenever the board may have changed
    std::thread watching_;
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
            db->watch(url);
            return db;
        } catch (const std::runtime_error &) {
            if (attempt == 3) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        }
    }
}

} // namespace server
