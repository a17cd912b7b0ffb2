#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every benchmark program of a build folder and prints its figures.
set -u
dir=${1:-build-bench}
status=0
for b in "$dir"/bench/morva-bench-*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b") =="
  "$b" || status=1
done
# Model rendering beside glmark2's on the same display (needs morva-view).
if [ -x "$dir/examples/view/morva-view" ]; then
  echo "== glmark2_compare =="
  bash "$(dirname "$0")/../bench/glmark2_compare.sh" "$dir" || status=1
  echo "== headless_compare =="
  bash "$(dirname "$0")/../bench/headless_compare.sh" "$dir" || status=1
fi
exit $status
