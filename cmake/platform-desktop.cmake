# A Linux desktop's game (the play, test and package builds, and a handheld's): the window,
# the keyboard and pads, POSIX files and signals, the game folder game/ and the system's
# install. Each platform's file sets these; CMakeLists.txt reads them:
#   PLATFORM_LIBRARIES   how SDL, SDL_mixer and SDL_ttf are found (PkgConfig::SDL)
#   PLATFORM_DEVICES     the platform's own files of the devices (controls, display)
#   PLATFORM_GAME        the rest of the game's platform files: the system, its main loop
#   PLATFORM_VERIFY      the system's files the checker needs; empty builds no checker
#   PLATFORM_HANDOVER    the hand-over to a menu program, or none
#   PLATFORM_MAIN        files only the game's program has, beside its entry point
#   PLATFORM_OTHERS      files the build adds elsewhere (named for the check of unlisted files)
#   PLATFORM_GAME_NAME   the game program's file name
#   PLATFORM_GAME_LINK   link options of the game's program alone
#   PLATFORM_GAME_DIR    the runnable game folder, the program beside data/
#   PLATFORM_TESTS       the folders of the tests built with SKYSCREE_TESTS (the media tool's
#                        among them)
#   PLATFORM_PACKAGING   the file that makes what is shipped from the game folder
set(PLATFORM_LIBRARIES ${CMAKE_SOURCE_DIR}/cmake/sdl-pkgconfig.cmake)
set(PLATFORM_DEVICES src/platform/desktop/controls.cpp src/platform/desktop/pad.cpp
  src/platform/desktop/display.cpp)
set(PLATFORM_GAME src/platform/posix/os.cpp src/platform/posix/signals.cpp
  src/platform/mainloop.cpp src/platform/disksync.cpp)
set(PLATFORM_VERIFY src/platform/posix/os.cpp src/platform/disksync.cpp)
set(PLATFORM_HANDOVER src/platform/desktop/handover.cpp)
set(PLATFORM_MAIN "")
set(PLATFORM_OTHERS "")
set(PLATFORM_GAME_NAME skyscree)
set(PLATFORM_GAME_LINK "")
set(PLATFORM_GAME_DIR ${CMAKE_BINARY_DIR}/game)
set(PLATFORM_TESTS tools tests tests/stress tests/media-faults tests/memcheck)
set(PLATFORM_PACKAGING ${CMAKE_SOURCE_DIR}/desktop/install.cmake)
