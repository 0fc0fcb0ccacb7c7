// skyscree-verify as a program: no SDL in it, and it runs without data/ or a display; its
// verdict is the game's own --replay verdict on recordings of every kind; every bad file
// gets one line and status 2; its memory stays bounded on the largest files; and its JSON
// names each finished game's start and key, and the frames spent outside play.
#include "../testfiles.h"
#include "core/recordtext.h"
#include "verify/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Ran {
    int status; // exit status, or 128 + the signal that ended it
    std::string output, errors;
    long peakKiB; // the child's peak resident memory
};

// Runs argv with standard input from input (a path), in folder, with only the environment
// given; the game gets SDL's dummy drivers.
Ran run(std::vector<std::string> argv, const std::string &input = "/dev/null",
        const std::string &folder = GAME_DIR, std::vector<std::string> environment = {}) {
    const std::string out = freshPath("out"), err = freshPath("err");
    environment.push_back("SDL_VIDEODRIVER=dummy");
    environment.push_back("SDL_AUDIODRIVER=dummy");
    pid_t child = fork();
    if (child == 0) {
        int in = open(input.c_str(), O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char *> args, env;
        for (std::string &a : argv) args.push_back(a.data());
        for (std::string &v : environment) env.push_back(v.data());
        args.push_back(nullptr);
        env.push_back(nullptr);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Ran result{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(out),
               readFile(err), usage.ru_maxrss};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}

Ran verify(const std::vector<std::string> &files, const std::string &input = "/dev/null") {
    std::vector<std::string> argv = {VERIFY_BINARY};
    argv.insert(argv.end(), files.begin(), files.end());
    return run(argv, input);
}

long lineCount(const std::string &text) {
    return std::count(text.begin(), text.end(), '\n');
}

const std::string replays = std::string(SOURCE_DIR) + "/tests/replays/";
const std::string fuzzed = std::string(SOURCE_DIR) + "/tests/verify/fuzzed/";

} // namespace

TEST(Verify, HasNoSdlAndNeedsNoDataNorDisplay) {
    Ran symbols = run({"/bin/sh", "-c", std::string("nm -C ") + VERIFY_BINARY + " | grep -ci sdl"});
    EXPECT_EQ(symbols.output, "0\n") << "SDL symbols in the checker";
    Ran libraries = run({"/bin/sh", "-c", std::string("ldd ") + VERIFY_BINARY});
    EXPECT_EQ(libraries.status, 0) << libraries.errors;
    EXPECT_NE(libraries.output.find("libc.so"), std::string::npos) << libraries.output;
    EXPECT_EQ(libraries.output.find("SDL"), std::string::npos) << libraries.output;

    // An empty folder, and an environment without DISPLAY or anything else.
    const std::string empty = freshPath("empty");
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    const std::string file = replays + "game-over.rec";
    Ran checked = run({VERIFY_BINARY, file}, "/dev/null", empty, {});
    EXPECT_EQ(checked.status, 0) << checked.errors;
    EXPECT_EQ(checked.output.rfind(file + ": matches, 3565 frames, screen 1, level 1, lives 0, "
                                          "score 34, checksum ",
                                   0),
              0u)
        << checked.output;
    EXPECT_NE(checked.output.find("; game over at frame "), std::string::npos) << checked.output;
    EXPECT_TRUE(checked.output.ends_with(": score 34, level 1\n")) << checked.output;
    rmdir(empty.c_str());
}

namespace {

// What the game's --replay said of a file, in the checker's words: the verdict, then the
// differences or the frames replayed.
std::string gameVerdict(const std::string &path) {
    Ran game = run({GAME_BINARY, "--replay", path, "--fast"});
    const std::string said = "replay " + path + ": ";
    if (game.status == 0 && game.output.starts_with(said) &&
        game.output.ends_with(" frames, matches\n"))
        return "matches, " +
               game.output.substr(said.size(), game.output.find(" frames") - said.size()) +
               " frames";
    if (game.status == 1 && game.output.starts_with(said + "differs at the end: "))
        return "differs: " +
               game.output.substr(said.size() + 20, game.output.size() - said.size() - 21);
    const std::string cutSaid = "no closing line: the recording was cut short; its ";
    const size_t cut = game.errors.find(cutSaid);
    if (game.status == 2 && cut != std::string::npos) {
        const size_t from = cut + cutSaid.size();
        return "cut short, " + game.errors.substr(from, game.errors.find(" frames were") - from) +
               " frames";
    }
    return "status " + std::to_string(game.status) + ": " + game.output + game.errors;
}

// The same from the checker's line, up to the frames.
std::string checkerVerdict(const std::string &path) {
    Ran checker = verify({path});
    const std::string line = checker.output;
    const std::string said = path + ": ";
    const size_t frames = line.find(" frames, screen ");
    const int expected = line.starts_with(said + "matches")   ? 0
                         : line.starts_with(said + "differs") ? 1
                                                              : 2;
    if (!line.starts_with(said) || frames == std::string::npos || checker.status != expected ||
        lineCount(line) != 1)
        return "status " + std::to_string(checker.status) + ": " + line + checker.errors;
    // The game names no frames with the differences.
    if (expected == 1) return line.substr(said.size(), line.rfind(", ", frames) - said.size());
    return line.substr(said.size(), frames + 7 - said.size());
}

// The recording's lines up to frame (its header first), without the closing line.
std::string cutAtFrame(const std::string &text, int64_t frame) {
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!kept.empty() && (line.starts_with("end ") || std::stoll(line) > frame)) break;
        kept += line + "\n";
    }
    return kept;
}

} // namespace

