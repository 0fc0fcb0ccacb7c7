#include "core/frame.h"

#include "play/play.h"
#include "screens/screens.h"

namespace {

#define SKYSCREE_SCREEN_UPDATE(state, name, update, picture, play) update,
// Each screen's update, by its number.
constexpr void (*updates[])() = {SKYSCREE_SCREENS(SKYSCREE_SCREEN_UPDATE)};
#undef SKYSCREE_SCREEN_UPDATE

} // namespace

ScreenState updateFrame() {
    frameNumber++;
    const ScreenState running = screenState;
    updates[running]();
    // The menu goes on with its decorative rocks after PLAY: a game's play begins from the
    // state the whole frame left.
    if (lastGameStart.frame == frameNumber) lastGameStart.checksum = currentChecksum();
    return running;
}
