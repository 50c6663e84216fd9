#!/usr/bin/env bash
# Installs what the build needs (only what is missing), builds the program in
# Release into build/release and starts it. Without a data folder (no
# app_path.txt here) it first makes one, ./data: the shop database with its
# settings and a first user, and the placeholder pictures.
set -euo pipefail
cd "$(dirname "$0")"

# The virtual display's install as this user can run it: root has no sudo on
# a fresh Debian.
install_xvfb="apt-get install xvfb"
if [[ $(id -u) -ne 0 ]]; then install_xvfb="sudo $install_xvfb"; fi

# Said before the build, so nobody waits for one that cannot be shown.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display: DISPLAY and WAYLAND_DISPLAY are not set, so the program cannot show its window." >&2
  echo "Run it inside a desktop session, or under a virtual display:" >&2
  echo "  $install_xvfb && xvfb-run -a ./run.sh" >&2
  exit 1
fi

. scripts/stages.sh
run_stage "installing the packages the build needs" "$stage_logs/packages.log" scripts/deps.sh

# A DISPLAY that names no running X server (a virtual display that ended, a
# session logged out) would end the program in the window system's English
# crash text; asked once the packages (python3) are there, before the build.
if [[ -n "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-xcb}" == xcb* ]] &&
  ! python3 scripts/x_display_answers.py "$DISPLAY"; then
  echo "The display \"$DISPLAY\" (DISPLAY) cannot be opened: no X server answers there," >&2
  echo "so the program cannot show its window. Run it inside a running desktop session," >&2
  echo "or under a virtual display:" >&2
  echo "  $install_xvfb && xvfb-run -a ./run.sh" >&2
  exit 1
fi
run_stage "configuring the build" "$stage_logs/release-configure.log" \
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DRZ_TESTS=OFF -DRZ_BENCH=OFF
build_stage build/release "$stage_logs/release-build.log" shelfwise shelfwise_make_database

if [[ ! -f app_path.txt ]]; then
  data="$PWD/data"
  if [[ ! -f "$data/dat_rent.abs" ]]; then
    run_stage "making the data folder $data (first user: admin, password 6538)" \
      "$stage_logs/data-folder.log" \
      build/release/app/shelfwise_make_database "$data" app/schema/dat_rent.sql
  fi
  # The whole text is the data folder, ending with the separator, no line break.
  printf '%s/' "$data" > app_path.txt
  # The data-folder and repair windows read the copy in the data folder.
  [[ -f "$data/app_path.txt" ]] || cp app_path.txt "$data/app_path.txt"
fi

echo "==> starting the program"
exec build/release/app/shelfwise "$@"
