// The API's answers over a real store: board pages served from memory only while they are
// current, a store's fault answered rather than ending the server, and every answer's bytes
// as Beast's own serializer writes the same answer.
#include "../../tests/privatefolder.h"
#include "routes.h"
#include "rules.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

using namespace server;

namespace {

// Each test gets a board file of its own, in a folder named after the test, so tests running at
// once share no store. The fixture owns the database through db, and board only borrows the
// pointer.
struct Api : testing::Test {
    std::filesystem::path folder = std::filesystem::path(privateFolder()) /
                                   testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string file;
    std::unique_ptr<Database> db;
    Board board;

    void SetUp() override {
        // What an aborted earlier run left would put runs on a board the tests expect to be empty.
        // The folder is then made by hand because SQLite creates the file but not the directories
        // above it.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = (folder / "board.sqlite").string();
        db = openSqlite(file);
        board.db = db.get();
    }
    void TearDown() override {
        // Closing comes first: the destructor joins the writer and watcher threads and closes
        // their connections, so nothing still has the file or its WAL open when the folder goes.
        db.reset();
        std::filesystem::remove_all(folder);
    }

    // The ids on a board page, best first.
    std::vector<std::string> page(const std::string &target) {
        // Goes through handle(), so a read here can also leave the page in memory for the next
        // one. The status check does not stop the test: an error body has no runs and gives an
        // empty list.
        Response response = handle(board, {"GET", target, "", "127.0.0.1"});
        EXPECT_EQ(response.status, 200) << response.body;
        std::vector<std::string> ids;
        nlohmann::json body = nlohmann::json::parse(response.body);
        for (const auto &run : body["runs"]) ids.push_back(run["id"].get<std::string>());
        return ids;
    }
};

// Stores a run of `body` on the open board and counts it with `score`, through `db`.
std::string countRun(Database &db, int frame, std::int64_t score) {
    // The id is made from this text, so runs in one test need different frames to be different
    // runs. The score is no part of it.
    std::string body =
        "skyscree-recording 2 seed 7 version 1.1.0\n" + std::to_string(frame) + " +1\n";
    NewRun run;
    run.id = openRunId(body);
    run.name = "Ann";
    run.recording = body;
    addRun(db, run);
    // The claim names no run, so it relies on no other job waiting. That holds while each call
    // finishes its own job before returning.
    std::optional<Job> job = claimJob(db, "w", 1000, 1000);
    EXPECT_TRUE(job);
    // The outcome is written by hand in place of a judge's, so a test can pick any score without a
    // recording that earns it.
    Outcome outcome;
    outcome.state = RunState::counted;
    outcome.score = score;
    outcome.level = 1;
    EXPECT_TRUE(finishJob(db, *job, outcome, "w", 1000));
    return run.id;
}

} // namespace

TEST_F(Api, ABoardPageShowsEveryCountedRunAtOnceWhoeverCountedIt) {
    // This read matters beyond its result: it gives the board an empty page to remember, which the
    // next read must not repeat.
    EXPECT_TRUE(page("/api/boards/open").empty());
    std::string first = countRun(*db, 1, 10);
    EXPECT_EQ(page("/api/boards/open"), std::vector<std::string>{first});
    // Another process on the same file (a worker, say) counts a better run.
    std::unique_ptr<Database> other = openSqlite(file);
    // The commit is made by the other object's writer, so it does not move the mark of db
    // directly. Only data_version, read on the watcher connection of db, tells of it.
    std::string second = countRun(*other, 2, 20);
    EXPECT_EQ(page("/api/boards/open"), (std::vector<std::string>{second, first}));
    EXPECT_EQ(page("/api/boards/open?limit=1&offset=1"), std::vector<std::string>{first});
    std::string third = countRun(*db, 3, 15);
    EXPECT_EQ(page("/api/boards/open"), (std::vector<std::string>{second, third, first}));
    // The same target gave the first run a moment ago. With scores 20, 15 and 10 the second row is
    // now the run with 15, so a page kept from before would show here.
    EXPECT_EQ(page("/api/boards/open?limit=1&offset=1"), std::vector<std::string>{third});
}

