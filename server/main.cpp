// skyscree-server: the world board. Gives out seeds and tokens, takes recordings, checks them
// with skyscree-verify and lists the runs that replay to their score.
#include "checker.h"
#include "clock.h"
#include "csp.h"
#include "http.h"
#include "queue.h"
#include "tokens.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace server;

// Counted in raw bytes; the key file holds them as hex, two digits to a byte, so fileKey expects
// 64 characters.
constexpr int keyBytes = 32;           // the board's secret key, bytes
// openDatabase adds one for each checker on top of these: with 4 checkers it asks for 12.
constexpr int postgresConnections = 8; // each server's or worker's connections

// The help, its defaults from the limits themselves; one line of it to a line here.
std::string usage() {
    auto n = [](auto value) { return std::to_string(value); };
    // A default-made Listening supplies the port, address and so on, so the help follows the
    // struct when a default changes.
    Listening listening;
    // clang-format off
    return "usage: skyscree-server [OPTION]...\n"
           "The world board: seeds, tokens, runs checked by replaying them, and the boards.\n"
           "\n"
           "  --port N               listen on port N (" + n(listening.port) + "); 0 for any\n"
           "                         free port, which the line on standard output names\n"
           "  --address ADDR         listen on address ADDR (" + listening.address + ")\n"
           "  --data DIR             keep the board's data (SQLite file, secret key) in DIR\n"
           "                         (~/.local/share/skyscree-server)\n"
           "  --site DIR             serve the browser site in DIR beside the API\n"
           "  --database URL         keep the board in PostgreSQL at URL (postgresql://...)\n"
           "                         rather than SQLite in the data folder\n"
           "  --key-file FILE        the board's secret key (DIR/secret.key); made on first start\n"
           "                         with SQLite, given to every server with PostgreSQL\n"
           "  --worker               only check runs from the database's queue; no HTTP\n"
           "  --checker PATH         the recording checker (skyscree-verify beside this program)\n"
           "  --checkers N           check N runs at once (the cores it may use); 0 for none\n"
           "  --threads N            answer requests on N threads (the cores it may use)\n"
           "  --lease SECONDS        a claimed check returns to the queue after this (" + n(defaultLeaseSeconds) + ")\n"
           "  --rate-limit N         seeds, and runs, a minute for each address (" + n(defaultRequestsPerMinute) + ")\n"
           "  --read-rate-limit N    board and run reads a minute for each address (" + n(defaultReadsPerMinute) + ")\n"
           "  --kept-mib-a-day N     MiB of recordings kept for each address a day (" + n(defaultBytesPerDay >> 20) + ")\n"
           "  --limited-addresses N  addresses whose limits are kept; then the oldest go (" + n(maxLimitedAddresses) + ")\n"
           "  --connections N        connections open at once; more are answered 503 (" + n(defaultMaxConnections) + ");\n"
           "                         the last quarter to addresses (IPv6 /56s) holding fewest\n"
           "  --connections-per-address N\n"
           "                         connections open at once from one address (an IPv6 /64), but\n"
           "                         the trusted proxy's; more are answered 503 (" + n(defaultConnectionsPerAddress) + ")\n"
           "  --queue-limit N        runs waiting to be checked; more are answered 503\n"
           "                         (" + n(defaultMaxQueued) + "); its last quarter for addresses with none waiting\n"
           "  --waiting-per-address N  runs from one address (an IPv6 /56) waiting to be checked;\n"
           "                         more are answered 429 (" + n(defaultWaitingPerAddress) + ")\n"
           "  --origin URL           the origin of the board's page (https://board.example.org),\n"
           "                         again for each; a POST from another page is refused\n"
           "                         (http://127.0.0.1:PORT, localhost and [::1] of its own port)\n"
           "  --trusted-proxy ADDR   believe X-Real-IP from the proxy at ADDR only\n"
           "  --clock-offset-file F  for tests: add the milliseconds in F to the clock\n"
           "  --test-seed N          for tests: every token's seed is N, the daily game's too\n"
           "  --request-timeout S    for tests: a request must arrive whole within S seconds (" + n(requestTimeout.count()) + ")\n"
           "  --help                 show this help\n"
           "  --version              show the version\n";
    // clang-format on
}

