// The stop signals on Windows: a console's Ctrl+C, Ctrl+Break and closing, and the system
// logging off or shutting down, end the game after the frame under way, through its shutdown,
// with the recording closed; the window's close button is the quit event every desktop has.
// A window's program ignores Ctrl+C unless it asks for it, and Windows ends the process once
// the handler returns from a console's closing, so the handler waits for the shutdown.
#include "platform/signals.h"

#include <windows.h>

#include <csignal>
#include <cstdlib>

namespace {

volatile LONG stopEvent = -1; // the console event caught, -1 none
HANDLE shutDown = nullptr;    // set once the game has shut down

BOOL WINAPI onConsoleEvent(DWORD event) {
    InterlockedCompareExchange(&stopEvent, LONG(event), -1);
    // Ctrl+C and Ctrl+Break return at once; the others end the process when this returns.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) WaitForSingleObject(shutDown, INFINITE);
    return TRUE;
}

} // namespace

void catchStopSignals() {
    shutDown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int stopSignalCaught() {
    // SIGINT for Ctrl+C, as elsewhere; SIGTERM for the others.
    LONG event = stopEvent;
    return event < 0 ? 0 : event == CTRL_C_EVENT ? SIGINT : SIGTERM;
}

// Windows has no file-size signal: a write past a limit fails, and the recorder says so.
void ignoreFileSizeSignal() {}

void endByStopSignal() {
    if (!stopSignalCaught()) return;
    if (shutDown) SetEvent(shutDown);
    // The status Windows gives a program that Ctrl+C ended.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}