TEST_F(Api, DeepPagesGoOnFromARunWithTheirPlaces) {
    // Scores of 20, 10 and 10: the last two tie, which is what the places below turn on.
    std::string first = countRun(*db, 1, 20), second = countRun(*db, 2, 10),
                third = countRun(*db, 3, 10);
    auto places = [&](const std::string &target) {
        Response response = handle(board, {"GET", target, "", "127.0.0.1"});
        EXPECT_EQ(response.status, 200) << response.body;
        std::vector<std::pair<int, std::string>> found;
        nlohmann::json body = nlohmann::json::parse(response.body);
        for (const auto &run : body["runs"])
            found.emplace_back(run["place"].get<int>(), run["id"].get<std::string>());
        return found;
    };
    using Places = std::vector<std::pair<int, std::string>>;
    // Tied runs share a place, on every page they are on.
    EXPECT_EQ(places("/api/boards/open?after=" + first), (Places{{2, second}, {2, third}}));
    // The place is one more than the number of better runs, not the row's position: this is the
    // third row, but only one run beats it, so it is 2. In the same way the run with 5 points,
    // below three others, is fourth.
    EXPECT_EQ(places("/api/boards/open?offset=2"), (Places{{2, third}}));
    std::string fourth = countRun(*db, 4, 5);
    EXPECT_EQ(places("/api/boards/open"),
              (Places{{1, first}, {2, second}, {2, third}, {4, fourth}}));
    // Kept in memory under its `after`: another run's page is another page.
    EXPECT_EQ(places("/api/boards/open?after=" + second), (Places{{2, third}, {4, fourth}}));
    EXPECT_EQ(places("/api/boards/open?after=" + first + "&limit=1"), (Places{{2, second}}));
    EXPECT_EQ(places("/api/boards/open?after=" + third), (Places{{4, fourth}}));
    EXPECT_TRUE(places("/api/boards/open?after=" + fourth).empty());
    // An offset of 1000 is the largest accepted, and past the last run it gives an empty page, not
    // an error. 1001 is refused below.
    EXPECT_EQ(places("/api/boards/open?offset=1000"), Places{});
    for (std::string target : std::vector<std::string>{
             "/api/boards/open?offset=1001", "/api/boards/open?after=" + first + "&offset=1",
             "/api/boards/open?after=zz", "/api/boards/open?after=00ff",
             "/api/boards/ranked?after=" + first}) {
        SCOPED_TRACE(target);
        Response response = handle(board, {"GET", target, "", "127.0.0.1"});
        EXPECT_EQ(response.status, 400) << response.body;
        EXPECT_NE(nlohmann::json::parse(response.body)["error"], "") << "says why";
    }
}

TEST_F(Api, OddPagesDoNotPushOutThePagesPlayersRead) {
    // The test makes over a thousand reads from one address, so the read limit is raised well
    // above that to keep it from answering instead of the pages.
    board.readLimits.capacity = 1000000;
    countRun(*db, 1, 10);
    const std::string panel = "/api/boards/open?limit=50";
    auto fromMemory = [&](const std::string &target) {
        Request request{"GET", target, "", "127.0.0.1"};
        // A null answer means the database is needed, but a refusal is an answer too, so only
        // bytes that begin with a 200 status line count as a page from memory.
        std::shared_ptr<const std::string> answer = answerWithoutDatabase(board, request);
        return answer && answer->rfind("HTTP/1.1 200 OK\r\n", 0) == 0;
    };
    // After a change, a hundred pages nobody else wants come first...
    for (int i = 0; i < 100; ++i) page("/api/boards/open?limit=" + std::to_string(100 + i));
    EXPECT_FALSE(fromMemory(panel));
    page(panel);
    EXPECT_TRUE(fromMemory(panel));
    // ... and a thousand more while players read the panel's page.
    for (int i = 0; i < 1000; ++i) {
        // As i stays below 1000 the limit is always 1 and the offset alone changes, from 0 to 999,
        // so every target is new and every offset is within the accepted range.
        page("/api/boards/open?offset=" + std::to_string(i % 1000) +
             "&limit=" + std::to_string(1 + i / 1000));
        // Looks after 20, 40 and so on up to 1000 odd pages. The look is itself the players' read
        // of the panel, so the page is in use all along, not merely left in memory.
        if (i % 20 == 19) EXPECT_TRUE(fromMemory(panel)) << "after " << i + 1 << " odd pages";
    }
}