// The checker's verdict is the game's on recordings made by the scripted player, by the
// random player of the soak and by the input fuzzer, on the kept first-format file, and on
// ones that differ or were cut short: the differences named, and the frames replayed, are
// the game's own.
TEST(Verify, ItsVerdictIsTheGamesReplayVerdict) {
    std::vector<std::pair<std::string, std::string>> files; // name, text
    for (const char *name : {"game-over.rec", "v1/game-over.rec"})
        files.push_back({name, readFile(replays + name)});
    for (const char *script : {"pause-select 7", "volume 8", "game-over 9"}) {
        const std::string path = freshPath("scripted.rec");
        Ran made = run({"/bin/sh", "-c", std::string(MAKE_REPLAY) + " " + script + " " + path});
        ASSERT_EQ(made.status, 0) << script << ": " << made.errors;
        files.push_back({script, readFile(path)});
        std::remove(path.c_str());
    }
    const std::string soakPath = freshPath("soak.rec");
    Ran soaked = run({SOAK_BINARY, "11", "6000", soakPath});
    ASSERT_EQ(soaked.status, 0) << soaked.errors;
    files.push_back({"soak 11", readFile(soakPath)});
    std::remove(soakPath.c_str());

    // The kept game ending on the frames before and of its game over, with a closing line of
    // no game: the game names the lives left on each.
    const std::string gameOver = readFile(replays + "game-over.rec");
    const std::string anyEnd = "end frames 3400 screen play level 2 lives 2 score 3 volume 120 "
                               "highscores 1000 800 600 400 200 checksum 0000000000000000\n";
    for (int64_t frame : {3526, 3527}) {
        std::string ending = anyEnd;
        ending.replace(11, 4, std::to_string(frame));
        files.push_back({"ends at " + std::to_string(frame), cutAtFrame(gameOver, frame) + ending});
    }
    // A scripted game made by another version that differs, and the same cut short at a
    // line's end and inside a line.
    std::string scripted = files[2].second;
    std::string older =
        "skyscree-recording 2 seed 7 version 1.0.0" + scripted.substr(scripted.find('\n'));
    older.replace(older.find(" score 0 "), 9, " score 9 ");
    files.push_back({"made by 1.0.0", older});
    files.push_back({"cut short", cutAtFrame(scripted, 200)});
    files.push_back({"cut inside a line", scripted.substr(0, scripted.find("\nend ") - 2)});
    // Games the input fuzzer played from the title: walking and jumping, three lives lost,
    // pauses and a game left with SELECT, the volume by buttons and keys.
    const char *fuzzedGames[] = {"game.rec", "lives.rec", "pause-abandon-exit.rec",
                                 "volume-keys.rec"};
    for (const char *name : fuzzedGames)
        files.push_back({std::string("fuzzed/") + name, readFile(fuzzed + name)});

    std::vector<std::string> said;
    for (const auto &[name, text] : files) {
        SCOPED_TRACE(name);
        const std::string path = freshPath("table.rec");
        writeFile(path, text);
        const std::string game = gameVerdict(path);
        EXPECT_FALSE(game.starts_with("status ")) << game;
        EXPECT_EQ(checkerVerdict(path), game);
        said.push_back(game);
        std::remove(path.c_str());
    }
    // Not only matches: each other verdict is there, and the game's last life goes on the
    // frame the checker names.
    ASSERT_EQ(said.size(), 15u);
    EXPECT_NE(said[6].find(", lives 1 (recorded 2), "), std::string::npos) << said[6];
    EXPECT_NE(said[7].find(", lives 0 (recorded 2), "), std::string::npos) << said[7];
    EXPECT_TRUE(said[8].starts_with("differs: recorded by version 1.0.0, this is " SKYSCREE_VERSION
                                    "; score 0 (recorded 9)"))
        << said[8];
    EXPECT_TRUE(said[9].starts_with("cut short, ")) << said[9];
    EXPECT_TRUE(said[10].starts_with("cut short, ")) << said[10];
    for (size_t i = 11; i < said.size(); i++)
        EXPECT_TRUE(said[i].starts_with("matches, ")) << files[i].first << ": " << said[i];
    Ran checked = verify({replays + "game-over.rec", fuzzed + "lives.rec"});
    EXPECT_NE(checked.output.find("; game over at frame 3527: score 34, level 1\n"),
              std::string::npos)
        << checked.output;
    EXPECT_NE(checked.output.find("; game over at frame 756: score 6, level 1\n"),
              std::string::npos)
        << checked.output;
}

