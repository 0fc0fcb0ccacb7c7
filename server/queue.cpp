#include "queue.h"

#include "checker.h"
#include "clock.h"
#include "server_limits.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace server {
namespace {

std::mutex wakeLock;            // guards wakeCount
std::condition_variable wakeUp; // signalled by wakeWorkers
std::uint64_t wakeCount = 0;    // jobs queued in this process so far

// The count is noted under the lock, so a wake-up from here on changes it and ends the wait. One
// that came just before goes unseen, and its job is found when the time runs out.
void waitForWork(const std::atomic<bool> &stop) {
    std::unique_lock guard(wakeLock);
    std::uint64_t seen = wakeCount;
    wakeUp.wait_for(guard, std::chrono::milliseconds(idlePollMilliseconds),
                    [&] { return stop || wakeCount != seen; });
}

} // namespace

bool checkOneJob(Database &db, const WorkerSettings &settings) {
    std::optional<Job> job = claimJob(db, settings.name, nowMs(), settings.leaseMs);
    if (!job) return false;
    // A ranked or daily recording cannot hold more frames than the time since its token: a
    // longer one is refused unreplayed, so a crafted one costs no checker time.
    const RunFacts &facts = job->facts;
    CheckerRun check = runChecker(
        settings.checker, job->recording,
        facts.timed ? std::max<std::int64_t>(1, framesAllowed(facts.issuedMs, facts.arrivedMs))
                    : 0);
    if (!check.ran) {
        // The fault is here, not in the run: give the job back for another worker.
        std::fprintf(stderr, "skyscree-server: %s\n", check.failure.c_str());
        returnJob(db, *job);
        return false;
    }
    Outcome outcome;
    if (check.report) {
        outcome = judge(*check.report, job->facts);
        // A game that a counted run holds counts nowhere again: the first to count keeps it.
        // A run is a copy when the game it counts is held; an extension claims its games only
        // when it replaces the run.
        const bool replaces = !job->extension || !extensionRefusal(outcome, job->facts);
        if (outcome.state == RunState::counted && replaces) {
            std::string first = claimGames(db, job->id, outcome.games);
            if (!first.empty()) {
                outcome.state = RunState::refused;
                outcome.reason = Reason::copy;
                outcome.note.reset();
                outcome.detail = first;
            }
        }
    } else {
        outcome.state = RunState::refused;
        outcome.board = job->facts.board;
        outcome.reason = Reason::differs;
        outcome.detail = check.failure;
    }
    if (!finishJob(db, *job, outcome, settings.name, nowMs()))
        std::fprintf(stderr, "skyscree-server: run %s: the lease ran out; the result is dropped\n",
                     job->id.c_str());
    return true;
}

void runWorker(Database &db, const WorkerSettings &settings, const std::atomic<bool> &stop) {
    while (!stop) {
        bool worked = false;
        try {
            worked = checkOneJob(db, settings);
        } catch (const std::exception &error) {
            // An exception leaving a thread would end the whole process. As worked is still false,
            // the worker waits before it tries again.
            std::fprintf(stderr, "skyscree-server: checking: %s\n", error.what());
        }
        if (!worked) waitForWork(stop);
    }
}

void keyCountedRuns(Database &db, const WorkerSettings &settings, const std::atomic<bool> &stop) {
    std::int64_t after = 0;
    try {
        while (!stop) {
            std::vector<CountedRecording> runs = countedToKey(db, after, 50);
            if (runs.empty()) return;
            for (const CountedRecording &run : runs) {
                if (stop) return;
                after = run.seq;
                CheckerRun check = runChecker(settings.checker, run.recording);
                std::vector<std::string> keys;
                if (check.report) keys = gameKeys(*check.report);
                if (keys.empty()) continue;
                forgetEarlierGames(db, run.id);
                // Earliest first: a run whose game an earlier one holds is a copy of it.
                std::string first = claimGames(db, run.id, keys);
                if (first.empty()) continue;
                refuseCopy(db, run.id, first);
                std::fprintf(stderr,
                             "skyscree-server: counted run %s holds the game run %s counted "
                             "first: refused as a copy\n",
                             run.id.c_str(), first.c_str());
            }
        }
    } catch (const std::exception &error) {
        // The next start goes on from the first run still without its games.
        std::fprintf(stderr, "skyscree-server: keying counted runs: %s\n", error.what());
    }
}

void wakeWorkers() {
    {
        std::lock_guard guard(wakeLock);
        ++wakeCount;
    }
    // Called after the lock is released, so that woken workers need not wait for it.
    wakeUp.notify_all();
}

} // namespace server