TEST(ApiFaults, AStoreFaultIsAnsweredNotThrown) {
    struct Broken : Database {
        std::vector<Row> run(const std::string &, const std::vector<Param> &,
                             std::int64_t *) override {
            // A plain runtime_error, as the SQLite store throws for faults other than busy,
            // locked, I/O or full disk. StoreUnavailable is the separate type for those.
            throw std::runtime_error("the file is damaged");
        }
        bool postgres() const override { return false; }
    } broken;
    Board board;
    board.db = &broken;
    // Reading a board, reading a run and sending one each reach the store in their own way, so
    // each has to turn the exception into an answer.
    for (auto [method, target] : {std::pair{"GET", "/api/boards/open"},
                                  {"GET", "/api/runs/00ff"},
                                  {"POST", "/api/runs?name=Ann"}}) {
        SCOPED_TRACE(target);
        Response response =
            handle(board, {method, target, "skyscree-recording 2 seed 7 version 1.1.0\n1 +1\n",
                           "127.0.0.1"});
        EXPECT_EQ(response.status, 500);
        EXPECT_TRUE(nlohmann::json::parse(response.body).contains("error"));
    }
}

TEST(ApiRoutes, OnlyRoutesThatNeedTheDatabaseWaitForIt) {
    // A store that fails the test when asked: what is answered without it never asks.
    struct Untouchable : Database {
        std::vector<Row> run(const std::string &sql, const std::vector<Param> &,
                             std::int64_t *) override {
            // The failure is recorded before the throw, so the test fails even if the route
            // catches the exception and answers all the same.
            ADD_FAILURE() << "asked the database: " << sql;
            throw StoreUnavailable("not here");
        }
        bool postgres() const override { return false; }
    } untouchable;
    Board board;
    board.db = &untouchable;
    board.key = std::string(64, 'k');
    // Besides the two routes that succeed, these are refusals: 405 for a known path with the wrong
    // method, 404 for a path that is no route.
    const std::tuple<const char *, const char *, int> without[] = {
        {"POST", "/api/seeds", 200},
        {"POST", "/api/daily", 200},
        {"GET", "/api/seeds", 405},
        {"GET", "/api/nothing", 404},
        {"GET", "/api", 404},
        {"PUT", "/api/runs", 405},
        {"POST", "/api/runs/00ff", 405},
        {"POST", "/api/boards/open", 405}};
    for (auto [method, target, status] : without) {
        SCOPED_TRACE(std::string(method) + " " + target);
        Request request{method, target, "", "127.0.0.1"};
        std::shared_ptr<const std::string> answer = answerWithoutDatabase(board, request);
        ASSERT_TRUE(answer);
        // The first 13 characters are the 9 of "HTTP/1.1 ", the 3 digits of the status and a
        // space. The request sets no version, so this also holds the default to 1.1.
        EXPECT_EQ(answer->substr(0, 13), "HTTP/1.1 " + std::to_string(status) + " ") << *answer;
    }
    for (auto [method, target] :
         {std::pair{"POST", "/api/runs?name=Ann"}, {"GET", "/api/runs/00ff"}}) {
        SCOPED_TRACE(target);
        Request request{method, target, "", "127.0.0.1"};
        // Null is the sign to pass the request on. Finding that out must not touch the store
        // either, or Untouchable records a failure.
        EXPECT_FALSE(answerWithoutDatabase(board, request)) << "left for the database's threads";
    }
}

