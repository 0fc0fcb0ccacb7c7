# The browser build's site, in site/ of the build folder: the page, the game as skyscree.js
# and skyscree.wasm, its media packed into skyscree.data, the font's licence and the icon.
# Built for size: the page loads every byte of it before the first frame.
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
target_sources(skyscree PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/web/mainloop.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/web/rand.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/web/pageinput.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/web/gameover.cpp)
set_target_properties(skyscree PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR} SUFFIX .js)

# The media as the game opens them, data/ in the working directory: the pictures, the
# sounds and the font.
set(WEB_DATA_DIR ${CMAKE_BINARY_DIR}/web-data)
set(WEB_DATA_STAMP ${WEB_DATA_DIR}/.stamp)
add_custom_command(OUTPUT ${WEB_DATA_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WEB_DATA_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_DATA_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E copy ${MEDIA_FILES} ${WEB_DATA_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E copy ${FONT_FILE} ${WEB_DATA_DIR}/data/arial.ttf
  COMMAND ${CMAKE_COMMAND} -E touch ${WEB_DATA_STAMP}
  DEPENDS ${MEDIA_FILES} ${FONT_FILE}
  COMMENT "Gathering the media for the browser")
add_custom_target(web_data DEPENDS ${WEB_DATA_STAMP})
add_dependencies(skyscree web_data)
set_property(TARGET skyscree APPEND PROPERTY LINK_DEPENDS ${WEB_DATA_STAMP})

# Names starting with $ go through a file: the build tools would take them for variables.
set(WEB_LIBRARY_FUNCS ${CMAKE_BINARY_DIR}/library-funcs.json)
file(WRITE ${WEB_LIBRARY_FUNCS} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(skyscree PRIVATE
  -Oz -sENVIRONMENT=web -sMALLOC=emmalloc -sALLOW_MEMORY_GROWTH=1
  # A game that ends leaves the runtime as a returning main does, telling the page its
  # status through onExit.
  -sEXIT_RUNTIME=1
  # No eval or new Function: the page's security policy allows neither.
  -sDYNAMIC_EXECUTION=0
  # JavaScript helpers SDL2 calls: the first starts the browser's audio at the first key or click.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_LIBRARY_FUNCS}
  # rand and srand let the browser test check the random sequence in the game itself.
  "-sEXPORTED_FUNCTIONS=['_main','_rand','_srand']"
  --preload-file ${WEB_DATA_DIR}/data@/data)

# The page with its Content-Security-Policy, web/csp.txt, one line that the score server
# and the web server's configuration send as well.
file(READ ${CMAKE_SOURCE_DIR}/web/csp.txt SITE_CSP)
if(NOT SITE_CSP MATCHES "^[^\"\r\n]*[^\" \t\r\n]\n?$")
  message(FATAL_ERROR "web/csp.txt must hold the policy on one line, without trailing spaces")
endif()
string(STRIP "${SITE_CSP}" SITE_CSP)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/csp.txt)
configure_file(${CMAKE_SOURCE_DIR}/web/page/index.html ${CMAKE_BINARY_DIR}/page/index.html @ONLY)
set(PAGE_FILES ${CMAKE_BINARY_DIR}/page/index.html)
# The page's script, the touch controls, pads, full screen, watching a dropped recording,
# the world board, the app's manifest.
foreach(name page.js controls.css touch.js pads.js screen.js watch.js board.js board.css
    manifest.webmanifest)
  list(APPEND PAGE_FILES ${CMAKE_SOURCE_DIR}/web/page/${name})
endforeach()
set(APP_ICONS ${CMAKE_SOURCE_DIR}/data/skyscree-192.png ${CMAKE_SOURCE_DIR}/data/skyscree-512.png)
set(SITE_STAMP ${CMAKE_BINARY_DIR}/site.stamp)
add_custom_command(OUTPUT ${SITE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${PAGE_FILES} ${SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/skyscree-48.png ${SITE_DIR}/favicon.png
  COMMAND ${CMAKE_COMMAND} -E copy ${FONT_LICENCE} ${SITE_DIR}/arial-LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${APP_ICONS} ${SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${SITE_STAMP}
  DEPENDS ${PAGE_FILES} ${CMAKE_SOURCE_DIR}/data/skyscree-48.png ${FONT_LICENCE} ${APP_ICONS}
  COMMENT "Putting the page beside the game")
add_custom_target(site ALL DEPENDS ${SITE_STAMP} skyscree)

# The service worker that keeps the site for offline play, versioned by the site's files.
set(SITE_WORKER ${SITE_DIR}/sw.js)
add_custom_command(OUTPUT ${SITE_WORKER}
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${SITE_DIR} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/page/sw.js
    -P ${CMAKE_SOURCE_DIR}/cmake/web-worker.cmake
  DEPENDS ${SITE_STAMP} skyscree ${CMAKE_SOURCE_DIR}/web/page/sw.js
    ${CMAKE_SOURCE_DIR}/cmake/web-worker.cmake
  COMMENT "Versioning the site's service worker")
add_custom_target(site_worker ALL DEPENDS ${SITE_WORKER})
add_dependencies(site_worker site)