namespace {

const std::string header = "skyscree-recording 2 seed 5 version " SKYSCREE_VERSION "\n";

// 16 MiB but a few bytes, the most a recording may hold: 64 items in every frame, and a
// closing line that asks for the most frames there may be.
std::string largestRecordingText() {
    std::string frame;
    for (int i = 0; i < mostInputsInFrame; i++) frame += i % 2 ? " -13" : " +13";
    std::string text = header;
    const std::string ending =
        "end frames 5400000 screen play level 1 lives 3 score 0 volume 120 highscores 1000 800 "
        "600 400 200 checksum 0000000000000000\n";
    for (int64_t number = 1000000; text.size() + 270 + ending.size() < largestRecording; number++)
        text += std::to_string(number) + frame + "\n";
    return text + ending;
}

} // namespace

// Bad files of every kind: one line naming the file and the fault, status 2, nothing on
// standard error, and never a verdict of a recording.
TEST(Verify, RefusesEveryBadFileInOneLine) {
    struct Case {
        const char *name;
        std::string text;
        const char *said; // after "FILE: not a recording: "
    };
    std::string tooMany = "1";
    for (int i = 0; i < 65; i++) tooMany += " !3";
    const Case cases[] = {
        {"empty", "", "1: empty file, no header line"},
        {"an executable",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\n\xff\xfe",
                     12),
         "1: not a SKYSCREE recording: no header line"},
        {"a header cut short", "skyscree-recording 2 seed", "1: no complete header line"},
        {"nul bytes in a line", header + std::string("1 +1\0+2\n", 8),
         "2: unreadable input '+1?+2'"},
        {"a negative frame", header + "-4 +1\n", "2: frame number '-4' is not from 1 to 5400000"},
        {"a frame past a day", header + "5400001 +1\n", "2: more than 5400000 frames"},
        {"65 items in a frame", header + tooMany + "\n", "2: more than 64 inputs in frame 1"},
        {"an endless line", header + std::string(100000, '7'), "2: line longer than 4096 bytes"},
        {"a closing line past a day",
         header + "end frames 9999999999 screen menu level 1 lives 3 score 0 volume 120 "
                  "highscores 1 2 3 4 5 checksum 0123456789abcdef\n",
         "2: malformed closing line"},
        {"over 16 MiB", header + std::string(largestRecording, '\n'),
         "1: larger than 16 MiB, more than any game records"},
    };
    const std::string path = freshPath("bad.rec");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.text);
        Ran checked = verify({path});
        EXPECT_EQ(checked.status, 2);
        EXPECT_TRUE(checked.output.starts_with(path + ": not a recording: " + c.said))
            << checked.output;
        EXPECT_EQ(lineCount(checked.output), 1) << checked.output;
        EXPECT_TRUE(checked.output.ends_with("\n")) << checked.output;
        EXPECT_EQ(checked.errors, "");
    }
    std::remove(path.c_str());

    // What cannot be read at all, and an endless stream, which is read only past 16 MiB.
    const std::string folder = freshPath("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Ran unreadable = verify({folder, path});
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.output, folder + ": not a recording: 0: cannot read: Is a directory\n" +
                                     path +
                                     ": not a recording: 0: cannot read: No such file or "
                                     "directory\n");
    rmdir(folder.c_str());
    Ran endless = verify({"-"}, "/dev/zero");
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(endless.output, "-: not a recording: 1: larger than 16 MiB, more than any game "
                              "records\n");
}

