/*
 * A stop signal only sets a flag for the game to poll, and endByStopSignal later lets the one
 * caught end the process.
 */
#include "platform/signals.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t stopSignal = 0; // the stop signal caught, 0 none

void onStopSignal(int signal) {
    stopSignal = signal;
}

} // namespace

void catchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int stopSignalCaught() {
    return stopSignal;
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void endByStopSignal() {
    if (!stopSignal) return;
    // With the default action back, raise ends the process and its parent sees the signal as the
    // cause.
    std::signal(stopSignal, SIG_DFL);
    std::raise(stopSignal);
}
