#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The peer bench: the engine and its peers on the same cases, one process
# per run, rounds interleaved (each round runs every case on every engine,
# the engines' order turning from round to round), so that the load of the
# rest of the machine falls on all of them alike. Prints, per case, each
# engine's median, its ratio to the engine's median and the spread of the
# per-round ratios, with the load average before and after.
#
#   bash bench/peers/run-peers.sh [BUILD_DIR] (default build-bench)
#   ROUNDS=5 CASES="draw model" bash bench/peers/run-peers.sh
#
# Cases (CASES picks among draw, cull, load, model; all by default):
#   draw   N = 1,000 and 10,000 objects, boxes and zero-area boxes: ms/frame
#   cull   N = 1,000 and 10,000 boxes, three in four out of view: ms/frame
#   load   bunny.obj, horse.3ds, cat.3ds, a generated 2M-triangle OBJ:
#          ms and peak resident MB of one load per process
#   model  horse.3ds and cat.3ds lit per pixel: frames per second
set -u

here=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${DISPLAY:-}" ]; then
  exec bash "$here/scripts/with-x.sh" bash "$0" "$@"
fi
build=${1:-$here/build-bench}
bin="$build/bench/peers"
rounds=${ROUNDS:-3}
cases=${CASES:-draw cull load model}
models=/usr/share/glmark2/models
# No waiting for the display's refresh in any engine.
export vblank_mode=0

if [ ! -x "$bin/morva-peer-morva" ]; then
  echo "run-peers: no peer bench in $build (configure with -DMORVA_BUILD_BENCH=ON)" >&2
  exit 1
fi
have() { [ -x "$bin/morva-peer-$1" ]; }
for peer in irrlicht osg ogre tinyobj assimp; do
  have "$peer" || echo "run-peers: no $peer host in $bin (scripts/setup.sh --bench installs the peers); left out"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
results="$tmp/results"
: >"$results"

# Case table: id | label | unit | better (low/high) | engines | host arguments
table="$tmp/cases"
: >"$table"
add() { printf '%s|%s|%s|%s|%s|%s\n' "$@" >>"$table"; }
for c in $cases; do
  case $c in
  draw)
    for n in 1000 10000; do
      for shape in box flat; do
        add "draw-$n-$shape" "draw N=$n $( [ $shape = box ] && echo boxes || echo 'zero-area boxes')" ms/frame low \
          "morva irrlicht osg ogre" "draw $n $shape"
      done
    done ;;
  cull)
    for n in 1000 10000; do
      add "cull-$n" "draw N=$n boxes, 3/4 out of view" ms/frame low "morva irrlicht osg ogre" "draw $n box out"
    done ;;
  load)
    "$bin/morva-peer-sphere-obj" "$tmp/sphere.obj" || exit 1
    for f in "$models/bunny.obj" "$models/horse.3ds" "$models/cat.3ds" "$tmp/sphere.obj"; do
      name=$(basename "$f")
      [ "$name" = sphere.obj ] && name="sphere.obj (2M triangles)"
      engines="morva irrlicht osg assimp"
      case $f in *.obj) engines="morva irrlicht osg tinyobj assimp" ;; esac
      add "load-$(basename "$f")" "load $name" ms low "$engines" "load $f"
    done ;;
  model)
    for m in horse cat; do
      add "model-$m" "render $m.3ds, per-pixel lit" fps high "morva irrlicht osg" "model $models/$m.3ds"
    done ;;
  *) echo "run-peers: unknown case '$c'" >&2; exit 2 ;;
  esac
done

echo "peer bench: $rounds interleaved rounds; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq 1 "$rounds"); do
  while IFS='|' read -r id label unit better engines hostargs; do
    set -- $engines
    # Turn the order each round, so that no engine always runs first.
    shift_by=$(( (round - 1) % $# ))
    order=("${@:shift_by+1}" "${@:1:shift_by}")
    for e in "${order[@]}"; do
      have "$e" || continue
      # shellcheck disable=SC2086
      out=$(timeout 600 "$bin/morva-peer-$e" $hostargs 2>/dev/null </dev/null)
      value=$(awk '$1 == "frame_ms" || $1 == "load_ms" || $1 == "fps" { print $2 }' <<<"$out")
      peak=$(awk '$1 == "peak_mb" { print $2 }' <<<"$out")
      if [ -z "$value" ] || grep -q '^ok 0' <<<"$out"; then
        echo "run-peers: round $round, $label: $e gave no figure" >&2
        continue
      fi
      echo "$id $round $e $value ${peak:--}" >>"$results"
    done
  done <"$table"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

# Per case: each engine's median (and median peak memory for loads), its
# ratio to the engine's median and the range of its per-round ratios.
# A ratio above 1 means the peer costs more (ms) or draws fewer frames
# per second than the engine does, i.e. the engine is ahead.
printf '| %-38s | %-9s | %10s | %9s | %16s | %9s |\n' case engine median unit "ratio to morva" "peak MB"
printf '|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..40})" "-----------" "------------" "-----------" \
  "------------------" "-----------"
while IFS='|' read -r id label unit better engines _; do
  for e in $engines; do
    awk -v id="$id" -v e="$e" -v label="$label" -v unit="$unit" -v better="$better" '
      function median(a, n,   i, j, t) {
        for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
      }
      $1 == id && $3 == "morva" { base[$2] = $4 }
      $1 == id && $3 == e { v[++n] = $4; r[$2] = $4; if ($5 != "-") p[++np] = $5 }
      END {
        if (!n) exit
        m = median(v, n)
        ratio = "-"
        k = 0
        for (round in r) if (round in base) {
          q[++k] = better == "low" ? r[round] / base[round] : base[round] / r[round]
          b[k] = base[round]
        }
        if (k) {
          bm = median(b, k)
          lo = q[1]; hi = q[1]
          for (i = 2; i <= k; i++) { if (q[i] < lo) lo = q[i]; if (q[i] > hi) hi = q[i] }
          mr = better == "low" ? m / bm : bm / m
          ratio = e == "morva" ? "1" : sprintf("%.2f (%.2f-%.2f)", mr, lo, hi)
        }
        printf "| %-38s | %-9s | %10.2f | %9s | %16s | %9s |\n", label, e, m, unit, ratio,
          np ? sprintf("%.1f", median(p, np)) : ""
      }' "$results"
  done
done <"$table"

# Culling: the engine's frame with three in four objects out of view
# against its own frame with all of them in view (the goal is 0.35 or less).
for n in 1000 10000; do
  awk -v n="$n" '
    function median(a, k,   i, j, t) {
      for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    $3 == "morva" && $1 == "cull-" n { c[++nc] = $4 }
    $3 == "morva" && $1 == "draw-" n "-box" { a[++na] = $4 }
    END { if (nc && na) printf "morva, N=%d boxes: 3/4 out of view / all in view = %.2f (goal <= 0.35)\n", n, median(c, nc) / median(a, na) }
  ' "$results"
done
