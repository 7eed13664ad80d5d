# Records a run of VIZA (its arguments in ARGS, a ;-list), plays the recording back, and checks
# that both print the same "hash: " line. cmake -DVIZA=... -DARGS=... -DWORK=dir -P this file.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${VIZA} ${ARGS} --hash --profile ${WORK}/profile --record ${WORK}/run.replay
                OUTPUT_VARIABLE played ERROR_VARIABLE played_err RESULT_VARIABLE played_rc)
if(NOT played_rc EQUAL 0)
  message(FATAL_ERROR "the recorded run failed (${played_rc}):\n${played}\n${played_err}")
endif()
string(REGEX MATCH "hash: [0-9a-f]+" played_hash "${played}")
execute_process(COMMAND ${VIZA} --replay ${WORK}/run.replay --hash
                OUTPUT_VARIABLE replayed ERROR_VARIABLE replayed_err RESULT_VARIABLE replayed_rc)
if(NOT replayed_rc EQUAL 0)
  message(FATAL_ERROR "the replay failed (${replayed_rc}):\n${replayed}\n${replayed_err}")
endif()
string(REGEX MATCH "hash: [0-9a-f]+" replayed_hash "${replayed}")
if(NOT played_hash MATCHES "^hash: [0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
  message(FATAL_ERROR "no 16-digit hash line in the recorded run:\n${played}")
endif()
if(NOT played_hash STREQUAL replayed_hash)
  message(FATAL_ERROR "the replay gave \"${replayed_hash}\", the run \"${played_hash}\"")
endif()
message(STATUS "recorded and replayed: ${played_hash}")
