// The recording's text on its own: the reader's limits, each just within and just past,
// the input handed out frame by frame, and the recorder's lines read back.
#include "core/recordtext.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string header = "skyscree-recording 2 seed 5 version 1.1.0\n";

std::string closing(int64_t frames) {
    return "end frames " + std::to_string(frames) +
           " screen menu level 1 lives 3 score 0 volume 120 highscores 1000 800 600 400 200 "
           "checksum 0123456789abcdef\n";
}

// A frame's items over lines of count items each, all +1.
std::string frameLines(int64_t frame, int items, int perLine) {
    std::string text;
    for (int i = 0; i < items; i += perLine) {
        text += std::to_string(frame);
        for (int j = i; j < items && j < i + perLine; j++) text += " +1";
        text += '\n';
    }
    return text;
}

struct Read {
    bool good;
    int64_t line;
    std::string problem;
    Recording recording;
};

Read readText(const std::string &text) {
    Read read;
    read.good = parseRecording(text, read.recording, read.line, read.problem);
    return read;
}

// Every frame's items, as a replay takes them.
std::vector<std::vector<TakenInput>> takeAll(const std::string &text, const Recording &recording) {
    std::vector<std::vector<TakenInput>> frames;
    InputCursor cursor;
    for (int64_t frame = 1; frame <= recording.frames; frame++) {
        frames.emplace_back();
        takeFrameInput(text, recording, cursor, frame, frames.back());
    }
    return frames;
}

} // namespace

TEST(RecordingLimits, EachLimitHoldsJustWithinAndRefusesJustPast) {
    struct Case {
        const char *name;
        std::string text;
        int64_t line;        // 0: read
        const char *problem; // the start of what is wrong
    };
    // No good line comes near the limit: one at it is read, and refused for what it holds.
    const std::string atLimit = "1 " + std::string(longestLine - 2, '+') + "\n";
    const std::string pastLimit = "1 " + std::string(longestLine - 1, '+') + "\n";
    // 16 MiB of frame lines, one a frame, and a last line cut short.
    std::string big = header;
    for (int64_t frame = 1000000; big.size() + 11 <= largestRecording; frame++)
        big += std::to_string(frame) + " !8\n";
    big += std::string(largestRecording - big.size(), '9');
    const Case cases[] = {
        {"64 items in a frame, over two lines", header + frameLines(7, 64, 40) + closing(7), 0, ""},
        {"65 items in a frame, over two lines", header + frameLines(7, 65, 40) + closing(7), 3,
         "more than 64 inputs in frame 7, more than any game takes"},
        {"64 items in each of two frames",
         header + frameLines(7, 64, 64) + frameLines(8, 64, 64) + closing(8), 0, ""},
        {"the last frame there is", header + "5400000 !8\n" + closing(5400000), 0, ""},
        {"a frame line past it", header + "5400001 !8\n", 2,
         "more than 5400000 frames, 24 hours of play"},
        {"a closing line past it", header + closing(5400001), 2, "more than 5400000 frames"},
        {"the longest line", header + atLimit, 2, "unreadable input '++++"},
        {"a line one byte longer", header + pastLimit, 2, "line longer than 4096 bytes"},
        {"a last line cut short past the longest", header + std::string(5000, '1'), 2,
         "line longer than 4096 bytes"},
        {"16 MiB", big, 0, ""},
        {"a byte more", big + "9", 1, "larger than 16 MiB, more than any game records"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Read read = readText(c.text);
        EXPECT_EQ(read.good, c.line == 0) << read.problem;
        if (c.line == 0) continue;
        EXPECT_EQ(read.line, c.line);
        EXPECT_EQ(read.problem.rfind(c.problem, 0), 0u) << read.problem;
    }
}

TEST(RecordingText, HandsOutEachFramesItemsInOrderOverItsLines) {
    const std::string text = header + "2 +12 !12\n2 -3\n5 !8\n9 +0\n" + closing(11);
    Read read = readText(text);
    ASSERT_TRUE(read.good) << read.problem;
    EXPECT_EQ(read.recording.inputs, 5);
    auto frames = takeAll(text, read.recording);
    ASSERT_EQ(frames.size(), 11u);
    auto items = [](const std::vector<TakenInput> &frame) {
        std::string shown;
        for (const TakenInput &item : frame)
            shown += "+-!"[int(item.kind)] + std::to_string(item.button) + " ";
        return shown;
    };
    const char *expected[] = {"", "+12 !12 -3 ", "", "", "!8 ", "", "", "", "+0 ", "", ""};
    for (size_t frame = 0; frame < frames.size(); frame++)
        EXPECT_EQ(items(frames[frame]), expected[frame]) << "frame " << frame + 1;

    // Cut short inside a line: the frames up to the last complete line, and that line's items.
    const std::string cut = header + "2 +12 !12\n5 !8\n9 +0 -";
    Read cutRead = readText(cut);
    ASSERT_TRUE(cutRead.good) << cutRead.problem;
    EXPECT_FALSE(cutRead.recording.closed);
    EXPECT_EQ(cutRead.recording.frames, 5);
    EXPECT_EQ(items(takeAll(cut, cutRead.recording).back()), "!8 ");
}

// The recorder's lines, with the most items a frame may have, read back as written.
TEST(RecordingText, WhatTheRecorderWritesReadsBack) {
    // The one place the written header is typed out: the other tests write theirs with
    // headerLine, so that a new format changes this line and not theirs.
    EXPECT_EQ(headerLine(9, "test"), "skyscree-recording 2 seed 9 version test\n");
    std::vector<TakenInput> written;
    std::string lines;
    for (int i = 0; i < mostInputsInFrame; i++) {
        written.push_back({InputKind(i % 3), uint8_t(i % buttonCount)});
        addFrameItem(lines, 5400000, written.back());
    }
    std::string text = headerLine(4294967295u, "1.1.0") + lines;
    FinalState end{5400000,
                   3,
                   2147483647,
                   2147483647,
                   2147483647,
                   2147483647,
                   {2147483647, 2147483647, 2147483647, 2147483647, 2147483647},
                   0xffffffffffffffff};
    const std::string last = closingLine(5400000, end);
    EXPECT_LE(last.size(), longestClosingLine);
    text += last;
    Read read = readText(text);
    ASSERT_TRUE(read.good) << read.problem;
    EXPECT_EQ(read.recording.seed, 4294967295u);
    EXPECT_EQ(read.recording.end, end);
    EXPECT_GT(read.recording.lines, 3); // the frame went on over several lines
    std::vector<TakenInput> taken = takeAll(text, read.recording).back();
    ASSERT_EQ(taken.size(), written.size());
    for (size_t i = 0; i < taken.size(); i++) {
        EXPECT_EQ(taken[i].kind, written[i].kind);
        EXPECT_EQ(taken[i].button, written[i].button);
    }
}

TEST(RecordingText, AnotherVersionIsNamedBeforeTheDifferences) {
    EXPECT_EQ(versionNote("1.1.0", "1.1.0"), "");
    EXPECT_EQ(versionNote("1.0.0", "1.1.0"), "recorded by version 1.0.0, this is 1.1.0; ");
}
