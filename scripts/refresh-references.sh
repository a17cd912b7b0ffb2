#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Rewrites the reference images under tests/references from the current
# rendering, after a change of look that is meant. Look at the new images
# (git diff --stat tests/references, an image viewer) before committing them.
# Usage: scripts/refresh-references.sh [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j "${JOBS:-2}"
cd "$build"
MORVA_REFRESH_REFERENCES=1 bash ../scripts/with-x.sh ctest --output-on-failure -R 'ReferenceImage'
git -C .. status --short tests/references
