#!/usr/bin/env bash
# Runs a test program (the arguments) under a real X server (Xvfb) with a
# window manager (openbox), where the manager, not the program, decides
# which window is in front and which has the keyboard; the test types the
# clerk's keys through the server with xdotool. Exits 77, which the test
# entries take for "skipped", when any of them is not installed.
set -u

for tool in Xvfb openbox xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (apt-get install xvfb openbox xdotool): skipped"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb=""
manager=""
cleanup() {
  [[ -n $manager ]] && kill "$manager" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 10 s for the file to exist and not be empty (-s) or to exist
# (-e); on failure says so with the log of what should have made it.
wait_for() {
  local test=$1 file=$2 what=$3 log=$4
  for _ in $(seq 100); do
    test "$test" "$file" && return 0
    sleep 0.1
  done
  echo "$what did not start:" && cat "$log"
  exit 1
}

# The server picks a free display and writes its number once it listens.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for -s "$work/display" Xvfb "$work/xvfb.log"
export DISPLAY=":$(head -n1 "$work/display")"

# The program asks the manager what it supports when it connects: it starts
# only once the manager runs its start-up command.
openbox --sm-disable --startup "touch $work/ready" >"$work/openbox.log" 2>&1 &
manager=$!
wait_for -e "$work/ready" openbox "$work/openbox.log"

QT_QPA_PLATFORM=xcb "$@"