// The cores this process may run on: its affinity, and its cgroup's CPU quota when lower (a
// container or a systemd unit's CPUQuota), not every core the machine has.
int usableCores() {
    cpu_set_t allowed;
    // When the affinity cannot be read, one core is assumed rather than too many.
    int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    std::ifstream self("/proc/self/cgroup"); // cgroup v2: "0::/PATH"
    std::string line;
    std::getline(self, line);
    // "0::/system.slice/board.service" becomes "/system.slice/board.service". A first line of
    // another form, or no such file, falls back to the root group.
    std::string group = line.rfind("0::", 0) == 0 ? line.substr(3) : "/";
    // "QUOTA PERIOD" or "max PERIOD"
    std::ifstream quota("/sys/fs/cgroup" + (group == "/" ? "" : group) + "/cpu.max");
    std::string limit;
    long long period = 0;
    // A missing file fails the extraction and "max" means no quota; either way the affinity count
    // stands.
    if (quota >> limit >> period && limit != "max" && period > 0) {
        // Rounded up, so that part of a core counts as a whole one: "150000 100000" gives 249999 /
        // 100000 = 2. Text that is no number reads as 0, gives 0 here and is passed over below.
        long long most = (std::atoll(limit.c_str()) + period - 1) / period;
        if (most > 0 && most < cores) cores = int(most);
    }
    return std::max(1, cores);
}

// What the command line asks for. The initializers are the defaults; readOptions overwrites only
// what is given, and main hands the values on to the board, the listener and the workers.
struct Options {
    Listening listening;
    std::string data;
    std::string site;
    std::string database;
    std::string keyFile; // "" for secret.key in the data folder
    bool worker = false;
    std::string checker;
    // Worked out whenever an Options is made, before any argument is read; 0 is a valid choice and
    // leaves the checking to other processes.
    int checkers = usableCores();
    int leaseSeconds = defaultLeaseSeconds;
    int rateLimit = defaultRequestsPerMinute;
    int readLimit = defaultReadsPerMinute;
    // Bytes, though the option is given in MiB: readOptions widens the number to 64 bits before
    // shifting it by 20, since even 2048 MiB would overflow an int.
    std::int64_t bytesPerDay = defaultBytesPerDay;
    int limitedAddresses = int(maxLimitedAddresses);
    std::string clockOffsetFile;
    std::uint32_t testSeed = 0; // 0: a fresh random seed for every ranked token, the day's own
    int queueLimit = int(defaultMaxQueued);
    int waitingPerAddress = int(defaultWaitingPerAddress);
};

