#!/usr/bin/env bash
# Makes the shop-scale data folder for bench/shop_scale_bench: a data folder
# as ./run.sh makes one, filled with 100 000 items, 20 000 members,
# 1 000 000 rental lines and 200 000 trade documents with their lines, and
# its SQLite copy (shop.sqlite) with the same keys and indexes.
#   bench/make_shop_scale.sh <new folder> [rental lines]
# Builds the maker and the benchmark (build/rel/bench/shop_scale_bench) in
# Release into build/rel first. The folder must not hold a database yet.
set -euo pipefail
if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 <new data folder> [rental lines, default 1000000]" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build/rel" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRZ_TESTS=OFF >/dev/null
cmake --build "$root/build/rel" --target shop_scale_make shop_scale_bench
start=$(date +%s)
"$root/build/rel/bench/shop_scale_make" "$@"
echo "made in $(( $(date +%s) - start )) s: $(du -sh "$1" | cut -f1)"
