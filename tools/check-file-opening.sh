#!/bin/bash
# Fails when a source file other than platform/core/Files.cpp opens a file through the system
# call (open, openat, creat): files are opened by OpenForReading and WriteFileAtomically of
# platform/core/Files.h, which keep the rules on links, pipes and close-on-exec in one place.
# Usage: check-file-opening.sh [source root]; the default is the src folder beside tools/.
# Prints one line per call (path:line: ...); exit 0 clean, 1 calls found, 2 no tree.
set -euo pipefail

root=${1:-"$(dirname "$0")/../src"}
if [ ! -f "$root/platform/core/Files.cpp" ]; then
  echo "check-file-opening: $root has no platform/core/Files.cpp" >&2
  exit 2
fi
cd "$root"

if grep -rnE --include='*.cpp' --include='*.h' \
  '(^|[^A-Za-z0-9_.>])(::)?(open|open64|openat|openat64|creat)[[:space:]]*\(' . |
  grep -v '^\./platform/core/Files\.cpp:'; then
  echo "check-file-opening: open files through platform/core/Files.h" >&2
  exit 1
fi
