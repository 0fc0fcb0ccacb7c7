# What Windows ships (cmake/platform-windows.cmake): the game folder skyscree/ with
# skyscree.exe, skyscree-verify.exe, SDL2.dll, data/ and licenses/, the licences of
# everything in it, then skyscree-VERSION-win64.zip of that folder and
# skyscree-VERSION-setup.exe, an installer for all users (NSIS, from Debian's nsis).
set(WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(WINDOWS_LIBS ${SKYSCREE_WINDOWS_LIBS})

# The icon, from the pictures tools/makemedia draws: 48 and 256 as drawn, 32 the drawing at
# one pixel a pixel, 16 that halved.
find_program(CONVERT convert REQUIRED)
set(ICON_FILE ${WINDOWS_DIR}/skyscree.ico)
add_custom_command(OUTPUT ${ICON_FILE}
  COMMAND ${CONVERT} ${CMAKE_SOURCE_DIR}/data/skyscree-64.png -sample 32x32 -strip
    -define png:exclude-chunks=date,time ${WINDOWS_DIR}/icon-32.png
  COMMAND ${CONVERT} ${WINDOWS_DIR}/icon-32.png -filter box -resize 16x16 -strip
    -define png:exclude-chunks=date,time ${WINDOWS_DIR}/icon-16.png
  COMMAND python3 ${CMAKE_SOURCE_DIR}/windows/icon.py ${ICON_FILE} ${WINDOWS_DIR}/icon-16.png
    ${WINDOWS_DIR}/icon-32.png ${CMAKE_SOURCE_DIR}/data/skyscree-48.png
    ${CMAKE_SOURCE_DIR}/data/skyscree-256.png
  DEPENDS ${CMAKE_SOURCE_DIR}/data/skyscree-64.png ${CMAKE_SOURCE_DIR}/data/skyscree-48.png
    ${CMAKE_SOURCE_DIR}/data/skyscree-256.png ${CMAKE_SOURCE_DIR}/windows/icon.py
  COMMENT "Drawing the exe's icon")
# The game's resources (cmake/platform-windows.cmake names them) and the checker's.
set(MANIFEST_FILE ${CMAKE_SOURCE_DIR}/windows/skyscree.manifest)
foreach(program skyscree skyscree-verify)
  set(PROGRAM ${program})
  set(DESCRIPTION "SKYSCREE")
  if(program STREQUAL "skyscree-verify")
    set(DESCRIPTION "SKYSCREE's recording checker")
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/windows/skyscree.rc.in ${WINDOWS_DIR}/${program}.rc @ONLY)
  set_source_files_properties(${WINDOWS_DIR}/${program}.rc PROPERTIES
    OBJECT_DEPENDS "${ICON_FILE};${MANIFEST_FILE}")
endforeach()
target_sources(skyscree-verify PRIVATE ${WINDOWS_DIR}/skyscree-verify.rc)

# The game folder: SDL2.dll beside the exe, the checker, and the licences.
set(LICENCES ${GAME_DIR}/licenses)
# Each as licenses/LICENSE.NAME.txt, as the other builds name theirs.
set(licence_copies)
set(licence_files)
foreach(name SDL2 sdl12-compat SDL_mixer SDL_ttf FreeType)
  list(APPEND licence_files ${WINDOWS_LIBS}/licenses/${name}.txt)
  list(APPEND licence_copies COMMAND ${CMAKE_COMMAND} -E copy ${WINDOWS_LIBS}/licenses/${name}.txt
    ${LICENCES}/LICENSE.${name}.txt)
endforeach()
add_custom_command(OUTPUT ${GAME_DIR}/licenses.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${LICENCES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LICENCES}
  COMMAND ${CMAKE_COMMAND} -E copy ${WINDOWS_LIBS}/bin/SDL2.dll ${GAME_DIR}
  ${licence_copies}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${LICENCES}/LICENSE.skyscree.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${FONT_LICENCE} ${LICENCES}/LICENSE.LiberationSans.txt
  # The C runtime and winpthreads, and GCC's runtime, linked into each exe and SDL2.dll.
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/mingw-w64-x86-64-dev/copyright
    ${LICENCES}/LICENSE.MinGW-w64.txt
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/gcc-mingw-w64-base/copyright
    ${LICENCES}/LICENSE.GCC-runtime.txt
  COMMAND ${CMAKE_COMMAND} -E touch ${GAME_DIR}/licenses.stamp
  DEPENDS ${WINDOWS_LIBS}/bin/SDL2.dll ${licence_files} ${CMAKE_SOURCE_DIR}/LICENSE
    ${FONT_LICENCE}
  COMMENT "Putting SDL2.dll and the licences in ${GAME_DIR}")
add_custom_target(windows_folder ALL DEPENDS ${GAME_DIR}/licenses.stamp)
set_target_properties(skyscree-verify PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GAME_DIR})

# The zip: the folder skyscree/ as it is, in a fixed order and with fixed times.
set(WINDOWS_NAME skyscree-${PROJECT_VERSION})
set(WINDOWS_ZIP ${CMAKE_BINARY_DIR}/${WINDOWS_NAME}-win64.zip)
add_custom_command(OUTPUT ${WINDOWS_ZIP}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/windows/zip.py ${GAME_DIR} ${WINDOWS_ZIP}
  DEPENDS skyscree skyscree-verify ${GAME_DIR}/data.stamp ${GAME_DIR}/licenses.stamp
    ${CMAKE_SOURCE_DIR}/windows/zip.py
  COMMENT "Packing ${WINDOWS_ZIP}")

# The installer, for all users: the same folder under Program Files, a Start-menu entry
# and an uninstaller.
find_program(MAKENSIS makensis REQUIRED)
set(WINDOWS_SETUP ${CMAKE_BINARY_DIR}/${WINDOWS_NAME}-setup.exe)
configure_file(${CMAKE_SOURCE_DIR}/windows/skyscree.nsi.in ${WINDOWS_DIR}/skyscree.nsi @ONLY)
add_custom_command(OUTPUT ${WINDOWS_SETUP}
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${MAKENSIS} -V2 -NOCD
    -DGAME_DIR=${GAME_DIR} -DOUT_FILE=${WINDOWS_SETUP} -DICON_FILE=${ICON_FILE}
    ${WINDOWS_DIR}/skyscree.nsi
  DEPENDS ${WINDOWS_ZIP} ${WINDOWS_DIR}/skyscree.nsi ${ICON_FILE}
  COMMENT "Building ${WINDOWS_SETUP}")
add_custom_target(windows_package ALL DEPENDS ${WINDOWS_ZIP} ${WINDOWS_SETUP})
