# 64-bit Windows (the fields are platform-desktop.cmake's), cross-built with MinGW-w64
# (cmake/mingw-w64.cmake): a desktop's window, keyboard and pads, Windows' files and console
# events, the start that finds the game's own folder, an exe with no console, its icon and
# version, in the folder skyscree/ beside SDL2.dll; a zip of it and an installer.
set(PLATFORM_LIBRARIES ${CMAKE_SOURCE_DIR}/cmake/sdl-pkgconfig.cmake)
set(PLATFORM_DEVICES src/platform/desktop/controls.cpp src/platform/desktop/pad.cpp
  src/platform/desktop/display.cpp)
set(PLATFORM_GAME src/platform/windows/os.cpp src/platform/windows/start.cpp
  src/platform/windows/signals.cpp src/platform/mainloop.cpp src/platform/disksync.cpp)
set(PLATFORM_VERIFY src/platform/windows/os.cpp src/platform/windows/start.cpp
  src/platform/disksync.cpp)
set(PLATFORM_HANDOVER src/platform/desktop/handover.cpp)
set(PLATFORM_MAIN ${CMAKE_BINARY_DIR}/windows/skyscree.rc)
set(PLATFORM_OTHERS "")
set(PLATFORM_GAME_NAME skyscree)
set(PLATFORM_GAME_LINK -mwindows)
set(PLATFORM_GAME_DIR ${CMAKE_BINARY_DIR}/skyscree)
set(PLATFORM_TESTS tests/windows)
set(PLATFORM_PACKAGING ${CMAKE_SOURCE_DIR}/windows/package.cmake)
