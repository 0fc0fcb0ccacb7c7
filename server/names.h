// Players' names on the boards.
#pragma once
#include <string>

namespace server {

// A name as it is kept (trimmed, NFC), or why it cannot be: the error is empty when it is fine.
struct NameCheck {
    std::string name;  // UTF-8, 1 to 16 code points
    std::string error; // in plain words, for the 400 answer
};

// Checks a name given in UTF-8: letters with their marks, digits, spaces and "- _ .", with at
// least one letter or digit; no control, format, bidirectional or invisible characters, no
// full-width or styled forms, and scripts mixed only as ICU's highly restrictive level allows
// (Japanese may mix Han and kana). Spaces of any kind are kept as plain ones.
NameCheck checkName(const std::string &given);

} // namespace server
