# The browser build's site, in site/ of the build folder: the page, the game as skyscree.js
# and skyscree.wasm, its media packed into skyscree.data, the font's licence and the icon.
# Built for size: the page loads every byte of it before the first frame. A second site,
# site-next/, is the same game built again under another build id (other wasm, other data):
# the browser checks serve it after site/ to see a page go from one build to the next.
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
# The page with its Content-Security-Policy (index.html's @SITE_CSP@).
include(${CMAKE_SOURCE_DIR}/cmake/csp.cmake)
set(SITE_CSP "${SKYSCREE_CSP}")
configure_file(${CMAKE_SOURCE_DIR}/web/page/index.html ${CMAKE_BINARY_DIR}/page/index.html @ONLY)
set(PAGE_FILES ${CMAKE_BINARY_DIR}/page/index.html)
# The page's script and its modules: the game's state, the help line, the sound, the
# elements, the game-over moment, the touch controls, pads, full screen, watching a dropped
# recording, the world board (its line, its words, time off play, the pad on the page's
# buttons, the page's events, what the checks read, sending, the panel, the device's store);
# the styles and the app's manifest.
foreach(name page.js state.js help.js sound.js elements.js moment.js touch.js pads.js screen.js watch.js
    board.js board-words.js offplay.js padpage.js events.js checks.js send.js panel.js store.js controls.css board.css manifest.webmanifest)
  list(APPEND PAGE_FILES ${CMAKE_SOURCE_DIR}/web/page/${name})
endforeach()
set(APP_ICONS ${CMAKE_SOURCE_DIR}/data/skyscree-192.png ${CMAKE_SOURCE_DIR}/data/skyscree-512.png)

# Names starting with $ go through a file: the build tools would take them for variables.
set(WEB_LIBRARY_FUNCS ${CMAKE_BINARY_DIR}/library-funcs.json)
file(WRITE ${WEB_LIBRARY_FUNCS} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

# Makes TARGET, the game, into a site in DIR under the build id BUILD_ID.
function(add_web_site target dir build_id)
  # The browser's own files of the platform layer (WEB_SOURCES, listed in CMakeLists.txt).
  list(TRANSFORM WEB_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE web_sources)
  target_sources(${target} PRIVATE ${web_sources})
  target_compile_definitions(${target} PRIVATE SKYSCREE_BUILD_ID="${build_id}")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir} OUTPUT_NAME skyscree
    SUFFIX .js)

  # The media as the game opens them, data/ in the working directory: the pictures, the
  # sounds and the font, and the build id.
  set(data_dir ${CMAKE_BINARY_DIR}/${target}-data)
  add_game_data(${target}_data ${data_dir}
    COMMAND ${CMAKE_COMMAND} -E echo_append ${build_id} > ${data_dir}/data/build-id)
  add_dependencies(${target} ${target}_data)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${data_dir}/data.stamp)
  target_link_options(${target} PRIVATE
    -Oz -sENVIRONMENT=web -sMALLOC=emmalloc -sALLOW_MEMORY_GROWTH=1
    # A game that ends leaves the runtime as a returning main does, telling the page its
    # status through onExit.
    -sEXIT_RUNTIME=1
    # No eval or new Function: the page's security policy allows neither.
    -sDYNAMIC_EXECUTION=0
    # JavaScript helpers SDL2 calls: the first starts the browser's audio at the first key or click.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_LIBRARY_FUNCS}
    "-sEXPORTED_FUNCTIONS=['_main']"
    --preload-file ${data_dir}/data@/data)

  set(site_stamp ${CMAKE_BINARY_DIR}/${target}-site.stamp)
  add_custom_command(OUTPUT ${site_stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${PAGE_FILES} ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/skyscree-48.png ${dir}/favicon.png
    COMMAND ${CMAKE_COMMAND} -E copy ${FONT_LICENCE} ${dir}/arial-LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${APP_ICONS} ${dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${site_stamp}
    DEPENDS ${PAGE_FILES} ${CMAKE_SOURCE_DIR}/data/skyscree-48.png ${FONT_LICENCE} ${APP_ICONS}
    COMMENT "Putting the page beside the game (${build_id})")
  add_custom_target(${target}_site ALL DEPENDS ${site_stamp} ${target})
  add_dependencies(${target}_site page_constants)

  # The page told the sizes and sums of the game's files, and the service worker that keeps
  # the site for offline play, both versioned by the site's files.
  add_custom_command(OUTPUT ${dir}/sw.js
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/stamp-site.py ${dir}
      ${CMAKE_SOURCE_DIR}/web/page/sw.js
    DEPENDS ${site_stamp} ${target} ${CMAKE_SOURCE_DIR}/web/page/sw.js
      ${CMAKE_SOURCE_DIR}/web/stamp-site.py
    COMMENT "Versioning the site (${build_id})")
  add_custom_target(${target}_worker ALL DEPENDS ${dir}/sw.js)
  add_dependencies(${target}_worker ${target}_site)
endfunction()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# What the page shares with the game (the largest recording, the session's path, the
# replay's verdict words), written from the game's headers into the page's
# game-constants.js.
set(PAGE_CONSTANTS ${CMAKE_BINARY_DIR}/page/game-constants.js)
add_custom_command(OUTPUT ${PAGE_CONSTANTS}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/page-constants.py ${CMAKE_SOURCE_DIR}
    ${PAGE_CONSTANTS}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/page-constants.py ${CMAKE_SOURCE_DIR}/src/shell/recordtext.h
    ${CMAKE_SOURCE_DIR}/src/platform/web/gameover.h ${CMAKE_SOURCE_DIR}/src/shell/session.h
  COMMENT "Writing what the page shares with the game")
add_custom_target(page_constants DEPENDS ${PAGE_CONSTANTS})
list(APPEND PAGE_FILES ${PAGE_CONSTANTS})
add_web_site(skyscree ${SITE_DIR} release)
add_executable(skyscree_next ${CMAKE_SOURCE_DIR}/src/shell/main.cpp)
target_link_libraries(skyscree_next PRIVATE skyscree_game skyscree_handover)
add_web_site(skyscree_next ${CMAKE_BINARY_DIR}/site-next next-build)