// The status is the worst file's, and the JSON line of each verdict has only its own keys.
TEST(Verify, TheWorstFileGivesTheStatusAndJsonKeepsItsKeys) {
    const std::string good = replays + "volume.rec", differs = freshPath("differs.rec"),
                      cut = freshPath("cut.rec"), bad = freshPath("bad.rec");
    std::string text = readFile(good);
    text = "skyscree-recording 2 seed 1 version " SKYSCREE_VERSION + text.substr(text.find('\n'));
    writeFile(cut, text.substr(0, text.find("\nend ") + 1));
    text.replace(text.find(" score 0 "), 9, " score 7 ");
    writeFile(differs, text);
    writeFile(bad, header + "x\n");
    EXPECT_EQ(verify({good, good}).status, 0);
    EXPECT_EQ(verify({good, differs, good}).status, 1);
    EXPECT_EQ(verify({differs, cut}).status, 2);
    EXPECT_EQ(verify({bad, differs}).status, 2);

    Ran json = run({VERIFY_BINARY, "--json", differs, cut, bad});
    std::istringstream lines(json.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_TRUE(line.starts_with("{\"file\": \"" + differs +
                                 "\", \"verdict\": \"differs\", \"why\": \"score 0 (recorded 7)\", "
                                 "\"format\": 2, \"seed\": 1, \"version\": \""))
        << line;
    EXPECT_NE(line.find("\", \"frames\": 237, \"screen\": 1, \"level\": 1, \"lives\": 3, "
                        "\"score\": 0, \"checksum\": \""),
              std::string::npos)
        << line;
    // Title and menu to PLAY on frame 78, then the pause on 182 to SELECT on 191 and the
    // menu to EXIT on 237: 9 and 46 frames more.
    EXPECT_TRUE(
        line.ends_with("\", \"outside\": {\"longest\": 78, \"total\": 133}, \"games\": []}"))
        << line;
    std::getline(lines, line);
    EXPECT_TRUE(line.starts_with("{\"file\": \"" + cut +
                                 "\", \"verdict\": \"cut short\", "
                                 "\"format\": 2, \"seed\": 1"))
        << line;
    EXPECT_NE(line.find("\"frames\": "), std::string::npos) << line;
    std::getline(lines, line);
    EXPECT_EQ(line, "{\"file\": \"" + bad +
                        "\", \"verdict\": \"not a recording\", \"why\": \"2: frame number 'x' is "
                        "not from 1 to 5400000\", \"format\": 2, \"seed\": 5, \"version\": \"" +
                        SKYSCREE_VERSION "\", \"games\": []}");
    for (const std::string &path : {differs, cut, bad}) std::remove(path.c_str());
}

// A bound on the frames: a longer recording is "too long", told at once and never replayed;
// one within it is checked as ever; a bad bound is a bad command line.
TEST(Verify, MaxFramesRefusesALongerRecordingUnreplayed) {
    const std::string good = replays + "volume.rec";
    Ran within = run({VERIFY_BINARY, "--max-frames", "237", good});
    EXPECT_EQ(within.status, 0) << within.output;
    Ran over = run({VERIFY_BINARY, "--json", "--max-frames", "236", good});
    EXPECT_EQ(over.status, 2);
    EXPECT_TRUE(over.output.starts_with("{\"file\": \"" + good +
                                        "\", \"verdict\": \"too long\", \"why\": \"237 frames, "
                                        "over the 236 allowed\""))
        << over.output;
    EXPECT_EQ(over.output.find("\"checksum\""), std::string::npos) << "nothing was replayed";
    for (const char *bad : {"0", "-5", "ten", ""}) {
        SCOPED_TRACE(bad);
        Ran refused = run({VERIFY_BINARY, "--max-frames", bad, good});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.output, "");
        EXPECT_NE(refused.errors.find("--max-frames"), std::string::npos) << refused.errors;
    }
}

