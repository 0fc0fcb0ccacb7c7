# SDL 1.2, SDL_mixer 1.2 and SDL_ttf 2.0 as pkg-config finds them (the build machine's, or a
# sysroot's or prefix's that a toolchain file points PKG_CONFIG_LIBDIR at), and the threads
# the recorder syncs its file on.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl SDL_mixer SDL_ttf)
find_package(Threads REQUIRED)
