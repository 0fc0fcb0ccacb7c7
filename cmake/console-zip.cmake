# The console's folder as a zip, ready to unpack onto the SD card.
set(CONSOLE_ZIP ${CMAKE_BINARY_DIR}/skyscree.zip)
set(zipped skyscree/skyscree.gpe skyscree/data/arial.ttf skyscree/data/arial-LICENSE)
foreach(file ${MEDIA_FILES})
  get_filename_component(name ${file} NAME)
  list(APPEND zipped skyscree/data/${name})
endforeach()
add_custom_command(OUTPUT ${CONSOLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CONSOLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${CONSOLE_ZIP} --format=zip ${zipped}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS skyscree ${GAME_DIR}/data.stamp
  COMMENT "Packing the console's folder")
add_custom_target(console_zip ALL DEPENDS ${CONSOLE_ZIP})
