// Players' names on the boards.
#pragma once
#include <string>

namespace server {

// A name as it is kept (trimmed, NFC), or why it cannot be: the error is empty when it is fine.
struct NameCheck {
    std::string name;  // UTF-8, 1 to 16 code points
    std::string error; // in plain words, for the 400 answer
};

// Checks a name given in UTF-8: letters with their marks, digits, spaces and "- _ ." of any
// script; no control, format or bidirectional characters.
NameCheck checkName(const std::string &given);

} // namespace server
