#!/usr/bin/env bash
# Builds Kosmara and starts it on the sample portrait (or on the arguments); without a display it runs under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
# Without arguments it opens the sample portrait, as a picture given to it from the desktop.
[ $# -gt 0 ] || set -- build/bin/portrait.png
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/kosmara "$@"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/kosmara "$@"
fi
