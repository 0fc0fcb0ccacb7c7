/*
 * Turns the command line into Options, or into a status that ends the program. Each option is
 * checked by itself as getopt_long delivers it, and combinations are checked once all have been
 * read, so the order of the options doesn't matter to those rules. Bad input goes through refuse,
 * which picks its words by code and gives status 2. On a refusal, options may already be partly
 * filled.
 */
#include "shell/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>

namespace {

const char usage[] = R"(Usage: skyscree [OPTION]...
SKYSCREE: rocks fall, piles grow, and the hero climbs them to the door.

Options:
  --seed N        seed the random generator with N (0 to 4294967295) instead of the clock
  --record FILE   record the seed and every frame's input to FILE, a new file
  --replay FILE   play a recording back and check that it ends as recorded
  --fast          with --replay: run without pacing, as fast as the machine allows
  --resume FILE   with --record: take up the game that the recording FILE holds, even
                  one cut short by a crash, where it stopped; --record's new file holds
                  FILE's frames and what follows, and the game waits for a first key
  --help          show this help and exit
  --version       show the game's version and exit

Keyboard:
  Up / Down               choose PLAY or EXIT on the menu
  Left / Right            walk
  Space, Z, X, C          the four action buttons: title, go to the menu; menu, take the
                          entry; play, jump
  Return or Escape        START: pause and resume
  Backspace, Right Shift  SELECT: back to the menu from the pause
  + or = / -              volume up / down
  F11 or Alt+Enter        full screen

Gamepad:
  d-pad or left stick     move and walk
  A, B, X, Y              the action buttons
  Start                   START
  Back                    SELECT
  RB / LB                 volume up / down

Exit status: 0 at the end of a game or a replay that matches, 1 when a replay differs,
2 when the game cannot start, the command line is wrong or a recording cannot be used.
)";

// These are the values getopt_long returns, so each must differ from the others and from ':' and
// '?', which it uses for errors. They make no short options: -h is refused as unknown, because the
// short-option string names no letters.
enum OptionId {
    Help = 'h',
    Version = 'v',
    Seed = 's',
    Record = 'r',
    Replay = 'p',
    Fast = 'f',
    Resume = 'u'
};

// A null third field makes getopt_long return the row's OptionId instead of storing it. The row of
// zeros ends the table and must stay last.
const option longOptions[] = {
    {"help", no_argument, nullptr, Help},           {"version", no_argument, nullptr, Version},
    {"seed", required_argument, nullptr, Seed},     {"record", required_argument, nullptr, Record},
    {"replay", required_argument, nullptr, Replay}, {"fast", no_argument, nullptr, Fast},
    {"resume", required_argument, nullptr, Resume}, {nullptr, 0, nullptr, 0},
};

// The enum Refusal is made from the same rows, so a code's number is its index here, and a new row
// extends both together.
#define SKYSCREE_REFUSAL_WORDS(code, words) words,
// Each refusal's words, by its code.
constexpr const char *refusalWords[] = {SKYSCREE_REFUSALS(SKYSCREE_REFUSAL_WORDS)};
#undef SKYSCREE_REFUSAL_WORDS

int refuse(Refusal why, const char *detail = "") {
    std::fprintf(stderr, "%s%s%s%s\n", refusalLead, refusalWords[int(why)], detail, refusalEnd);
    return 2;
}

} // namespace

// The first-character test is needed because strtoull itself skips spaces and accepts a sign,
// turning "-1" into a huge value. On failure seed keeps its old value.
bool parseSeed(const char *text, uint32_t &seed) {
    if (*text < '0' || *text > '9') return false; // no sign, no space
    // strtoull sets errno on overflow but never clears it, so an old error would otherwise refuse
    // a good number.
    errno = 0;
    char *end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    // Three cases are refused: a number too big for unsigned long long sets errno, "12x" leaves
    // end at the x, and 4294967296 converts well but is one above the 32-bit limit.
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) return false;
    seed = uint32_t(value);
    return true;
}

int readOptions(int argc, char **argv, Options &options) {
    opterr = 0; // the messages are the game's own, one line each
    // getopt_long keeps its place in this global, so a second call in the same process starts
    // again at the first argument.
    optind = 1;
    // The leading colon makes a missing value come back as ':' rather than '?', which lets the two
    // errors have different words.
    for (int id; (id = getopt_long(argc, argv, ":", longOptions, nullptr)) != -1;) {
        switch (id) {
        case Help:
            // Returns at once, leaving later arguments unread: --help before an unknown option
            // shows the help with status 0, while the reverse order is refused.
            std::fputs(usage, stdout);
            return 0;
        case Version:
            std::printf("skyscree %s\n", SKYSCREE_VERSION);
            return 0;
        case Seed:
            if (!parseSeed(optarg, options.seed)) return refuse(Refusal::SeedNotNumber, optarg);
            options.seedGiven = true;
            break;
        // An empty name is no file at all, not the absence of the option.
        case Record:
            if (*optarg == '\0') return refuse(Refusal::RecordEmpty);
            options.record = optarg;
            break;
        case Replay:
            if (*optarg == '\0') return refuse(Refusal::ReplayEmpty);
            options.replay = optarg;
            break;
        case Fast:
            options.fast = true;
            break;
        case Resume:
            if (*optarg == '\0') return refuse(Refusal::ResumeEmpty);
            options.resume = optarg;
            break;
        case ':':
            // optind has already moved past the option that lacks its value, so the one before it
            // is named.
            return refuse(Refusal::NeedsValue, argv[optind - 1]);
        default:
            return refuse(Refusal::UnknownOption, argv[optind - 1]);
        }
    }
    if (optind < argc) return refuse(Refusal::UnexpectedArgument, argv[optind]);
    // The first rule that matches is the one reported: --resume with --replay and no --record
    // gives ResumeWithReplay, not ResumeWithoutRecord.
    if (!options.record.empty() && !options.replay.empty())
        return refuse(Refusal::RecordWithReplay);
    if (options.seedGiven && !options.replay.empty()) return refuse(Refusal::SeedWithReplay);
    if (options.fast && options.replay.empty()) return refuse(Refusal::FastWithoutReplay);
    if (!options.resume.empty() && !options.replay.empty())
        return refuse(Refusal::ResumeWithReplay);
    if (!options.resume.empty() && options.record.empty())
        return refuse(Refusal::ResumeWithoutRecord);
    if (options.seedGiven && !options.resume.empty()) return refuse(Refusal::SeedWithResume);
    return -1;
}
