# Cross-compiles for a Linux handheld (SKYSCREE_HANDHELD_ARCH: aarch64 or armhf) with clang,
# against the Debian 11 sysroot and the port's own libraries in SKYSCREE_HANDHELD_ROOT
# (sysroot/ and prefix/ from scripts/libs.sh sysroot and handheld). clang takes the
# C and C++ runtimes the sysroot holds (glibc 2.31, GCC 10's libstdc++), and libstdc++ and
# libgcc are linked in, so the game needs no newer C library than the sysroot's. Programs
# built with it run here under qemu (on a Cortex-A53, or a Cortex-A7 for armhf), with the
# port's libraries first on the library path.
#
#   cmake -S . -B build-x -DCMAKE_TOOLCHAIN_FILE=handheld/toolchain.cmake \
#         -DSKYSCREE_HANDHELD_ARCH=aarch64 -DSKYSCREE_HANDHELD_ROOT=build-handheld/aarch64
set(CMAKE_SYSTEM_NAME Linux)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SKYSCREE_HANDHELD_ARCH SKYSCREE_HANDHELD_ROOT)
if(SKYSCREE_HANDHELD_ARCH STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(triplet aarch64-linux-gnu)
  set(arch_flags "")
  set(qemu qemu-aarch64;-cpu;cortex-a53)
elseif(SKYSCREE_HANDHELD_ARCH STREQUAL "armhf")
  set(CMAKE_SYSTEM_PROCESSOR arm)
  set(triplet arm-linux-gnueabihf)
  # Debian's armhf: ARMv7-A with VFPv3-D16, hard float.
  set(arch_flags "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard")
  set(qemu qemu-arm;-cpu;cortex-a7)
else()
  message(FATAL_ERROR "SKYSCREE_HANDHELD_ARCH must be aarch64 or armhf")
endif()
get_filename_component(root ${SKYSCREE_HANDHELD_ROOT} ABSOLUTE)
set(sysroot ${root}/sysroot)
if(NOT EXISTS ${sysroot}/.complete OR NOT EXISTS ${root}/prefix/.complete)
  message(FATAL_ERROR "no complete sysroot and libraries in ${root}: run make handheld")
endif()

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${triplet})
set(CMAKE_CXX_COMPILER_TARGET ${triplet})
set(CMAKE_SYSROOT ${sysroot})
set(CMAKE_C_FLAGS_INIT "${arch_flags}")
set(CMAKE_CXX_FLAGS_INIT "${arch_flags}")
set(link_flags "-fuse-ld=lld -static-libstdc++ -static-libgcc")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${link_flags})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${link_flags})

# Headers and libraries from the port's own libraries and the sysroot, programs from here.
set(CMAKE_FIND_ROOT_PATH ${root}/prefix ${sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# SDL, SDL_mixer and SDL_ttf are the port's, never the sysroot's.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR} ${root}/prefix/lib/pkgconfig)

set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu};-L;${sysroot};-E;LD_LIBRARY_PATH=${root}/prefix/lib)
