#include "names.h"

#include "server_limits.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>
#include <unicode/utf8.h>

#include <memory>

namespace server {
namespace {

std::string tooLong() {
    return "the name is too long: at most " + std::to_string(maxNameCodePoints) + " characters";
}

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

bool isDigit(UChar32 c) {
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

bool isMark(UChar32 c) {
    int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
           type == U_ENCLOSING_MARK;
}

bool isAllowedAlone(UChar32 c) {
    return isLetter(c) || isDigit(c) || c == ' ' || c == '-' || c == '_' || c == '.';
}

// Every space of any width (no-break, ideographic, ...) is kept as a plain one: they look
// alike, so two names must not differ by them alone, and an IME's full-width space still works.
void plainSpaces(icu::UnicodeString &name) {
    icu::UnicodeString plain;
    for (int32_t i = 0; i < name.length(); i = name.moveIndex32(i, 1)) {
        UChar32 c = name.char32At(i);
        plain.append(u_charType(c) == U_SPACE_SEPARATOR ? UChar32(' ') : c);
    }
    name = plain;
}

// The letters and their marks as they are drawn, before the scripts are looked at.
const char *characterError(const icu::UnicodeString &name) {
    bool afterLetter = false, letterOrDigit = false;
    for (int32_t i = 0; i < name.length(); i = name.moveIndex32(i, 1)) {
        UChar32 c = name.char32At(i);
        if (u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) || u_charType(c) == U_CONTROL_CHAR)
            return "the name has a control or formatting character";
        // Hangul fillers, variation selectors, zero-width joiners and the like draw nothing.
        if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
            return "the name has an invisible character";
        if (u_charType(c) == U_FORMAT_CHAR) return "the name has a control or formatting character";
        if (isMark(c) && afterLetter) continue;
        if (!isAllowedAlone(c)) return "the name may have only letters, digits, spaces and - _ .";
        afterLetter = isLetter(c);
        letterOrDigit = letterOrDigit || afterLetter || isDigit(c);
    }
    return letterOrDigit ? nullptr : "the name needs a letter or a digit";
}

struct SpoofClose {
    void operator()(USpoofChecker *checker) const { uspoof_close(checker); }
};
using SpoofChecker = std::unique_ptr<USpoofChecker, SpoofClose>;

// Configured once; checking with it from several threads at once is safe (ICU's uspoof.h).
SpoofChecker openSpoofChecker() {
    UErrorCode status = U_ZERO_ERROR;
    SpoofChecker checker(uspoof_open(&status));
    if (U_FAILURE(status)) return nullptr;
    uspoof_setRestrictionLevel(checker.get(), USPOOF_HIGHLY_RESTRICTIVE);
    uspoof_setChecks(checker.get(),
                     USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_NUMBERS | USPOOF_INVISIBLE, &status);
    if (U_FAILURE(status)) checker.reset();
    return checker;
}

// Scripts mixed beyond those written together (Han with kana, Han with Hangul, either with
// Latin), digits of two systems, or the same mark twice over one letter.
const char *spoofError(const icu::UnicodeString &name) {
    static const SpoofChecker checker = openSpoofChecker();
    if (!checker) return "names cannot be checked now";
    UErrorCode status = U_ZERO_ERROR;
    int32_t failed = uspoof_check2UnicodeString(checker.get(), name, nullptr, &status);
    if (U_FAILURE(status)) return "names cannot be checked now";
    if (failed & USPOOF_INVISIBLE) return "the name has an invisible character";
    if (failed & USPOOF_MIXED_NUMBERS) return "the name mixes digits of different kinds";
    if (failed & USPOOF_RESTRICTION_LEVEL) return "the name mixes alphabets";
    return nullptr;
}

} // namespace

NameCheck checkName(const std::string &given) {
    if (given.size() > 1024) return {"", tooLong()};
    if (!validUtf8(given)) return {"", "the name is not UTF-8 text"};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::Normalizer2 *nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return {"", "names cannot be checked now"};
    icu::UnicodeString name = nfc->normalize(icu::UnicodeString::fromUTF8(given), status);
    if (U_FAILURE(status)) return {"", "the name cannot be read"};
    plainSpaces(name);
    name.trim();
    int32_t count = name.countChar32();
    if (count == 0) return {"", "a name is needed"};
    if (count > maxNameCodePoints) return {"", tooLong()};
    if (const char *error = characterError(name)) return {"", error};
    // Full-width, styled (mathematical bold, circled, ...) and other compatibility forms
    // look like plain letters that another player may already go by.
    if (nfkc->normalize(name, status) != name || U_FAILURE(status))
        return {"", "the name has a character written another way (full-width or styled)"};
    if (const char *error = spoofError(name)) return {"", error};
    std::string kept;
    name.toUTF8String(kept);
    return {kept, ""};
}

} // namespace server
