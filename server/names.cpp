/*
 * Turns the raw bytes of a player's name into the one form that is kept, or into the reason it is
 * refused. checkName bounds the size, checks the encoding, normalizes, trims and counts, and then
 * walks the code points with the class tests above it. The order matters: the count and the walk
 * work on the normalized text, so the same name typed in composed or decomposed form gets the same
 * verdict.
 */
#include "names.h"

#include "server_limits.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace server {
namespace {

bool validUtf8(const std::string &text) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
    int32_t length = int32_t(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT moves the index on and gives a negative value for a malformed sequence,
        // including one cut off at the end.
        if (c < 0) return false;
    }
    return true;
}

bool isLetter(UChar32 c) {
    int8_t type = u_charType(c);
    return type == U_UPPERCASE_LETTER || type == U_LOWERCASE_LETTER || type == U_TITLECASE_LETTER ||
           type == U_MODIFIER_LETTER || type == U_OTHER_LETTER;
}

bool isMark(UChar32 c) {
    int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
           type == U_ENCLOSING_MARK;
}

bool isAllowedAlone(UChar32 c) {
    return isLetter(c) || u_charType(c) == U_DECIMAL_DIGIT_NUMBER ||
           u_charType(c) == U_SPACE_SEPARATOR || c == '-' || c == '_' || c == '.';
}

} // namespace

NameCheck checkName(const std::string &given) {
    // Bounds the work of normalizing. It is far above the 64 bytes that 16 code points can take,
    // leaving room for outer spaces and decomposed letters.
    if (given.size() > 1024) return {"", "the name is too long: at most 16 characters"};
    if (!validUtf8(given)) return {"", "the name is not UTF-8 text"};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return {"", "names cannot be checked now"};
    icu::UnicodeString name = nfc->normalize(icu::UnicodeString::fromUTF8(given), status);
    if (U_FAILURE(status)) return {"", "the name cannot be read"};
    name.trim();
    int32_t count = name.countChar32();
    if (count == 0) return {"", "a name is needed"};
    if (count > maxNameCodePoints) return {"", "the name is too long: at most 16 characters"};
    bool afterLetter = false;
    // Steps by code points, so a character stored as two UTF-16 units is looked at once.
    for (int32_t i = 0; i < name.length(); i = name.moveIndex32(i, 1)) {
        UChar32 c = name.char32At(i);
        if (u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) || u_charType(c) == U_FORMAT_CHAR ||
            u_charType(c) == U_CONTROL_CHAR)
            return {"", "the name has a control or formatting character"};
        // Leaves afterLetter set, so several marks may follow one letter. A mark at the start or
        // after a digit goes on to the next test and is refused.
        if (isMark(c) && afterLetter) continue;
        if (!isAllowedAlone(c))
            return {"", "the name may have only letters, digits, spaces and - _ ."};
        afterLetter = isLetter(c);
    }
    std::string kept;
    name.toUTF8String(kept);
    return {kept, ""};
}

} // namespace server