// Peak memory under 32 MB on the largest file the checker takes, on one past the limit,
// and on an endless stream; the plain build only, as sanitizers keep far more.
TEST(Verify, PeakMemoryStaysUnder32MB) {
    if (!MEMORY_BOUND) GTEST_SKIP() << "a sanitized build";
    const std::string largest = freshPath("largest.rec"), over = freshPath("over.rec");
    {
        // Let go of before the checker starts: a child's peak counts what it had at the fork.
        const std::string text = largestRecordingText();
        ASSERT_LE(text.size(), largestRecording);
        ASSERT_GT(text.size(), largestRecording - 1000);
        writeFile(largest, text);
        writeFile(over, text + std::string(1000, '\n'));
    }
    const long bound = 32'000'000 / 1024; // KiB
    Ran checked = verify({largest});
    EXPECT_EQ(checked.status, 1) << checked.output << checked.errors;
    EXPECT_TRUE(checked.output.starts_with(largest + ": differs: "));
    EXPECT_NE(checked.output.find(", 5400000 frames, "), std::string::npos) << checked.output;
    EXPECT_LT(checked.peakKiB, bound);
    Ran refused = verify({over});
    EXPECT_EQ(refused.status, 2);
    EXPECT_LT(refused.peakKiB, bound);
    Ran endless = verify({"-"}, "/dev/zero");
    EXPECT_EQ(endless.status, 2);
    EXPECT_LT(endless.peakKiB, bound);
    std::remove(largest.c_str());
    std::remove(over.c_str());
}

// The digest the game keys are made with gives the standard's digests, fed whole or in
// pieces that cross its 64-byte blocks.
TEST(Verify, Sha256GivesTheStandardDigests) {
    const std::pair<std::string, const char *> vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &[text, digest] : vectors) {
        SCOPED_TRACE(text.substr(0, 10));
        for (size_t piece : {size_t(1), size_t(63), size_t(1000000)}) {
            Sha256 hash;
            for (size_t at = 0; at < text.size(); at += piece)
                sha256Add(hash, std::string_view(text).substr(at, piece));
            EXPECT_EQ(sha256Hex(hash), digest) << "in pieces of " << piece;
        }
    }
}

