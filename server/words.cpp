/*
 * Turns the enums into their fixed words and back. Each state, reason and note is an index into
 * its word array, so writing is a plain lookup and reading a search that returns the index as the
 * enum. Boards go through the boardKinds table instead, which also tells whether a name must carry
 * a period.
 */
#include "words.h"

#include <iterator>

namespace server {
namespace {

// By the enum's order.
constexpr const char *stateWords[] = {"queued", "checking", "counted", "refused"};
constexpr const char *reasonWords[] = {"bad token",        "version",  "differs", "cut short",
                                       "no finished game", "too fast", "copy",    "another name"};
constexpr const char *noteWords[] = {"too slow", "outside play", "expired"};

// The array's length is deduced, so a word added to a list is found at once. The match is exact:
// "counted" is at index 2 and gives RunState::counted.
template <typename Value, std::size_t count>
std::optional<Value> lookUp(const char *const (&words)[count], std::string_view word) {
    for (std::size_t i = 0; i < count; ++i)
        if (word == words[i]) return Value(i);
    return std::nullopt;
}

// Whether `text` names a period of the kind: a day is YYYY-MM-DD.
bool isPeriod(Period period, std::string_view text) {
    if (period == Period::none) return false;
    // The length is tested first, so the fixed positions read below exist. Only the shape is
    // checked, not the calendar.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// info() indexes boardKinds by the enum's number, so a row out of place would describe another
// board; this stops the build instead.
constexpr bool inKindOrder() {
    for (std::size_t i = 0; i < std::size(boardKinds); ++i)
        if (std::size_t(boardKinds[i].kind) != i) return false;
    return true;
}
static_assert(inKindOrder(), "boardKinds is read by BoardKind");

} // namespace

const char *text(RunState state) {
    return stateWords[int(state)];
}

const char *text(Reason reason) {
    return reasonWords[int(reason)];
}

const char *text(Note note) {
    return noteWords[int(note)];
}

const char *text(const ExtensionRefusal &refusal) {
    // The generic lambda picks the Reason or the Note overload by what the variant holds.
    return std::visit([](auto why) { return text(why); }, refusal);
}

const BoardKindInfo &info(BoardKind kind) {
    return boardKinds[int(kind)];
}

std::string text(const BoardName &board) {
    std::string name = info(board.kind).word;
    return info(board.kind).period == Period::none ? name : name + "/" + board.period;
}

std::optional<RunState> readRunState(std::string_view word) {
    return lookUp<RunState>(stateWords, word);
}

std::optional<Reason> readReason(std::string_view word) {
    return lookUp<Reason>(reasonWords, word);
}

std::optional<Note> readNote(std::string_view word) {
    return lookUp<Note>(noteWords, word);
}

std::optional<ExtensionRefusal> readExtensionRefusal(std::string_view word) {
    // No word is in both lists; one that was would always read back as a Reason.
    if (std::optional<Reason> reason = readReason(word)) return *reason;
    if (std::optional<Note> note = readNote(word)) return *note;
    return std::nullopt;
}

std::optional<BoardKind> readBoardKind(std::string_view word) {
    for (const BoardKindInfo &board : boardKinds)
        if (word == board.word) return board.kind;
    return std::nullopt;
}

std::optional<BoardName> readBoardName(std::string_view name) {
    std::size_t slash = name.find('/');
    // Without a slash, find gives npos and substr takes the whole name.
    std::optional<BoardKind> kind = readBoardKind(name.substr(0, slash));
    if (!kind) return std::nullopt;
    if (info(*kind).period == Period::none) {
        if (slash != std::string_view::npos) return std::nullopt;
        return BoardName{*kind, ""};
    }
    // "daily" alone is refused here, before slash + 1 could wrap npos round to 0.
    if (slash == std::string_view::npos || !isPeriod(info(*kind).period, name.substr(slash + 1)))
        return std::nullopt;
    return BoardName{*kind, std::string(name.substr(slash + 1))};
}

} // namespace server
