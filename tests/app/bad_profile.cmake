# Every way to run the game stops on a profile it cannot use (here a file): exit 1, one line that
# says so, and nothing written (no recording, no picture, no .part).
#   cmake -DVIZA=<game> -DWORK=<scratch folder> -P bad_profile.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(profile ${WORK}/not-a-folder)
file(WRITE ${profile} "x\n")
file(WRITE ${WORK}/two.scenario "start MainScene\nframes 2\n")
file(WRITE ${WORK}/ok.replay "viza-replay 1\nseed 0\nend 3\n")
set(modes
    "headless|--headless --frames 5"
    "autoplay|--headless --autoplay"
    "scenario|--scenario ${WORK}/two.scenario"
    "replay|--replay ${WORK}/ok.replay"
    "record|--headless --frames 5 --record ${WORK}/run.replay"
    "screenshot|--screenshot ${WORK}/shot.png --frames 2"
    "window|--window --frames 2")
set(failures "")
foreach(mode IN LISTS modes)
  string(REPLACE "|" ";" mode "${mode}")
  list(GET mode 0 name)
  list(GET mode 1 args)
  separate_arguments(args UNIX_COMMAND "${args}")
  execute_process(COMMAND ${VIZA} ${args} --profile ${profile} TIMEOUT 60
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  set(all "${out}${err}")
  string(REGEX MATCHALL "\n" newlines "${all}")
  list(LENGTH newlines lines)
  if(NOT status EQUAL 1 OR NOT lines EQUAL 1 OR NOT all MATCHES "^viza: cannot use the profile: .*not-a-folder")
    string(APPEND failures "${name}: exit ${status}, ${lines} lines:\n${all}\n")
  endif()
endforeach()
foreach(left run.replay run.replay.part shot.png shot.png.part)
  if(EXISTS ${WORK}/${left})
    string(APPEND failures "${left} was written\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
