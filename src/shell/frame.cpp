/*
 * Runs one frame's rules by handing control to the handler that screenState names, and sets or
 * sums up the globals those handlers share. startFresh must run before the first updateFrame,
 * since its seed fixes the draws that follow.
 */
#include "shell/frame.h"

#include "play/play.h"
#include "play/sound.h"
#include "screens/screens.h"

#include <iterator>

ScreenState updateFrame() {
    // Copied first because a handler may assign screenState: when updateIntro sets Menu, this call
    // still returns Intro, and updateMenu first runs in the next frame.
    const ScreenState running = screenState;
    switch (running) {
    case Intro:
        updateIntro();
        break;
    case Menu:
        updateMenu();
        break;
    case Play:
        updatePlay();
        break;
    case Pause:
        updatePause();
        break;
    }
    return running;
}

void startFresh(uint32_t seed) {
    screenState = Intro;
    quitRequested = 0;
    level = 1;
    lives = 3;
    score = 0;
    highScores.assign(std::begin(defaultHighScores), std::end(defaultHighScores));
    highlightedScore = -1;
    gamesStarted = 0;
    gamesEnded = 0;
    rockKind = Big;
    rockSize = 32;
    hero = {0, 0, 0, 0};
    exitDoor = {0, 0};
    fallingRocks.clear();
    landedRocks.clear();
    explosions.clear();
    shownExplosions.clear();
    playInput = {0, 0, 0};
    facingRight = 0;
    playStartArmed = 0;
    volume = 120;
    menuStarted = 0;
    menuChoice = 0;
    menuBigRockX = 0;
    menuBigRockY = 0;
    menuRocks.clear();
    pauseStartArmed = 0;
    seedRandom(seed);
}

FinalState finalStateAt(int64_t frames) {
    // Level, lives, score, volume and the high scores are returned as plain values beside the
    // checksum, not mixed into it.
    uint64_t checksum = stateChecksum({hero, exitDoor, fallingRocks, landedRocks, menuBigRockX,
                                       menuBigRockY, menuRocks, explosions, nextRandomDraw()});
    return {frames, screenState, level, lives, score, volume, highScores, checksum};
}
