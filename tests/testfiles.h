// Files a test reads and writes whole, and fresh paths for them in the test process's own
// temporary folder.
#pragma once

#include "privatefolder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// The file's bytes; "" when it cannot be read.
inline std::string readFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Makes the file hold text alone.
inline void writeFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh path in the private folder, with no file there.
inline std::string freshPath(const std::string &name) {
    std::string path = privateFolder() + name;
    std::remove(path.c_str());
    return path;
}
