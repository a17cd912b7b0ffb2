#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every benchmark program of a build folder and prints its figures,
# then the comparisons with glmark2 and with the peer engines.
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
# The engine against its peers, engine by engine (bench/peers).
if [ -x "$dir/bench/peers/morva-peer-morva" ]; then
  echo "== peers =="
  bash "$(dirname "$0")/../bench/peers/run-peers.sh" "$dir" || status=1
fi
exit $status
