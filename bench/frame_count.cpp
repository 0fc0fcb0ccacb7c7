// Runs frames of one scene for callgrind to count their instructions:
//
//   valgrind --tool=callgrind --collect-atstart=no frame_count SCENE FRAMES
//
// from the game folder. Only the frames themselves are collected (runFrame() and
// showFrame(), or the clear and the flip for "bare"); start-up, the scene's set-up and
// the copy-back of the play state before each frame are not.
#include "scenes.h"

#include "play/play.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>
#include <valgrind/callgrind.h>

namespace {

constexpr int warmUpFrames = 30; // fills the kept texts and pictures and the mixer's buffers first

void describe(Scene scene, const char *when) {
    std::fprintf(stderr,
                 "%s %s: screen %d, level %d, rock size %d, %zu landed, %zu falling, %zu "
                 "explosions, hero at (%d, %d)\n",
                 sceneName(scene), when, int(screenState), int(level), int(rockSize),
                 landedRocks.size(), fallingRocks.size(), explosions.size(), int(hero.x),
                 int(hero.y));
}

} // namespace

int main(int argc, char **argv) {
    Scene scene;
    if (argc != 3 || !sceneNamed(argv[1], scene) || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr,
                     "usage: %s bare|title|menu|play-typical|play-worst|pause-worst "
                     "FRAMES\n",
                     argv[0]);
        return 2;
    }
    const int frames = std::atoi(argv[2]);
    if (!startHeadless()) return 1;
    setUpScene(scene);
    describe(scene, "set up");
    const bool restores = sceneAdvances(scene);
    const PlayState saved = takePlayState();
    for (int i = 0; i < warmUpFrames + frames; i++) {
        if (restores) restorePlayState(saved);
        const bool counted = i >= warmUpFrames;
        if (counted) CALLGRIND_TOGGLE_COLLECT;
        runSceneFrame(scene);
        if (counted) CALLGRIND_TOGGLE_COLLECT;
    }
    describe(scene, "after the last frame");
    shutDown();
    return 0;
}
