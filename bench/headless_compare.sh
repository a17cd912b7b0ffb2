#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# morva-view's frames per second on the headless window (EGL, off-screen)
# beside the GLX window on a private Xvfb, on the same model at 800x600.
#
#   bash bench/headless_compare.sh [BUILD_DIR]   (default build-bench, else build)
#   ROUNDS=5 FRAMES=1000 MODEL=/usr/share/glmark2/models/horse.3ds bash bench/headless_compare.sh
#
# Both draw the same frames (morva-view --bench: vsync and multisampling off,
# the camera once around the model); the GLX side then swaps into an X
# window that Xvfb composes, the headless side only flushes. The two kinds
# alternate ROUNDS times so that both see about the same load from the rest
# of the machine; the summary gives the best figure of each (the run least
# disturbed) and the median of the rounds' ratios. Beside the frame rate,
# the processor time each run took (user and system, the GLX side's Xvfb
# included, model loading included) divided by the frames: on a machine
# busy with other work the frame rate follows the share of the processors
# a run gets, the processor time per frame what a frame costs.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-}
if [ -z "$build" ]; then
  build="$here/build-bench"
  [ -x "$build/examples/view/morva-view" ] || build="$here/build"
fi
view="$build/examples/view/morva-view"
model=${MODEL:-/usr/share/glmark2/models/horse.3ds}
rounds=${ROUNDS:-3}
frames=${FRAMES:-500}

if [ ! -x "$view" ]; then
  echo "headless_compare: no morva-view in $build" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "headless_compare: no /usr/bin/time (scripts/setup.sh installs the time package)" >&2
  exit 1
fi

fps_of() { sed -n 's/.* \([0-9.]*\) frames per second$/\1/p' <<<"$1"; }
# "cpu U S" as the last line, from GNU time.
cpu_ms_of() { awk -v f="$frames" '$1 == "cpu" { printf "%.2f", ($2 + $3) * 1000 / f }' <<<"$1"; }
timed() { /usr/bin/time -f "cpu %U %S" "$@"; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b + 0 > a + 0) ? b : a }'; }
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

args=("$model" --size 800x600 --bench --frames "$frames")
best_egl=0
best_glx=0
ratios=""
for round in $(seq 1 "$rounds"); do
  egl_out=$(timed env -u DISPLAY "$view" "${args[@]}" --headless 2>&1)
  glx_out=$(timed env -u DISPLAY bash "$here/scripts/with-x.sh" "$view" "${args[@]}" 2>&1)
  egl=$(fps_of "$egl_out")
  glx=$(fps_of "$glx_out")
  if [ -z "$egl" ] || [ -z "$glx" ]; then
    echo "headless_compare: no figure: EGL '$egl', GLX '$glx'" >&2
    echo "$egl_out" >&2
    echo "$glx_out" >&2
    exit 1
  fi
  ratio=$(awk -v e="$egl" -v g="$glx" 'BEGIN { printf "%.2f", e / g }')
  printf 'round %d  %s at 800x600: headless (EGL) %7s fps %6s ms cpu/frame   GLX on Xvfb %7s fps %6s ms cpu/frame   %sx\n' \
    "$round" "$(basename "$model")" "$egl" "$(cpu_ms_of "$egl_out")" "$glx" "$(cpu_ms_of "$glx_out")" "$ratio"
  best_egl=$(max "$best_egl" "$egl")
  best_glx=$(max "$best_glx" "$glx")
  ratios="$ratios $ratio"
done
echo
printf 'best: headless (EGL) %s fps, GLX on Xvfb %s fps (%sx); median ratio %sx\n' "$best_egl" "$best_glx" \
  "$(awk -v e="$best_egl" -v g="$best_glx" 'BEGIN { printf "%.2f", e / g }')" "$(median "$ratios")"
