#include "play/play.h"
#include "core/highscores.h"
#include "core/state.h"
#include "platform/controls.h"
#include "play/field.h"
#include "play/rules.h"
#include "play/sound.h"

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
}

// A falling rock that overlaps the hero, right after the rocks moved, costs a life.
void testHit() {
    if (!fallingRockAtHero()) return;
    respawnHero();
    lives -= 1;
    if (lives == 0) {
        recordHighScore();
        screenState = Menu;
        gamesEnded++;
        lastGameEnd = {frameNumber, score, level};
    }
    playEffect(Effect::Shout);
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
    if (step == Footstep::Tic) playEffect(Effect::Tic);
    if (step == Footstep::Tac) playEffect(Effect::Tac);
}

// Left then right: with both held the hero steps both ways and ends facing right.
void walk() {
    if (playInput.left && hero.x > 0) playFootstep(stepLeft());
    if (playInput.right && hero.x < rightEdgeX) playFootstep(stepRight());
    standStill();
}

void jump() {
    if (startJump()) playEffect(Effect::Jump);
}

void testExit() {
    if (heroAtExit()) startLevel();
}

// The hit test comes after the rocks move and before the hero does; the door test after
// the hero moved.
void playOneFrame() {
    updateRocks();
    testHit();
    readPad();
    stepVolume();
    walk();
    jump();
    moveVertically();
    testExit();
}

} // namespace

// The field is drawn after this, paused or not, and its explosions move on with it.
void updatePlay() {
    drainEvents();
    if (pausePressed())
        pause();
    else
        playOneFrame();
    ageExplosions();
}
