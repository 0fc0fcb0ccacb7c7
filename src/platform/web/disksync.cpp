// A browser keeps its files in memory: there is no disk to sync the recording to.
#include "platform/device.h"

void startSyncing(int) {}

void askForSync() {}

int syncFailure() {
    return 0;
}

int stopSyncing() {
    return 0;
}
