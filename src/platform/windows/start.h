// The game's start on Windows (start.cpp), for the system's calls (os.cpp).
#pragma once

#include <string>

// The folder the program was started in, where relative paths are taken from; empty when
// it could not move to its own.
std::wstring &startFolder();