// One line on standard error, then status 2 (a library's message of several lines is joined).
[[noreturn]] void refuse(const std::string &why) {
    // Each run of newlines and tabs becomes one space, and none is kept at either end: "a\n\tb\n"
    // is told as "a b".
    std::string line;
    for (char c : why) {
        if (c != '\n' && c != '\t')
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::fprintf(stderr, "skyscree-server: %s\n", line.c_str());
    // Exit does not unwind the stack, so main's locals are not destroyed. Every call in this file
    // comes before main starts its threads; keep it so, or they would still be running during the
    // exit.
    std::exit(2);
}

// Gives the number only when the whole text is one and lies within least and most, both included.
// Everything else ends the program through refuse, which is why no return follows it.
int wholeNumber(const std::string &option, const std::string &text, int least, int most) {
    try {
        std::size_t used = 0;
        int value = std::stoi(text, &used);
        // stoi stops at the first character that is no digit: "80a" reads as 80 with used at 2 of
        // 3 characters, and is refused. Text without digits, or too large for an int, throws and
        // reaches the same refusal.
        if (used == text.size() && value >= least && value <= most) return value;
    } catch (const std::exception &) {
    }
    refuse(option + " takes a whole number from " + std::to_string(least) + " to " +
           std::to_string(most) + ", not \"" + text + "\"");
}

std::string origin(const std::string &text) {
    std::optional<std::string> origin = readOrigin(text);
    if (!origin)
        refuse("--origin takes the page's origin, http(s)://HOST[:PORT] as a browser sends it, "
               "not \"" +
               text + "\"");
    return *origin;
}

// One pass from left to right: a repeated option replaces its earlier value, except --origin,
// which adds to the list. A bad option or value ends the program here, so the caller gets only
// values within their ranges.
Options readOptions(int argc, char **argv) {
    Options options;
    // Copied before the arguments are read, so --checkers does not change the request threads: on
    // 4 cores, --checkers 0 still leaves 4 of them.
    options.listening.threads = options.checkers;
    // Without HOME the default data folder lies under the current directory.
    const char *home = std::getenv("HOME");
    options.data = std::string(home ? home : ".") + "/.local/share/skyscree-server";
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help") {
            std::fputs(usage().c_str(), stdout);
            std::exit(0);
        }
        if (option == "--version") {
            std::printf("skyscree-server %s\n", SKYSCREE_VERSION);
            std::exit(0);
        }
        // Options without a value must be handled above the next check, which takes the following
        // argument as the value of whatever is left.
        if (option == "--worker") {
            options.worker = true;
            continue;
        }
        // A last argument with nothing after it is refused before its name is looked up, hence the
        // message that covers both cases.
        if (i + 1 >= argc) refuse("unknown option or missing value: " + option + " (see --help)");
        std::string value = argv[++i];
        if (option == "--port")
            options.listening.port = wholeNumber(option, value, 0, 65535);
        else if (option == "--address")
            options.listening.address = value;
        else if (option == "--data")
            options.data = value;
        else if (option == "--site")
            options.site = value;
        else if (option == "--database")
            options.database = value;
        else if (option == "--key-file")
            options.keyFile = value;
        else if (option == "--checker")
            options.checker = value;
        else if (option == "--checkers")
            options.checkers = wholeNumber(option, value, 0, 256);
        else if (option == "--threads")
            options.listening.threads = wholeNumber(option, value, 1, 256);
        else if (option == "--lease")
            options.leaseSeconds = wholeNumber(option, value, 1, 86400);
        else if (option == "--rate-limit")
            options.rateLimit = wholeNumber(option, value, 1, 100000000);
        else if (option == "--read-rate-limit")
            options.readLimit = wholeNumber(option, value, 1, 100000000);
        else if (option == "--limited-addresses")
            options.limitedAddresses = wholeNumber(option, value, 1, 100000000);
        else if (option == "--kept-mib-a-day")
            options.bytesPerDay = std::int64_t(wholeNumber(option, value, 1, 1000000)) << 20;
        else if (option == "--connections")
            options.listening.maxConnections = wholeNumber(option, value, 1, 1000000);
        else if (option == "--connections-per-address")
            options.listening.connectionsPerAddress = wholeNumber(option, value, 1, 1000000);
        else if (option == "--request-timeout")
            options.listening.requestTimeout =
                std::chrono::seconds(wholeNumber(option, value, 1, 3600));
        else if (option == "--waiting-per-address")
            options.waitingPerAddress = wholeNumber(option, value, 1, 100000000);
        else if (option == "--queue-limit")
            options.queueLimit = wholeNumber(option, value, 1, 100000000);
        else if (option == "--origin")
            options.listening.origins.push_back(origin(value));
        else if (option == "--trusted-proxy")
            options.listening.trustedProxy = value;
        else if (option == "--clock-offset-file")
            options.clockOffsetFile = value;
        else if (option == "--test-seed")
            options.testSeed = std::uint32_t(wholeNumber(option, value, 1, 0x7fffffff));
        else
            refuse("unknown option: " + option + " (see --help)");
    }
    return options;
}

