#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command with an X display: the caller's when DISPLAY is set,
# otherwise a private Xvfb started here and stopped when the command ends.
set -u

if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi

fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp +extension GLX 3>"$fdfile" >/dev/null 2>&1 &
xpid=$!
cleanup() { kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; rm -f "$fdfile"; }
trap cleanup EXIT

for _ in $(seq 1 100); do
  [ -s "$fdfile" ] && break
  if ! kill -0 "$xpid" 2>/dev/null; then
    echo "with-x: Xvfb failed to start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$fdfile" ]; then
  echo "with-x: Xvfb did not report a display" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$fdfile")"
"$@"
exit $?
