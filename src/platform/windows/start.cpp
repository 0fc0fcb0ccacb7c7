// The game's start on Windows, before main (which every platform shares): it moves to its own
// folder, where data/ is, whatever folder it was started from; and with no console of its
// own (a window's program), it joins the console it was started from, if any, for its lines
// (--help, --version, a replay's verdict) and its Ctrl+C. Its arguments come as UTF-8, as
// its manifest asks (windows/skyscree.manifest).
#include "platform/windows/start.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Whether the standard handle goes somewhere (a console, a pipe, a file).
bool handleSet(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE;
}

// Joins the console the program was started from, if any: its Ctrl+C, Ctrl+Break and
// closing then reach the game (signals.cpp), and the lines that go nowhere else go there.
void joinParentConsole() {
    const bool output = handleSet(STD_OUTPUT_HANDLE), error = handleSet(STD_ERROR_HANDLE);
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!output) std::freopen("CONOUT$", "w", stdout);
    if (!error) std::freopen("CONOUT$", "w", stderr);
}

void moveToGameFolder() {
    std::wstring here(GetCurrentDirectoryW(0, nullptr), L'\0');
    DWORD length = GetCurrentDirectoryW(DWORD(here.size()), here.data());
    if (length == 0 || length >= here.size()) return;
    here.resize(length);
    std::wstring exe(32768, L'\0');
    length = GetModuleFileNameW(nullptr, exe.data(), DWORD(exe.size()));
    if (length == 0 || length >= exe.size()) return;
    exe.resize(length);
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
    if (SetCurrentDirectoryW(folder.c_str())) startFolder() = here;
}

__attribute__((constructor)) void startOnWindows() {
    joinParentConsole();
    moveToGameFolder();
}

} // namespace

std::wstring &startFolder() {
    static std::wstring folder; // empty until the program moves
    return folder;
}