namespace {

struct KeyedGame {
    int64_t start, frame;
    std::string key;
};

// What the checker's JSON line says of a recording's games and of its frames outside play.
struct Keyed {
    std::string line;
    std::vector<KeyedGame> games;
    int64_t longest = -1, total = -1;
};

// The number after name in line, from at on; at moves past it.
int64_t numberAfter(const std::string &line, const std::string &name, size_t &at) {
    at = line.find("\"" + name + "\": ", at);
    if (at == std::string::npos) return -1;
    at += name.size() + 4;
    return std::stoll(line.substr(at));
}

Keyed keyed(const std::string &text) {
    const std::string path = freshPath("keyed.rec");
    writeFile(path, text);
    Keyed result;
    result.line = run({VERIFY_BINARY, "--json", path}).output;
    std::remove(path.c_str());
    size_t at = 0;
    result.longest = numberAfter(result.line, "longest", at);
    result.total = numberAfter(result.line, "total", at);
    while (at != std::string::npos) {
        KeyedGame game;
        game.frame = numberAfter(result.line, "frame", at);
        if (at == std::string::npos) break;
        game.start = numberAfter(result.line, "start", at);
        const size_t key = result.line.find("\"key\": \"", at);
        if (key == std::string::npos) break;
        at = key + 8;
        game.key = result.line.substr(at, result.line.find('"', at) - at);
        result.games.push_back(game);
    }
    return result;
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? "'" + from + "' not found" : text.replace(at, from.size(), to);
}

// The recording with every frame, the closing line's count too, later by frames.
std::string later(const std::string &text, int64_t frames) {
    std::istringstream lines(text);
    std::string out, line;
    std::getline(lines, line);
    out = line + "\n";
    while (std::getline(lines, line)) {
        const bool closing = line.starts_with("end frames ");
        const size_t from = closing ? 11 : 0, to = line.find(' ', from);
        out += line.substr(0, from) + std::to_string(std::stoll(line.substr(from)) + frames) +
               line.substr(to) + "\n";
    }
    return out;
}

} // namespace

// A game's key is the same however the recording's text tells it, and another for another
// game: a game that walks and jumps once, then stands until it is over, told twelve ways.
TEST(Verify, AGameHasOneKeyWhateverTheTextSays) {
    const std::string walk = "200 +6 +12\n230 -6 -12\n";
    const std::string game = cutAtFrame(readFile(replays + "game-over.rec"), 81) + walk +
                             "end frames 9000 screen menu level 1 lives 0 score 32 volume 120 "
                             "highscores 1000 800 600 400 200 checksum 0123456789abcdef\n";
    std::string firstFormat = replaced(game, "recording 2", "recording 1");
    firstFormat.erase(firstFormat.find(" checksum "), 26);
    struct Variant {
        const char *name;
        std::string text;
        int64_t start;
        bool same; // the same game as the first
    };
    const Variant variants[] = {
        {"as written", game, 78, true},
        {"items split over lines", replaced(game, walk, "200 +6\n200 +12\n230 -6\n230 -12\n"), 78,
         true},
        {"format 1", firstFormat, 78, true},
        {"trailing text without a line break", game + "end frames 1 and more", 78, true},
        {"an edited closing line", replaced(game, "9000 screen menu", "9100 screen play"), 78,
         true},
        {"a longer wait on the title", later(game, 50), 128, true},
        {"buttons on the title that it does not take",
         replaced(game, "31 +12", "5 +9 !9 !4\n6 -9\n31 +12"), 78, true},
        {"another action button to jump", replaced(game, walk, "200 +6 +13\n230 -6 -13\n"), 78,
         false},
        {"the walk a frame later", replaced(game, walk, "201 +6 +12\n230 -6 -12\n"), 78, false},
        {"right held from the title", replaced(game, "31 +12", "10 +6\n31 +12"), 78, false},
        // Play does not read SELECT, but what the game began from is the controls too.
        {"select held from the title", replaced(game, "31 +12", "10 +9\n31 +12"), 78, false},
        {"no walk", replaced(game, walk, ""), 78, false},
    };
    std::vector<std::string> keys;
    for (const Variant &variant : variants) {
        SCOPED_TRACE(variant.name);
        const Keyed checked = keyed(variant.text);
        ASSERT_EQ(checked.games.size(), 1u) << checked.line;
        EXPECT_EQ(checked.games[0].start, variant.start) << checked.line;
        const std::string &key = checked.games[0].key;
        EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
        EXPECT_EQ(key.size(), 64u) << key;
        if (!variant.same) {
            for (const std::string &seen : keys) EXPECT_NE(key, seen);
        } else if (!keys.empty()) {
            EXPECT_EQ(key, keys[0]);
        }
        keys.push_back(key);
    }
    // The kept game over and its first-format copy, each as it was recorded.
    const Keyed second = keyed(readFile(replays + "game-over.rec")),
                first = keyed(readFile(replays + "v1/game-over.rec"));
    ASSERT_EQ(first.games.size(), 1u) << first.line;
    ASSERT_EQ(second.games.size(), 1u) << second.line;
    EXPECT_EQ(first.games[0].key, second.games[0].key);
}

