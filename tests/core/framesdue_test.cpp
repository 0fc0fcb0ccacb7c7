// The browser's frame pacing: the game frames each animation callback runs.
#include "platform/framesdue.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Game frames run over seconds of callbacks every intervalMs, each late by jitterMs on
// every other callback (and early by as much on the others); the most run by one callback.
struct CallbackRun {
    int64_t frames = 0;
    int most = 0;
};
CallbackRun callbacks(double intervalMs, double seconds, double jitterMs = 0) {
    CallbackRun run;
    double lag = 0;
    double last = 0;
    const int64_t count = int64_t(seconds * 1000 / intervalMs);
    for (int64_t i = 1; i <= count; i++) {
        double now = i * intervalMs + (i % 2 ? jitterMs : -jitterMs);
        int frames = framesDue(lag, now - last);
        last = now;
        run.frames += frames;
        run.most = std::max(run.most, frames);
    }
    return run;
}

} // namespace

TEST(FramesDue, KeepsSixtyTwoAndAHalfFramesASecondWhateverTheDisplaysRate) {
    struct Case {
        double hz;
        double jitterMs;
    };
    for (Case c : {Case{60, 0}, {60, 1.5}, {59.94, 0}, {75, 0}, {120, 0}, {144, 2}, {240, 0}}) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, jitter " << c.jitterMs << " ms");
        CallbackRun run = callbacks(1000 / c.hz, 60, c.jitterMs);
        EXPECT_NEAR(double(run.frames), 3750, 3750 * 0.002);
        EXPECT_LE(run.most, mostFramesPerCallback);
    }
}

TEST(FramesDue, DropsTheTimeOfAStallInsteadOfCatchingUp) {
    double lag = 0;
    EXPECT_EQ(framesDue(lag, 16), 1);
    EXPECT_EQ(framesDue(lag, 500), 2); // half a second held up: two frames, not 31
    EXPECT_LE(lag, gameFrameMs);
    EXPECT_EQ(framesDue(lag, 16), 1); // then the game goes on at its rate
    EXPECT_EQ(framesDue(lag, 16), 1);
    EXPECT_EQ(framesDue(lag, 0), 0);
    EXPECT_EQ(framesDue(lag, -5), 0); // a clock that went back owes nothing
}

TEST(FramesDue, ADisplaySlowerThanTheGameGetsAtMostTwoFramesACallback) {
    CallbackRun run = callbacks(1000.0 / 30, 10);
    EXPECT_EQ(run.most, 2);
    EXPECT_NEAR(double(run.frames), 600, 1); // 30 callbacks x 2: the game runs slower
}
