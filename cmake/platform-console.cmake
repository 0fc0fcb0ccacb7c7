# The console's game for ARM (the fields are platform-desktop.cmake's): joystick 0, POSIX
# files and signals, the hand-over to its menu program, skyscree.gpe in the folder
# skyscree/ that its launcher starts, and that folder as a zip for the SD card.
set(PLATFORM_LIBRARIES ${CMAKE_SOURCE_DIR}/cmake/sdl-pkgconfig.cmake)
set(PLATFORM_DEVICES src/platform/console/controls.cpp src/platform/console/display.cpp)
set(PLATFORM_GAME src/platform/posix/os.cpp src/platform/posix/signals.cpp
  src/platform/mainloop.cpp src/platform/disksync.cpp)
set(PLATFORM_VERIFY src/platform/posix/os.cpp src/platform/disksync.cpp)
# Built with add_handover, for the menu folder and program below.
set(PLATFORM_HANDOVER "")
set(PLATFORM_MAIN "")
set(PLATFORM_OTHERS "")
set(PLATFORM_GAME_NAME skyscree.gpe)
set(PLATFORM_GAME_LINK "")
set(PLATFORM_GAME_DIR ${CMAKE_BINARY_DIR}/skyscree)
set(PLATFORM_TESTS tools tests tests/stress tests/media-faults tests/memcheck)
set(PLATFORM_PACKAGING ${CMAKE_SOURCE_DIR}/cmake/console-zip.cmake)
set(SKYSCREE_MENU_DIR "/usr/gp2x" CACHE STRING "Folder of the console's menu program")
set(SKYSCREE_MENU_PROGRAM "/usr/gp2x/gp2xmenu" CACHE STRING "The console's menu program")
