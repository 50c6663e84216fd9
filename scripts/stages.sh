# Sourced by run.sh and test.sh: one line on the screen per stage, the
# tools' own output in a log file that a failure names.

# Where the stages keep their logs.
stage_logs=build/logs
mkdir -p "$stage_logs"

# Prints the stage's line and runs the command with its output in the log;
# a failure says so, names the log and ends the script with its status.
run_stage() {
  local text=$1 log=$2
  shift 2
  echo "==> $text"
  local status=0
  "$@" >"$log" 2>&1 || status=$?
  if ((status != 0)); then
    echo "    failed; the whole output is in $log:" >&2
    tail -n 20 "$log" >&2
    exit "$status"
  fi
}

# Builds the targets of a configured folder, showing the share of the build
# steps done on the stage's line; the compiler's output goes to the log.
build_stage() {
  local dir=$1 log=$2
  shift 2
  local targets=()
  (($#)) && targets=(--target "$@")
  printf '==> building in %s: ' "$dir"
  local shown=-1 status=0
  # Ninja's status lines "[done/total] ..." carry the progress.
  set +e
  cmake --build "$dir" "${targets[@]}" 2>&1 | tee "$log" | while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      local percent=$((BASH_REMATCH[1] * 100 / BASH_REMATCH[2]))
      # Every 10 %, so that a log without a terminal stays one line.
      if ((percent / 10 > shown)); then
        shown=$((percent / 10))
        printf '%d%% ' "$percent"
      fi
    fi
  done
  status=${PIPESTATUS[0]}
  set -e
  if ((status != 0)); then
    echo "failed"
    echo "    the compiler's whole output is in $log; its errors:" >&2
    grep -E -A3 'error:|FAILED:' "$log" | head -n 60 >&2
    exit "$status"
  fi
  echo "done"
}
