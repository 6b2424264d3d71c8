#!/usr/bin/env bash
# Builds Kosmara and starts it; without a display it runs under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/kosmara "$@"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/kosmara "$@"
fi
