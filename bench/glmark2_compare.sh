#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# morva-view's frames per second beside glmark2's on the same models, at
# 800x600, on the same display (a private Xvfb when DISPLAY is unset).
#
#   bash bench/glmark2_compare.sh [BUILD_DIR]   (default build-bench, else build)
#   ROUNDS=3 FRAMES=1000 bash bench/glmark2_compare.sh
#
# Pairs (each model against the glmark2 scene that draws it):
#   horse  glmark2 build:use-vbo=true (simpler lighting: no highlight)
#   cat    glmark2 shading:shading=phong
#   horse  glmark2 shading:shading=phong:model=horse (per-pixel, like morva)
# morva-view draws the model with per-pixel diffuse and Phong highlight, one
# light, back faces culled, no multisampling, vsync off, nothing else on
# screen, turning once around the model over FRAMES frames; glmark2 draws
# the same number of frames of each scene (its nframes option). The camera
# distances make morva's model cover about as many pixels on average as
# glmark2's does in the same scene (measured from screen captures of both:
# about 27k pixels for the build horse, 36k for the phong horse, 66k for
# the cat).
# Both programs alternate ROUNDS times. The summary gives the best figure
# of each side (the run least disturbed by other load on the machine) and
# the median of the rounds' ratios.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec bash "$here/scripts/with-x.sh" bash "$0" "$@"
fi

build=${1:-}
if [ -z "$build" ]; then
  build="$here/build-bench"
  [ -x "$build/examples/view/morva-view" ] || build="$here/build"
fi
view="$build/examples/view/morva-view"
models=/usr/share/glmark2/models
rounds=${ROUNDS:-3}
frames=${FRAMES:-1000}

if ! command -v glmark2 >/dev/null 2>&1; then
  echo "glmark2_compare: glmark2 is not installed (scripts/setup.sh installs glmark2-x11)" >&2
  exit 1
fi
if [ ! -x "$view" ]; then
  echo "glmark2_compare: no morva-view in $build" >&2
  exit 1
fi

# model | glmark2 benchmark | morva-view camera distance in bounding radii
pairs=(
  "horse|build:use-vbo=true|3.6"
  "cat|shading:shading=phong|2.9"
  "horse|shading:shading=phong:model=horse|3.1"
)

declare -a best_glmark2 best_morva ratios
for i in "${!pairs[@]}"; do
  best_glmark2[i]=0
  best_morva[i]=0
  ratios[i]=""
done

max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b + 0 > a + 0) ? b : a }'; }
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Each glmark2 scene runs right before morva-view's run on the same model,
# so that both see about the same load from the rest of the machine.
for round in $(seq 1 "$rounds"); do
  for i in "${!pairs[@]}"; do
    IFS='|' read -r model scene distance <<<"${pairs[i]}"
    # glmark2 prints "[scene] options: FPS: N FrameTime: ..." for the run.
    glmark2_fps=$(glmark2 --size 800x600 -b "$scene:nframes=$frames" 2>&1 | sed -n 's/.*FPS: \([0-9.]*\).*/\1/p')
    out=$("$view" "$models/$model.3ds" --size 800x600 --bench --frames "$frames" --distance "$distance" \
          --y-up --cull 2>&1)
    fps=$(sed -n 's/.* \([0-9.]*\) frames per second$/\1/p' <<<"$out")
    if [ -z "$glmark2_fps" ] || [ -z "$fps" ]; then
      echo "glmark2_compare: no figure for $model ($scene): glmark2 '${glmark2_fps}', morva-view:" >&2
      echo "$out" >&2
      exit 1
    fi
    ratio=$(awk -v m="$fps" -v g="$glmark2_fps" 'BEGIN { printf "%.2f", m / g }')
    printf 'round %d  %-5s %-38s glmark2 %6s fps   morva %7s fps   %sx\n' "$round" "$model" "$scene" \
      "$glmark2_fps" "$fps" "$ratio"
    best_glmark2[i]=$(max "${best_glmark2[i]}" "$glmark2_fps")
    best_morva[i]=$(max "${best_morva[i]}" "$fps")
    ratios[i]="${ratios[i]} $ratio"
  done
done

echo
printf '%-5s %-38s %12s %12s %11s %13s\n' model "glmark2 scene" "glmark2 best" "morva best" "best ratio" "median ratio"
for i in "${!pairs[@]}"; do
  IFS='|' read -r model scene _ <<<"${pairs[i]}"
  printf '%-5s %-38s %12s %12s %11s %13s\n' "$model" "$scene" "${best_glmark2[i]}" "${best_morva[i]}" \
    "$(awk -v m="${best_morva[i]}" -v g="${best_glmark2[i]}" 'BEGIN { printf "%.2fx", m / g }')" \
    "$(median "${ratios[i]}")x"
done
