# The browser version (the fields are platform-desktop.cmake's): a desktop's keyboard, the
# browser's own main loop, display and files in memory (WEB_SOURCES, which web-site.cmake
# adds to each site's game), POSIX calls as emscripten gives them, and no checker.
set(PLATFORM_LIBRARIES ${CMAKE_SOURCE_DIR}/cmake/web-libraries.cmake)
set(PLATFORM_DEVICES src/platform/desktop/controls.cpp)
set(PLATFORM_GAME src/platform/posix/os.cpp src/platform/posix/signals.cpp)
set(PLATFORM_VERIFY "")
set(PLATFORM_HANDOVER src/platform/desktop/handover.cpp)
set(PLATFORM_MAIN "")
set(WEB_SOURCES src/platform/web/mainloop.cpp src/platform/web/controls.cpp
  src/platform/web/display.cpp src/platform/web/disksync.cpp src/platform/web/gameover.cpp
  src/platform/web/recordingcheck.cpp src/platform/web/testhooks.cpp)
set(PLATFORM_OTHERS ${WEB_SOURCES})
set(PLATFORM_GAME_NAME skyscree)
set(PLATFORM_GAME_LINK "")
# Each site gathers its own media (web-site.cmake): no game folder.
set(PLATFORM_GAME_DIR "")
set(PLATFORM_TESTS "")
set(PLATFORM_PACKAGING ${CMAKE_SOURCE_DIR}/cmake/web-site.cmake)
