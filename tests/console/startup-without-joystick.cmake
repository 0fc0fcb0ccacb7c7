# The console build started on SDL's dummy drivers, which have no joystick 0: it must end
# with status 2 and one line on standard error that names the joystick, after trying to
# hand over to the console's menu (seen in the emulator's trace of system calls).
#   cmake -DGAME=.../skyscree.gpe -DMENU=/usr/gp2x/gp2xmenu [-DEMULATOR="qemu-arm ..."]
#     -P startup-without-joystick.cmake
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
get_filename_component(dir ${GAME} DIRECTORY)
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(COMMAND ${emulator} ${GAME} WORKING_DIRECTORY ${dir}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE errors)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "exit status ${status}, not 2; standard error:\n${errors}")
endif()
if(NOT errors MATCHES "^skyscree: cannot open joystick 0: [^\n]+\n$")
  message(FATAL_ERROR "not the one line about joystick 0:\n${errors}")
endif()
message(STATUS "status 2 with: ${errors}")
if(EMULATOR MATCHES "qemu")
  execute_process(COMMAND ${emulator} -strace ${GAME} WORKING_DIRECTORY ${dir}
    OUTPUT_QUIET ERROR_VARIABLE trace)
  string(FIND "${trace}" "execve(\"${MENU}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no hand-over to ${MENU} after the failed start-up")
  endif()
  message(STATUS "and then tried to hand over to ${MENU}")
endif()
