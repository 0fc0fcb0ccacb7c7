# Cross-compiles for 64-bit Windows with Debian's MinGW-w64, against the libraries that
# scripts/libs.sh windows builds into SKYSCREE_WINDOWS_LIBS. The -posix compilers: the
# default ones' win32 threads have no std::mutex. Every program links the C and C++
# runtimes in (-static), so that it needs no DLL but SDL2.dll, is stripped (-s), and carries
# no time stamp and no build paths. Programs built with it run here under Wine, in the build's own prefix
# (wine/ in the build folder, never ~/.wine), which ctest uses for the tests.
#
#   cmake -S . -B build-x -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         [-DSKYSCREE_WINDOWS_LIBS=/path/to/prefix]     (default: build-windows/libs/prefix)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(SKYSCREE_PLATFORM windows CACHE STRING "The platform")

if(NOT SKYSCREE_WINDOWS_LIBS)
  set(SKYSCREE_WINDOWS_LIBS ${CMAKE_CURRENT_LIST_DIR}/../build-windows/libs/prefix)
endif()
get_filename_component(SKYSCREE_WINDOWS_LIBS ${SKYSCREE_WINDOWS_LIBS} ABSOLUTE)
set(SKYSCREE_WINDOWS_LIBS ${SKYSCREE_WINDOWS_LIBS} CACHE PATH "The Windows libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SKYSCREE_WINDOWS_LIBS)
# The stamp is written last: without it the libraries are half-built.
if(NOT EXISTS ${SKYSCREE_WINDOWS_LIBS}/.complete)
  message(FATAL_ERROR "no complete Windows libraries in ${SKYSCREE_WINDOWS_LIBS}: run make windows")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${SKYSCREE_WINDOWS_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${SKYSCREE_WINDOWS_LIBS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${source_dir}/=")
# GCC 12 warns of overlaps in std::string it cannot have at -O2 (GCC bug 105329).
set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=${source_dir}/= -Wno-restrict")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s -Wl,--no-insert-timestamp")

# The tests' programs run under Wine; tests/windows/wine.sh gives them the build's prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${source_dir}/tests/windows/wine.sh)
