#include "core/state.h"
#include "platform/controls.h"
#include "play/field.h"
#include "play/play.h"
#include "screens/screens.h"

#include <cstddef>

namespace {

constexpr size_t extraRockCount = 3; // decorative rocks besides the first one

// Places the first decorative rock; the draws come y first, then x.
void setUpMenu() {
    menuBigRockY = randomDraw() % menuRockSpread;
    menuBigRockX = randomColumn();
    menuRocks.clear();
    menuStarted = 1;
}

// Noted as a game's start; the frame's update adds the state the frame leaves.
void startGame() {
    lives = startValues.lives;
    level = startValues.level - 1; // startLevel raises it to the first level
    score = startValues.score;
    startLevel();
    screenState = Play;
    gamesStarted++;
    lastGameStart = {frameNumber, 0};
}

// Acts on every button press in the queue; a choice taken does not stop the draining.
void readMenuButtons() {
    for (int button; (button = nextButtonDown()) >= 0;) {
        if (button == ButtonUp || button == ButtonDown) {
            menuChoice = menuChoice == 0 ? 1 : 0;
        } else if (isActionButton(button)) {
            if (menuChoice == 0)
                startGame();
            else
                quitRequested = 1;
        }
    }
}

// Moves a decorative rock down 1 px; once wholly past the bottom it starts again just
// above the top in a new column.
void fallOnePixel(int32_t &x, int32_t &y) {
    y += 1;
    if (y > screenHeight) {
        x = randomColumn();
        y = rockStartY;
    }
}

// Adds one more decorative rock per call until there are three; the draws come x first.
void addMenuRock() {
    if (menuRocks.size() >= extraRockCount) return;
    Rock rock;
    rock.x = randomColumn();
    rock.y = randomDraw() % menuRockSpread;
    rock.falling = 1;
    menuRocks.push_back(rock);
}

} // namespace

void updateMenu() {
    if (!menuStarted) setUpMenu();
    readMenuButtons();
    fallOnePixel(menuBigRockX, menuBigRockY);
    addMenuRock();
    for (Rock &rock : menuRocks) fallOnePixel(rock.x, rock.y);
}
