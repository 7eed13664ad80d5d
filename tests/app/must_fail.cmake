# Runs a scenario that must fail, and fails unless it does so for the stated reason: the game
# exits non-zero and its output holds every "# fails with: TEXT" line of the scenario (or
# EXPECT, for a scenario that is not a readable file).
#   cmake -DVIZA=<game> -DSCENARIO=<file> [-DEXPECT=<text>] -P must_fail.cmake
execute_process(COMMAND ${VIZA} --scenario ${SCENARIO}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(status EQUAL 0)
  message(FATAL_ERROR "the scenario passed; it must fail:\n${out}")
endif()
set(reasons)
if(DEFINED EXPECT)
  list(APPEND reasons "${EXPECT}")
else()
  file(STRINGS ${SCENARIO} lines ENCODING UTF-8 REGEX "^# fails with: ")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^# fails with: " "" reason "${line}")
    list(APPEND reasons "${reason}")
  endforeach()
endif()
list(LENGTH reasons count)
if(count EQUAL 0)
  message(FATAL_ERROR "${SCENARIO} names no reason: add a line \"# fails with: TEXT\"")
endif()
foreach(reason IN LISTS reasons)
  string(FIND "${out}" "${reason}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "it failed, but not with \"${reason}\":\n${out}")
  endif()
endforeach()
