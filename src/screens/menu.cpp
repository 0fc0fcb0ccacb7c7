#include "platform/controls.h"
#include "play/play.h"
#include "screens/screens.h"
#include "shell/state.h"

int32_t menuStarted = 0;
int32_t menuChoice = 0;
int32_t menuBigRockX = 0;
int32_t menuBigRockY = 0;
std::vector<Rock> menuRocks;

namespace {

constexpr size_t extraRockCount = 3; // decorative rocks besides the first one

// A random column for a decorative rock: 0 to 304 px, a multiple of 16.
int32_t randomColumn() {
    return (randomDraw() % 20) * 16;
}

// Places the first decorative rock; the draws come y first, then x.
void setUpMenu() {
    menuBigRockY = randomDraw() % 200;
    menuBigRockX = randomColumn();
    menuRocks.clear();
    menuStarted = 1;
}

void startGame() {
    lives = 3;
    level = 0; // startLevel raises it to 1
    score = 0;
    startLevel();
    screenState = Play;
    gamesStarted++;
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
    if (y > 240) {
        x = randomColumn();
        y = -16;
    }
}

// Adds one more decorative rock per call until there are three; the draws come x first.
void addMenuRock() {
    if (menuRocks.size() >= extraRockCount) return;
    Rock rock;
    rock.x = randomColumn();
    rock.y = randomDraw() % 200;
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
