// No device, for a program that only replays: no event ever waits and nothing is held, so
// the game takes exactly the recorded input, as a replay on the real controls does.
#include "platform/device.h"

bool openDevice() {
    return true;
}

bool takeDeviceEvent(int &) {
    return false;
}

bool deviceHeld(int) {
    return false;
}

Waiting nextWaiting() {
    return Waiting::Nothing;
}
