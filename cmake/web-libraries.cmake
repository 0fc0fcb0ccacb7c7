# The browser build's SDL 1.2 (sdl12-compat over SDL2), SDL_mixer 1.2 and SDL_ttf 2.0 with
# FreeType: static libraries built with emcc by scripts/libs.sh web into SKYSCREE_WEB_LIBS.
# They stand behind the same target name that pkg-config gives the desktop build.
set(SKYSCREE_WEB_LIBS ${CMAKE_SOURCE_DIR}/build-web/libs/prefix CACHE PATH
  "Folder of the browser build's libraries (lib/ and include/), made by scripts/libs.sh web")
if(NOT EXISTS ${SKYSCREE_WEB_LIBS}/include/SDL/SDL.h)
  message(FATAL_ERROR "No libraries for the browser in ${SKYSCREE_WEB_LIBS}: run scripts/libs.sh web")
endif()
add_library(PkgConfig::SDL INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL INTERFACE ${SKYSCREE_WEB_LIBS}/include/SDL)
# In the order a static link needs: each library before those it calls.
foreach(library SDL_ttf SDL_mixer SDL SDL2 freetype)
  target_link_libraries(PkgConfig::SDL INTERFACE ${SKYSCREE_WEB_LIBS}/lib/lib${library}.a)
endforeach()
# Not emscripten's own SDL 1.2, written in JavaScript: its headers would come first.
target_compile_options(PkgConfig::SDL INTERFACE -sUSE_SDL=0)
target_link_options(PkgConfig::SDL INTERFACE -sUSE_SDL=0)