// The board's key from `path`, readable by its owner (this service's user) only. With
// `make` it is made there on first start; else it must exist, since every server of a shared
// database must hold the same key.
std::string fileKey(const std::string &path, bool make) {
    // O_EXCL makes the open fail when the file exists, so a key once made is never overwritten. A
    // failed open is no error yet: the checks below decide whether a usable file is there.
    int fd = make ? open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    if (fd >= 0) {
        std::string fresh = randomHex(keyBytes);
        // A short write counts as a failure, and the sync puts the key on disk before anything is
        // made to depend on it.
        bool written =
            write(fd, fresh.data(), fresh.size()) == ssize_t(fresh.size()) && fsync(fd) == 0;
        close(fd);
        if (!written) refuse("cannot write the board's key " + path);
    }
    // A key made just now passes through the same checks as one that was there before.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        refuse("the board's key " + path + " is missing; make it once with `openssl rand -hex " +
               std::to_string(keyBytes) + "`, mode 0600, and give the same file to every server");
    // Any permission bit for group or others is enough to refuse: 0640 & 077 leaves 040, while
    // 0600 and 0400 leave 0.
    if ((info.st_mode & 077) != 0 || info.st_uid != geteuid())
        refuse("the board's key " + path + " must be owned by this user and readable by it only");
    // Reading with >> stops at white space, so the newline that openssl ends the file with is not
    // part of the key.
    std::ifstream in(path);
    std::string key;
    in >> key;
    // Only lower-case digits pass; a key rewritten in upper case is refused as damaged.
    if (key.size() != std::size_t(keyBytes * 2) ||
        key.find_first_not_of("0123456789abcdef") != std::string::npos)
        refuse("the board's key " + path + " is damaged");
    return key;
}

// A database address chooses PostgreSQL, and none chooses SQLite. Whatever opening throws is told
// as one line and ends the program, so the caller always gets a database it can use or none of its
// code runs on.
std::unique_ptr<Database> openDatabase(const Options &options) {
    try {
        if (!options.database.empty()) {
            if (options.database.rfind("postgresql://", 0) != 0 &&
                options.database.rfind("postgres://", 0) != 0)
                refuse("--database takes a postgresql:// address");
            return openPostgres(options.database, postgresConnections + options.checkers);
        }
        // The folder must exist by now: main creates it first whenever SQLite is used.
        return openSqlite(options.data + "/board.sqlite");
    } catch (const std::exception &error) {
        refuse(error.what());
    }
}

// HOST:PID, such as "board1:4711", so that workers on different machines, or several processes on
// one, go by different names.
std::string workerName() {
    char host[256] = "";
    // The buffer starts as zeros and its last byte is held back, so the name ends in a zero even
    // when it is cut short.
    gethostname(host, sizeof host - 1);
    return std::string(host) + ":" + std::to_string(getpid());
}

} // namespace

