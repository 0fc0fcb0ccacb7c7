// The recording's syncs to the disk on a thread of its own. It shares with the game only
// what is below, and the file, which the game writes at its end while it is synced.
#include "platform/device.h"
#include "platform/os.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Syncer {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wanted;
    int fd = -1;       // the file synced
    bool due = false;  // a sync was asked for and has not begun
    bool done = false; // the thread is to end
    int error = 0;     // errno of a failed sync; the thread then ends
};
Syncer *syncer = nullptr; // never destroyed at exit, where its thread may still wait

void syncLoop() {
    std::unique_lock hold(syncer->lock);
    for (;;) {
        syncer->wanted.wait(hold, [] { return syncer->due || syncer->done; });
        if (syncer->done) return;
        syncer->due = false;
        hold.unlock();
        int error = syncFileData(syncer->fd) ? 0 : errno;
        hold.lock();
        if (error) {
            syncer->error = error;
            return;
        }
    }
}

} // namespace

void startSyncing(int fd) {
    syncer = new Syncer;
    syncer->fd = fd;
    syncer->thread = std::thread(syncLoop);
}

int stopSyncing() {
    if (!syncer) return 0;
    {
        std::lock_guard hold(syncer->lock);
        syncer->done = true;
    }
    syncer->wanted.notify_one();
    syncer->thread.join();
    int error = syncer->error;
    delete syncer;
    syncer = nullptr;
    return error;
}

int syncFailure() {
    if (!syncer) return 0;
    std::lock_guard hold(syncer->lock);
    return syncer->error;
}

void askForSync() {
    {
        std::lock_guard hold(syncer->lock);
        syncer->due = true;
    }
    syncer->wanted.notify_one();
}
