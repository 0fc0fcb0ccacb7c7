// The check queue's workers: each claims a job from the database, runs the checker on it and
// writes the outcome while its lease holds.
#pragma once
#include "store.h"

#include <atomic>
#include <string>

namespace server {

// How a worker checks.
struct WorkerSettings {
    std::string checker;      // the checker program
    std::string name;         // this worker, as written beside the runs it checks
    std::int64_t leaseMs = 0; // how long a claimed job is this worker's
};

// Claims one job and checks it; false when there was none to claim.
bool checkOneJob(Database &db, const WorkerSettings &settings);

// Checks jobs until `stop` is set, waiting a little (or until woken) when there are none.
void runWorker(Database &db, const WorkerSettings &settings, const std::atomic<bool> &stop);

// Gives each counted run that holds no game under the checker's key scheme (counted before the
// board kept games, or keyed under an earlier scheme) its games, checking its recording again,
// earliest first, so that a copy of it counts nowhere; a counted run whose game an earlier one
// holds is refused as a copy of it. Until `stop`; the workers start checking after it.
void keyCountedRuns(Database &db, const WorkerSettings &settings, const std::atomic<bool> &stop);

// Wakes this process's idle workers: a job has just been queued.
void wakeWorkers();

} // namespace server
