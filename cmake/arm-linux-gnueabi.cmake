# Cross-compiles for 32-bit ARM EABI Linux (Debian armel: ARMv5TE, soft float) with Debian's
# arm-linux-gnueabi-g++, against the sysroot that scripts/libs.sh sysroot builds. Programs
# built with it run on the build machine under qemu-arm, which ctest uses for the tests.
#
#   cmake -S . -B build-x -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake \
#         [-DSKYSCREE_ARM_SYSROOT=/path/to/sysroot]     (default: build-arm/sysroot)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

if(NOT SKYSCREE_ARM_SYSROOT)
  set(SKYSCREE_ARM_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build-arm/sysroot)
endif()
get_filename_component(SKYSCREE_ARM_SYSROOT ${SKYSCREE_ARM_SYSROOT} ABSOLUTE)
set(SKYSCREE_ARM_SYSROOT ${SKYSCREE_ARM_SYSROOT} CACHE PATH "The armel sysroot")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SKYSCREE_ARM_SYSROOT)
# The stamp is written last: without it the sysroot is half-built.
if(NOT EXISTS ${SKYSCREE_ARM_SYSROOT}/.complete)
  message(FATAL_ERROR "no complete ARM sysroot in ${SKYSCREE_ARM_SYSROOT}: run make arm-sysroot")
endif()

# Headers and libraries come from the sysroot, programs from the build machine. The C and
# C++ runtimes are the cross compiler's own, the same versions as the sysroot's.
set(CMAKE_FIND_ROOT_PATH ${SKYSCREE_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${SKYSCREE_ARM_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
  ${SKYSCREE_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${SKYSCREE_ARM_SYSROOT}/usr/share/pkgconfig)

# GCC's notes that an ABI changed in GCC 7.1 concern code built with older compilers: none.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# The libraries' own dependencies (SDL2, PulseAudio's private library and the rest) are
# found at link time in the sysroot's library folders.
set(link_flags "")
foreach(dir lib/arm-linux-gnueabi usr/lib/arm-linux-gnueabi usr/lib/arm-linux-gnueabi/pulseaudio)
  string(APPEND link_flags " -Wl,-rpath-link,${SKYSCREE_ARM_SYSROOT}/${dir}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT ${link_flags})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${link_flags})
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${link_flags})

# The code is built for ARMv5TE, but Debian's armel SDL2 (under sdl12-compat) has ARMv6
# memory barriers, which fault on an ARMv5 core: programs with SDL run on an ARM1136
# (ARMv6), the oldest core that runs them. ARMv5TE code alone runs with SKYSCREE_ARMV5_EMULATOR.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm;-cpu;arm1136;-L;${SKYSCREE_ARM_SYSROOT})
set(SKYSCREE_ARMV5_EMULATOR qemu-arm;-cpu;arm926;-L;${SKYSCREE_ARM_SYSROOT})
