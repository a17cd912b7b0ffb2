#!/usr/bin/env bash
# Runs every benchmark program of a build folder and prints its figures.
set -u
dir=${1:-build-bench}
status=0
for b in "$dir"/bench/morva-bench-*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b") =="
  "$b" || status=1
done
exit $status
