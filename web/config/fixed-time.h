/* sdl12-compat names the time it was built: a fixed one here, so that the same sources build
   the same bytes. */
#undef __DATE__
#undef __TIME__
#define __DATE__ "1970-01-01"
#define __TIME__ "00:00:00"
