#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package the build, tests, demo and benches need.
# Skips packages that are already present; prints nothing when all is
# already there, one line before a (possibly long) install otherwise.
#
#   scripts/setup.sh           what the build, tests and demo need
#   scripts/setup.sh --bench   that and the peer engines the benches compare
#                              with (`make bench`), which the library never
#                              links and the tests never use
set -u

bench=0
for arg in "$@"; do
  case $arg in
  --bench) bench=1 ;;
  -h | --help)
    echo "usage: scripts/setup.sh [--bench]"
    exit 0 ;;
  *)
    echo "setup: unknown argument '$arg'" >&2
    exit 2 ;;
  esac
done

PACKAGES=(
  build-essential cmake pkg-config git
  libgl-dev libx11-dev libgl1-mesa-dri libglx-mesa0 libgles-dev libegl-dev libegl-mesa0
  libstb-dev libtinyxml2-dev lib3ds-dev libtinygltf-dev freeglut3-dev libjpeg62-turbo-dev zlib1g-dev
  ocl-icd-libopencl1 pocl-opencl-icd opencl-headers
  xvfb xauth
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
  clang libclang-rt-14-dev
  glmark2-data assimp-testmodels glmark2-x11 time
  libtinyobjloader-dev libassimp-dev
  nlohmann-json3-dev
  libpng-dev doxygen
)
# Engines the peer bench measures the engine against (bench/peers).
BENCH_PACKAGES=(
  libirrlicht-dev libopenscenegraph-dev libogre-1.12-dev
)
[ "$bench" -eq 1 ] && PACKAGES+=("${BENCH_PACKAGES[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "setup: missing packages (${missing[*]}) and not root; run as root or install sudo" >&2
    exit 1
  fi
fi

echo "setup: installing ${#missing[@]} Debian package(s) the build, tests and demo need: ${missing[*]}" \
     "(apt-get may take several minutes on a fresh machine)"
log=$(mktemp)
export DEBIAN_FRONTEND=noninteractive
if ! { $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; } >"$log" 2>&1 </dev/null; then
  echo "setup: apt-get failed installing: ${missing[*]}" >&2
  tail -n 30 "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
exit 0
