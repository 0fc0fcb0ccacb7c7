#include "media/sounds.h"
#include "platform/controls.h"
#include "play/play.h"
#include "play/rules.h"
#include "screens/screens.h"
#include "shell/state.h"

int32_t playStartArmed = 0;

namespace {

// START pauses once per press: it must have been seen up during play first, so a START
// still held on return from the pause screen does not pause again.
bool pausePressed() {
    if (!buttonHeld(ButtonStart)) {
        playStartArmed = 1;
        return false;
    }
    return playStartArmed == 1;
}

void pause() {
    screenState = Pause;
    playStartArmed = 0;
    drawPlayfield();
}

// A falling rock that overlaps the hero, right after the rocks moved, costs a life.
void testHit() {
    if (!fallingRockAtHero()) return;
    respawnHero();
    lives -= 1;
    if (lives == 0) {
        recordHighScore();
        screenState = Menu;
    }
    playSound(shoutSound);
}

void readPad() {
    playInput.left = buttonHeld(ButtonLeft);
    playInput.right = buttonHeld(ButtonRight);
    playInput.jump = 0;
    for (int button = ButtonActionFirst; button <= ButtonActionLast; button++)
        if (buttonHeld(button)) playInput.jump = 1;
}

// Held volume buttons sweep the volume by one step per frame.
void stepVolume() {
    if (buttonHeld(ButtonVolumeUp)) raiseVolume();
    if (buttonHeld(ButtonVolumeDown)) lowerVolume();
}

void playFootstep(Footstep step) {
    if (step == Footstep::Tic) playSound(ticSound);
    if (step == Footstep::Tac) playSound(tacSound);
}

// Left then right: with both held the hero steps both ways and ends facing right.
void walk() {
    if (playInput.left && hero.x > 0) playFootstep(stepLeft());
    if (playInput.right && hero.x < 304) playFootstep(stepRight());
    standStill();
}

void jump() {
    if (startJump()) playSound(jumpSound);
}

void testExit() {
    if (heroAtExit()) startLevel();
}

} // namespace

// The hit test comes after the rocks move and before the hero does; the door test after
// the hero moved and before drawing.
void runPlay() {
    drainEvents();
    if (pausePressed()) {
        pause();
        return;
    }
    updateRocks();
    testHit();
    readPad();
    stepVolume();
    walk();
    jump();
    moveVertically();
    testExit();
    drawPlayfield();
}
