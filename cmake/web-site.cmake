# The browser build's site, in site/ of the build folder: the page, the game as skyscree.js
# and skyscree.wasm, its media packed into skyscree.data, the licences and the icon.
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
# buttons, the page's events, what the checks read, sending, the panel, the device's store),
# the game in play kept for a reload; the styles and the app's manifest.
foreach(name page.js state.js help.js sound.js elements.js moment.js touch.js pads.js screen.js
    watch.js board.js board-words.js offplay.js padpage.js events.js checks.js send.js panel.js
    store.js resume.js controls.css board.css manifest.webmanifest)
  list(APPEND PAGE_FILES ${CMAKE_SOURCE_DIR}/web/page/${name})
endforeach()
set(APP_ICONS ${CMAKE_SOURCE_DIR}/data/skyscree-192.png ${CMAKE_SOURCE_DIR}/data/skyscree-512.png)
# The licences of what the site ships, as licenses/LICENSE.NAME.txt: the game's, the libraries'
# (from scripts/web-libs.sh), the font's, and those of emscripten's runtime and the C and C++
# libraries it compiles in (Debian's record of emscripten's licences, libc++, libc++abi and
# compiler-rt among them, and musl's own).
set(WEB_LICENCES ${CMAKE_SOURCE_DIR}/LICENSE:skyscree ${FONT_LICENCE}:LiberationSans
  /usr/share/doc/emscripten/copyright:emscripten
  ${EMSCRIPTEN_ROOT_PATH}/system/lib/libc/musl/COPYRIGHT:musl)
foreach(name SDL2 sdl12-compat FreeType SDL_mixer SDL_ttf)
  list(APPEND WEB_LICENCES ${SKYSCREE_WEB_LIBS}/licenses/${name}.txt:${name})
endforeach()
set(licence_commands "")
set(licence_files "")
foreach(entry ${WEB_LICENCES})
  string(REGEX MATCH "^(.*):([^:]*)$" _ "${entry}")
  list(APPEND licence_files ${CMAKE_MATCH_1})
  list(APPEND licence_commands COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_MATCH_1}
    @dir@/licenses/LICENSE.${CMAKE_MATCH_2}.txt)
endforeach()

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
  string(REPLACE @dir@ ${dir} commands "${licence_commands}")
  add_custom_command(OUTPUT ${site_stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${PAGE_FILES} ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/skyscree-48.png ${dir}/favicon.png
    COMMAND ${CMAKE_COMMAND} -E copy ${APP_ICONS} ${dir}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}/licenses
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/licenses
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${site_stamp}
    DEPENDS ${PAGE_FILES} ${CMAKE_SOURCE_DIR}/data/skyscree-48.png ${licence_files} ${APP_ICONS}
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
# What the page shares with the game and the server (the largest recording, the session's
# path, the replay's verdict words, the picture's size, the screens, buttons, keys and the
# pad's layout, the refusals of the command line, the boards, the run words and limits, the
# API's paths), written from their sources into the page's game-constants.js; the site's
# stamp sizes the page's canvas and gives its worker the API's root from it.
set(PAGE_CONSTANTS ${CMAKE_BINARY_DIR}/page/game-constants.js)
add_custom_command(OUTPUT ${PAGE_CONSTANTS}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/page-constants.py ${CMAKE_SOURCE_DIR}
    ${PAGE_CONSTANTS}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/page-constants.py ${CMAKE_SOURCE_DIR}/src/core/recordtext.h
    ${CMAKE_SOURCE_DIR}/src/platform/web/gameover.h ${CMAKE_SOURCE_DIR}/src/shell/session.h
    ${CMAKE_SOURCE_DIR}/src/core/screentable.h ${CMAKE_SOURCE_DIR}/src/play/field.h
    ${CMAKE_SOURCE_DIR}/src/core/pacing.h ${CMAKE_SOURCE_DIR}/src/core/input.h
    ${CMAKE_SOURCE_DIR}/src/platform/desktop/controls.cpp ${CMAKE_SOURCE_DIR}/src/shell/options.h
    ${CMAKE_SOURCE_DIR}/server/server_limits.h ${CMAKE_SOURCE_DIR}/server/words.h
    ${CMAKE_SOURCE_DIR}/server/words.cpp ${CMAKE_SOURCE_DIR}/server/routes.h
    ${CMAKE_SOURCE_DIR}/server/routes.cpp
  COMMENT "Writing what the page shares with the game and the server")
add_custom_target(page_constants DEPENDS ${PAGE_CONSTANTS})
list(APPEND PAGE_FILES ${PAGE_CONSTANTS})
add_web_site(skyscree ${SITE_DIR} release)
add_executable(skyscree_next ${CMAKE_SOURCE_DIR}/src/shell/main.cpp)
target_link_libraries(skyscree_next PRIVATE skyscree_game skyscree_handover)
add_web_site(skyscree_next ${CMAKE_BINARY_DIR}/site-next next-build)
