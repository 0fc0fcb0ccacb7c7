# The console's folder as a zip, ready to unpack onto the SD card, the same bytes every time.
# It goes out as it is, so it carries the licences of what it ships, the game's and the
# font's, in licenses/, and no other copy of the font's in data/.
set(CONSOLE_ZIP ${CMAKE_BINARY_DIR}/skyscree.zip)
add_custom_command(OUTPUT ${GAME_DIR}/licenses.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${GAME_DIR}/licenses
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DIR}/licenses
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE
    ${GAME_DIR}/licenses/LICENSE.skyscree.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${FONT_LICENCE} ${GAME_DIR}/licenses/LICENSE.LiberationSans.txt
  COMMAND ${CMAKE_COMMAND} -E touch ${GAME_DIR}/licenses.stamp
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${FONT_LICENCE}
  COMMENT "Gathering the console's licences")
set(zipped skyscree/skyscree.gpe skyscree/data/arial.ttf skyscree/licenses)
foreach(file ${MEDIA_FILES})
  get_filename_component(name ${file} NAME)
  list(APPEND zipped skyscree/data/${name})
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${CONSOLE_ZIP}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/zip-folder.py ${CONSOLE_ZIP}
    ${CMAKE_BINARY_DIR} ${zipped}
  DEPENDS skyscree ${GAME_DIR}/data.stamp ${GAME_DIR}/licenses.stamp
    ${CMAKE_SOURCE_DIR}/scripts/zip-folder.py
  COMMENT "Packing the console's folder")
add_custom_target(console_zip ALL DEPENDS ${CONSOLE_ZIP})
