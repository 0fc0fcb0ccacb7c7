// The words a player may see for a run: its state, the board it is on, why it was refused and
// the notes a counted run may carry. Each word is written here once: the database keeps them
// and the API gives them as they are, so they never change.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace server {

enum class RunState { queued, checking, counted, refused };

// Why a run was refused.
enum class Reason {
    badToken,
    version,
    differs,
    cutShort,
    noFinishedGame,
    tooFast,
    copy,
    otherName
};

// Why a counted run is where it is: a timed run sent to the open board, or one sent too late.
enum class Note { tooSlow, outsidePlay, expired };

// Why a counted session's later recording left its run as it was: the later one's refusal,
// or the note that would have sent it to another board.
using ExtensionRefusal = std::variant<Reason, Note>;

enum class BoardKind { open, ranked, daily };

// How a board's seeds are made: none (the open board takes any recording), a fresh random
// one for each token, or one for each period, from the board's key.
enum class SeedMaker { none, random, ofPeriod };

// The period a board's name carries, each its own board: none, or the UTC day (YYYY-MM-DD).
enum class Period { none, day };

// One kind of board: its word (in the API, the database and its tokens), how its seeds are
// made and its period. The API's routes (routes.cpp) say where its tokens are given.
struct BoardKindInfo {
    BoardKind kind;
    const char *word;
    SeedMaker seed;
    Period period;
};

// The boards, by BoardKind's order.
inline constexpr BoardKindInfo boardKinds[] = {
    {BoardKind::open, "open", SeedMaker::none, Period::none},
    {BoardKind::ranked, "ranked", SeedMaker::random, Period::none},
    {BoardKind::daily, "daily", SeedMaker::ofPeriod, Period::day},
};

const BoardKindInfo &info(BoardKind kind);

// A board: "open", "ranked" or "daily/YYYY-MM-DD", its kind's word and its period.
struct BoardName {
    BoardKind kind = BoardKind::open;
    std::string period; // "YYYY-MM-DD" for a daily board, "" for a board without a period
    bool operator==(const BoardName &) const = default;
};

const char *text(RunState state);
const char *text(Reason reason);
const char *text(Note note);
const char *text(const ExtensionRefusal &refusal);
std::string text(const BoardName &board);

// The word's value back, or nothing for any other text.
std::optional<RunState> readRunState(std::string_view word);
std::optional<Reason> readReason(std::string_view word);
std::optional<Note> readNote(std::string_view word);
std::optional<ExtensionRefusal> readExtensionRefusal(std::string_view word);
std::optional<BoardName> readBoardName(std::string_view name);
// The kind of board named by its word alone ("daily"), or nothing.
std::optional<BoardKind> readBoardKind(std::string_view word);

} // namespace server
