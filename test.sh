#!/usr/bin/env bash
# Installs what the build needs, builds everything under the sanitizers and
# runs all tests: one line per stage, the tools' output in build/logs; a
# failure names its log and shows the failing tests' output.
set -euo pipefail
cd "$(dirname "$0")"

. scripts/stages.sh
run_stage "installing the packages the build needs" "$stage_logs/packages.log" scripts/deps.sh
run_stage "configuring the build" "$stage_logs/test-configure.log" \
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRZ_SANITIZE=ON -DRZ_BENCH=OFF
build_stage build/test "$stage_logs/test-build.log"

log="$stage_logs/tests.log"
echo "==> running the tests (their output: $log)"
status=0
ctest --test-dir build/test --output-on-failure -j "$(nproc)" >"$log" 2>&1 || status=$?
if ((status != 0)); then
  # Everything but the passed tests' lines: the failures with their output.
  grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed ' "$log" >&2
  exit "$status"
fi
grep -E 'tests passed' "$log"
