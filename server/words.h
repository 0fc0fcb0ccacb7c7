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

// A board: "open", "ranked" or "daily/YYYY-MM-DD".
struct BoardName {
    BoardKind kind = BoardKind::open;
    std::string day; // "YYYY-MM-DD" for a daily board, else ""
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

} // namespace server
