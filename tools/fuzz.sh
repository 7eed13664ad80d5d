#!/usr/bin/env bash
# Builds the libFuzzer targets (preset clang, every library instrumented) and runs each one for
# a while, starting from its checked-in corpus (fuzz/corpus/<target>) and the game's own files.
#   tools/fuzz.sh                  every target, FUZZ_SECONDS each (default 3: about 30 s in all)
#   FUZZ_SECONDS=600 tools/fuzz.sh scene_file_fuzz wav_fuzz    a longer run of some targets
# New inputs go to build/fuzz/corpus/<target>; a crash leaves its input in build/fuzz/artifacts/
# and makes the script fail. Prints runs and executions per second for each target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-3}
out=build/fuzz
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
cmake --preset clang -B "$out" -DVIZA_BUILD_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVIZA_BUILD_TESTS=OFF -DVIZA_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" --target fuzz_targets -j "$(nproc)" >/dev/null

# Read-only seeds beside each checked-in corpus.
extra_seeds() {
  case $1 in
    scene_file_fuzz) echo assets/scenes tests/fixtures/scenes ;;
    scene_activate_fuzz) echo tests/fixtures/scenes ;;
    controller_file_fuzz) echo assets/animators ;;
    wav_fuzz) echo assets/sounds ;;
    model_file_fuzz) echo assets/models ;;
    scenario_fuzz) echo tests/scenarios ;;
  esac
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
mkdir -p "$out/artifacts"
status=0
for t in "${targets[@]}"; do
  work="$out/corpus/$t"
  mkdir -p "$work"
  log="$out/$t.log"
  # shellcheck disable=SC2046
  if "$out/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=20 \
      -rss_limit_mb=3072 -artifact_prefix="$out/artifacts/$t-" \
      "$work" "fuzz/corpus/$t" $(extra_seeds "$t") >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    printf 'fuzz: %-22s %9s runs in %ss, %7s execs/s, no finding\n' "$t" "$runs" "$seconds" "$speed"
  else
    echo "fuzz: $t FOUND A FAULT; input in $out/artifacts/, log $log:" >&2
    grep -E 'ERROR|SUMMARY|deadly|Test unit written' "$log" | head -20 >&2
    status=1
  fi
done
exit $status