// Two games in one recording: the kept game over, then PLAY again on the menu at frame 3560
// and standing still until that game is over too. Each starts on the frame of its PLAY and
// has a key of its own, the first the kept recording's; the frames outside play are the
// title's and the menu's before, between and after them.
TEST(Verify, EachGameOfARecordingHasItsStartAndKey) {
    const std::string kept = readFile(replays + "game-over.rec");
    const Keyed checked = keyed(cutAtFrame(kept, 81) + "3560 +12 !12\n3563 -12\n" +
                                "end frames 12000 screen menu level 1 lives 0 score 37 volume "
                                "120 highscores 1000 800 600 400 200 checksum 0123456789abcdef\n");
    ASSERT_EQ(checked.games.size(), 2u) << checked.line;
    const KeyedGame &one = checked.games[0], &two = checked.games[1];
    EXPECT_EQ(one.start, 78);
    EXPECT_EQ(one.frame, 3527);
    EXPECT_EQ(two.start, 3560);
    EXPECT_GT(two.frame, two.start);
    EXPECT_EQ(one.key, keyed(kept).games.at(0).key);
    EXPECT_NE(one.key, two.key);
    EXPECT_EQ(checked.total, 78 + (3560 - 3527) + (12000 - two.frame)) << checked.line;
    EXPECT_EQ(checked.longest, 12000 - two.frame) << checked.line;
}

// Outside play counts the title, the menu and the pause screen, over the whole recording.
// The kept pause-select game: the title and the menu up to PLAY on frame 78 (78 frames);
// paused on 153 and resumed on 222 (69); paused on 285, SELECT on 294, PLAY on 303 (18);
// paused on 374, SELECT on 383, EXIT on 429 (55). The kept game over: 78 before, and the
// menu after the last life went on frame 3527 up to EXIT on 3565 (38).
TEST(Verify, FramesOutsidePlayCountTheTitleTheMenuAndPauses) {
    const Keyed paused = keyed(readFile(replays + "pause-select.rec"));
    EXPECT_EQ(paused.longest, 78) << paused.line;
    EXPECT_EQ(paused.total, 78 + 69 + 18 + 55) << paused.line;
    EXPECT_TRUE(paused.games.empty()) << paused.line;
    const Keyed over = keyed(readFile(replays + "game-over.rec"));
    EXPECT_EQ(over.longest, 78) << over.line;
    EXPECT_EQ(over.total, 78 + 38) << over.line;
    // Cut at the second game's PLAY, which then goes on until it is over: its start is the
    // second PLAY, not the game left with SELECT before it; the stretch after its end counts.
    const std::string again =
        cutAtFrame(readFile(replays + "pause-select.rec"), 306) +
        "end frames 8000 screen menu level 1 lives 0 score 20 volume 120 highscores 1000 800 600 "
        "400 200 checksum 0000000000000000\n";
    const Keyed restarted = keyed(again);
    ASSERT_EQ(restarted.games.size(), 1u) << restarted.line;
    EXPECT_EQ(restarted.games[0].start, 303);
    EXPECT_EQ(restarted.longest, 8000 - restarted.games[0].frame) << restarted.line;
    EXPECT_EQ(restarted.total, 78 + 69 + 18 + 8000 - restarted.games[0].frame) << restarted.line;
}
