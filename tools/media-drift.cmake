# Regenerates the media into a fresh folder and compares it byte for byte with data/.
#   cmake -DMAKEMEDIA=... -DSOURCES=tools/media -DEXPECTED=data -DOUT=<scratch> -P media-drift.cmake
# EMULATOR, when given, is the command line that runs a cross-compiled makemedia.
# Every .bmp/.wav/.png on either side must exist on the other and be identical.

foreach(var MAKEMEDIA SOURCES EXPECTED OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "media-drift: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUT}")
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} "${MAKEMEDIA}" "${SOURCES}" "${OUT}" RESULT_VARIABLE status
                OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "media-drift: makemedia failed (${status}):\n${log}")
endif()

file(GLOB made RELATIVE "${OUT}" "${OUT}/*.bmp" "${OUT}/*.wav" "${OUT}/*.png")
file(GLOB kept RELATIVE "${EXPECTED}" "${EXPECTED}/*.bmp" "${EXPECTED}/*.wav" "${EXPECTED}/*.png")
if(NOT made)
  message(FATAL_ERROR "media-drift: makemedia wrote no files into ${OUT}")
endif()
set(names ${made} ${kept})
list(REMOVE_DUPLICATES names)
list(SORT names)

set(problems "")
foreach(name IN LISTS names)
  if(NOT EXISTS "${EXPECTED}/${name}")
    list(APPEND problems "${name}: made from the sources but missing from data/")
  elseif(NOT EXISTS "${OUT}/${name}")
    list(APPEND problems "${name}: in data/ but no longer made from the sources")
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${EXPECTED}/${name}" "${OUT}/${name}"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      list(APPEND problems "${name}: differs from what the sources make")
    endif()
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "media-drift: data/ is out of date with tools/media/:\n  ${text}\n"
                      "Regenerate with: makemedia tools/media data")
endif()
list(LENGTH names count)
message(STATUS "media-drift: all ${count} files match")