// Everything that can be refused is checked first, then the board is filled in, and only then do
// threads start. The server and the worker share this path; they differ in the key, in how they
// wait for the stop signal, and in whether HTTP is served.
int main(int argc, char **argv) {
    Options options = readOptions(argc, argv);
    // Writing to a pipe or socket whose other end has closed then returns an error instead of
    // ending the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    // Must come before any thread: nowMs reads the path without a lock.
    if (!options.clockOffsetFile.empty()) useClockOffsetFile(options.clockOffsetFile);
    // Only a worker on PostgreSQL does without the folder: SQLite keeps its file there, and a
    // server keeps its key there by default.
    if (options.database.empty() || !options.worker) {
        std::error_code error;
        std::filesystem::create_directories(options.data, error);
        if (error || access(options.data.c_str(), W_OK) != 0)
            refuse("cannot use the data folder " + options.data);
        // Narrows a folder that already existed too, not just one made now.
        chmod(options.data.c_str(), 0700);
    }
    if (!options.site.empty() && !std::filesystem::is_directory(options.site))
        refuse("the site folder " + options.site + " is not a folder");
    std::string checker = options.checker.empty() ? findChecker() : options.checker;
    // Needed even with --checkers 0, since the list of versions below comes from running it.
    if (checker.empty() || access(checker.c_str(), X_OK) != 0)
        refuse("cannot find the checker skyscree-verify; give it with --checker PATH");
    std::optional<std::vector<std::string>> versions = checkerVersions(checker);
    if (!versions) refuse("the checker " + checker + " does not list the versions it replays");
    checkableVersions = *versions;

    // Owns the database; the board and the worker threads only borrow it. It must outlive them,
    // which the joins at the end ensure.
    std::unique_ptr<Database> db = openDatabase(options);
    Board board;
    board.db = db.get();
    std::string keyFile = options.keyFile.empty() ? options.data + "/secret.key" : options.keyFile;
    // A worker holds no key and needs no key file. One is made only for SQLite; with PostgreSQL a
    // missing file is refused, as a fresh key here would differ from the other servers'.
    if (!options.worker) board.key = fileKey(keyFile, options.database.empty());
    try {
        // The key once lived in PostgreSQL: it leaves the database once the file holds it.
        if (!options.worker && !retireDatabaseKey(*db, board.key))
            refuse("the database holds another board key than " + keyFile +
                   "; write that one into the file");
        // Comes after the check above, so it runs only with a key that the database does not
        // contradict.
        if (!options.worker) forgetClearTokens(*db, board.key);
    } catch (const std::exception &error) {
        refuse(std::string("cannot ready the board: ") + error.what());
    }
    // Made anew at each start and not written to disk here.
    board.addressSalt = randomHex(16);
    // Seeds and runs have a limiter each with the same capacity, so using up one does not use up
    // the other.
    board.seedLimits.capacity = options.rateLimit;
    board.runLimits.capacity = options.rateLimit;
    board.readLimits.capacity = options.readLimit;
    board.keptBytes.capacity = options.bytesPerDay;
    // A day in milliseconds, 86,400,000; the other three limiters keep their default period.
    board.keptBytes.periodMs = 24 * 3600 * 1000;
    for (RateLimiter *limits :
         {&board.seedLimits, &board.runLimits, &board.readLimits, &board.keptBytes})
        limits->maxAddresses = std::size_t(options.limitedAddresses);
    board.site = options.site;
    board.maxQueued = options.queueLimit;
    board.waitingPerAddress = options.waitingPerAddress;
    board.testSeed = options.testSeed;
    board.csp = SKYSCREE_CSP;

    // A worker waits for its stop signal with sigwait: blocked before any thread starts, so
    // that every thread (and each checker started) leaves it to the waiting one.
    sigset_t stopping;
    // The same set serves twice: to block the signals and, at the end, to wait for them.
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    // Only for a worker: a server must leave these signals deliverable, as serve's own signal_set
    // waits for them to stop the listening.
    if (options.worker) pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    // The threads hold references to this flag, the settings and the database, so all three are
    // declared before the threads and none may go before the joins.
    std::atomic<bool> stop{false};
    // The lease is given in seconds and passed on in milliseconds.
    WorkerSettings settings{checker, workerName(), std::int64_t(options.leaseSeconds) * 1000};
    std::vector<std::thread> workers;
    // One thread more than the checkers asked for, and none at all when there are no checkers.
    if (options.checkers > 0) workers.emplace_back([&] { keyCountedRuns(*db, settings, stop); });
    for (int i = 0; i < options.checkers; ++i)
        workers.emplace_back([&] { runWorker(*db, settings, stop); });
    // Stays 0 after a stop signal; a server that could not listen ends with 2, but still stops and
    // joins its workers below.
    int status = 0;
    if (options.worker) {
        int signal = 0;
        // Blocks this thread until SIGINT or SIGTERM arrives, while the workers go on checking.
        sigwait(&stopping, &signal);
    } else if (!serve(board, options.listening)) {
        status = 2;
    }
    // Set before the wake-up, so that a worker roused by it finds the flag already true instead of
    // going back to wait.
    stop = true;
    wakeWorkers();
    // Destroying a thread that was not joined would terminate the program, so each one is waited
    // for, even when serve failed.
    for (auto &worker : workers) worker.join();
    return status;
}
