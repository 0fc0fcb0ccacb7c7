// skyscree-verify as a program: no SDL in it, and it runs without data/ or a display; its
// verdict is the game's own --replay verdict on recordings of every kind; every bad file
// gets one line and status 2; and its memory stays bounded on the largest files.
#include "../privatefolder.h"
#include "shell/recordtext.h"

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

std::string readFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string freshPath(const std::string &name) {
    std::string path = privateFolder() + name;
    std::remove(path.c_str());
    return path;
}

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
    EXPECT_TRUE(line.ends_with("\", \"games\": []}")) << line;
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
