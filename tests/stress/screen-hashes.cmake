# Plays the soak's seeded games with every frame's screen hashed, and compares the hashes
# with those kept in the source tree, written by a build that was known to be right.
#   cmake -DSOAK=... -DKEPT=... -DOUT=... -DSEEDS=1,2,5 -DFRAMES=N -P screen-hashes.cmake
# With -DWRITE=1 the kept file is written instead.
string(REPLACE "," ";" SEEDS "${SEEDS}")
file(MAKE_DIRECTORY ${OUT})
set(all "")
foreach(seed ${SEEDS})
  execute_process(COMMAND ${SOAK} ${seed} ${FRAMES} ${OUT}/soak-${seed}.rec ${OUT}/screens-${seed}.txt
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "soak ${seed} ${FRAMES} ended with ${status}")
  endif()
  file(READ ${OUT}/screens-${seed}.txt hashes)
  string(APPEND all "${hashes}")
endforeach()
file(WRITE ${OUT}/screens.txt "${all}")
if(WRITE)
  file(WRITE ${KEPT} "${all}")
  return()
endif()
file(READ ${KEPT} kept)
if(NOT all STREQUAL kept)
  execute_process(COMMAND diff ${KEPT} ${OUT}/screens.txt)
  message(FATAL_ERROR "the screens differ from those kept in ${KEPT} (lines above)")
endif()
list(LENGTH SEEDS games)
message(STATUS "${games} games of ${FRAMES} frames: every screen as kept")
