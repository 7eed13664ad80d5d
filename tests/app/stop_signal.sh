#!/usr/bin/env bash
# SIGTERM and SIGINT end a long headless run (plain and autoplay) after its frame, with the
# summary line and the shutdown save: the profile holds the preferences afterwards.
#   stop_signal.sh VIZA WORK
set -u
viza=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
status=0
for run in "TERM --headless --seconds 604800" "INT --headless --autoplay --seconds 3600"; do
  set -- $run
  signal=$1
  shift
  profile="$work/profile-$signal"
  "$viza" "$@" --profile "$profile" >"$work/out-$signal" 2>"$work/err-$signal" &
  pid=$!
  # The log's first lines say the game is running (and the handlers are in place).
  for _ in $(seq 200); do
    [ -s "$work/err-$signal" ] && break
    sleep 0.1
  done
  sleep 0.5
  kill -"$signal" "$pid"
  wait "$pid"
  rc=$?
  expected=$((128 + $(kill -l "$signal")))
  if [ "$rc" -ne "$expected" ] || ! grep -q "stopped by SIG$signal" "$work/out-$signal"; then
    echo "SIG$signal: exit $rc (expected $expected), output:" >&2
    cat "$work/out-$signal" >&2
    status=1
  fi
  if [ -z "$(ls -A "$profile" 2>/dev/null)" ]; then
    echo "SIG$signal: nothing saved in the profile" >&2
    status=1
  fi
done
exit $status