// The answer as Beast's serializer writes it, set up as the server set its answers up before
// it made their bytes itself: what clients have always been sent.
std::string serializedByBeast(const Response &response, unsigned version, bool keepAlive,
                              bool head) {
    namespace http = boost::beast::http;
    // Fields are written in the order they are set and the bytes are compared whole, so moving one
    // of these lines changes what the test demands.
    http::response<http::string_body> answer(http::status(response.status), version);
    answer.set(http::field::server, "skyscree-server");
    answer.set(http::field::content_type, response.contentType);
    for (const auto &[name, value] : response.headers) answer.set(name, value);
    answer.body() = response.body;
    // The length is taken before a HEAD answer loses its body, so the header still tells what GET
    // would send: for the 9 bytes of "<p>hi</p>" it says 9 with nothing after it. Clearing first
    // would make it 0.
    answer.prepare_payload();
    if (head) answer.body().clear();
    // The Connection field depends on the version: 1.1 keeps alive by default and writes only
    // "close", while 1.0 closes by default and writes only "keep-alive".
    answer.keep_alive(keepAlive);
    http::response_serializer<http::string_body> serializer(answer);
    std::string bytes;
    boost::beast::error_code error;
    while (!serializer.is_done()) {
        // The serializer offers the same buffers until consume() says how many bytes were taken;
        // without that call the loop would not end.
        serializer.next(error, [&](boost::beast::error_code &, const auto &buffers) {
            bytes += boost::beast::buffers_to_string(buffers);
            serializer.consume(boost::asio::buffer_size(buffers));
        });
        if (error) ADD_FAILURE() << error.message();
    }
    return bytes;
}

TEST(AnswerBytes, AsBeastWritesThemForEveryVersionConnectionAndMethod) {
    Response retry = errorResponse(429, "too many reads; try again shortly", 3);
    Response allow = errorResponse(405, "this address takes GET, HEAD");
    allow.headers.emplace_back("Allow", "GET, HEAD");
    const std::pair<const char *, Response> answers[] = {
        {"a page", {200, "application/json", R"({"runs":[]})", {{"X-Frame-Options", "DENY"}}}},
        {"an accepted run", {202, "application/json", R"({"id":"00ff"})", {}}},
        {"an empty body", {200, "text/plain; charset=utf-8", "", {}}},
        {"a refusal with Retry-After", retry},
        {"a refusal with Allow", allow},
        {"a file", {200, "text/html", "<p>hi</p>", {{"Cache-Control", "no-cache"}}}},
        {"unavailable", errorResponse(503, "busy", 5)},
        {"too big", errorResponse(431, "the header is over 8 KiB")}};
    // Eight answers, two versions, kept alive or closed, with and without HEAD: 64 comparisons.
    // Versions are written as Beast takes them, 10 for HTTP/1.0 and 11 for 1.1.
    for (const auto &[name, response] : answers)
        for (unsigned version : {10u, 11u})
            for (bool keepAlive : {false, true})
                for (bool head : {false, true}) {
                    SCOPED_TRACE(std::string(name) + ", HTTP " + std::to_string(version) +
                                 (keepAlive ? ", kept alive" : ", closed") +
                                 (head ? ", HEAD" : ""));
                    EXPECT_EQ(answerBytes(response, version, keepAlive, head),
                              serializedByBeast(response, version, keepAlive, head));
                }
}

TEST_F(Api, AKeptPageIsSentAsTheSamePageReadAnew) {
    board.readLimits.capacity = 1000000;
    countRun(*db, 1, 10);
    const std::string target = "/api/boards/open?limit=5";
    // Starts away from the frame 1 used above, so the runs added in the loop, 101 to 106, are all
    // new recordings.
    int frame = 100;
    for (auto [method, version, keepAlive] : {std::tuple{"GET", 11u, true},
                                              {"GET", 11u, false},
                                              {"HEAD", 11u, true},
                                              {"GET", 10u, false},
                                              {"GET", 10u, true},
                                              {"HEAD", 10u, false}}) {
        SCOPED_TRACE(std::string(method) + " HTTP " + std::to_string(version) +
                     (keepAlive ? " kept alive" : " closed"));
        Request request{method, target, "", "127.0.0.1"};
        request.version = version;
        request.keepAlive = keepAlive;
        countRun(*db, ++frame, 5); // a change: the page is read anew
        // No wait is needed: the writer thread moves the mark before it answers the caller, so the
        // change is known by the time countRun returns.
        EXPECT_FALSE(answerWithoutDatabase(board, request)) << "nothing kept after a change";
        std::string anew =
            answerBytes(handle(board, request), version, keepAlive, std::string(method) == "HEAD");
        std::shared_ptr<const std::string> kept = answerWithoutDatabase(board, request);
        ASSERT_TRUE(kept) << "kept once read";
        // The kept bytes have to fit this request's version, connection and method, not just hold
        // the same page: a HEAD must get no body, and a closed 1.1 connection must be told so.
        EXPECT_EQ(*kept, anew);
    }
}
