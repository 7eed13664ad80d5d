# Plays the autoplay from a fresh profile with --hash and compares the hash with the golden value
# in GOLDEN. cmake -DVIZA=... -DGOLDEN=file -DWORK=dir -P this file.
# When the game's behaviour changes on purpose, run
#   viza --headless --autoplay --hash --profile $(mktemp -d)
# and write the new value into tests/app/autoplay.golden-hash in a commit of its own.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${VIZA} --headless --autoplay --hash --profile ${WORK}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the autoplay failed (${rc}):\n${out}")
endif()
file(READ ${GOLDEN} golden)
string(STRIP "${golden}" golden)
string(REGEX MATCH "hash: [0-9a-f]+" got "${out}")
if(NOT got STREQUAL "hash: ${golden}")
  message(FATAL_ERROR "the autoplay's ${got} is not the golden hash: ${golden}\n"
          "If the game's behaviour changed on purpose, put the new value into ${GOLDEN} "
          "(in a commit of its own).\n${out}")
endif()
message(STATUS "golden ${got}")
