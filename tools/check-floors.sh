#!/bin/bash
# Fails when an #include points to a higher floor of the source tree:
#   kernels (palette, paint, image, decoder, document, exchange, help; not their ui/): no Qt header, nothing of
#     platform/widgets, app or any ui/ folder
#   platform/core: no Qt header and nothing of a floor above it
#   platform/widgets: nothing of the kernels, app or any ui/ folder
#   one kernel folder includes another only along the sideways arrows of the table below, which
#   has no circle: paint and image at the bottom, decoder above image, document above paint and
#   image, palette and exchange above document; help stands alone
#   a picture library (FreeImage, libjpeg, libheif, libde265, libwebp) only in image and decoder
# app and the ui/ folders sit on top and may include anything else.
# Usage: check-floors.sh [source root]; the default is the src folder beside tools/.
# Prints one line per wrong include (path:line: ...); exit 0 clean, 1 wrong includes, 2 no tree.
set -euo pipefail

root=${1:-"$(dirname "$0")/../src"}
if [ ! -d "$root/platform/core" ]; then
  echo "check-floors: $root has no platform/core folder" >&2
  exit 2
fi
cd "$root"

find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | LC_ALL=C sort | awk '
  function floor_of(path) {
    if (path ~ /^platform\/core\//) return "platform/core"
    if (path ~ /^platform\/widgets\//) return "platform/widgets"
    if (path ~ /^app\// || path ~ /(^|\/)ui\//) return "top"
    if (path ~ /^(palette|paint|image|decoder|document|exchange|help)\//) return "kernel"
    return "top"
  }
  function kind_of(header) {
    if (header ~ /^Q[A-Za-z]/ || header ~ /^q[a-z0-9_]*\.h$/) return "Qt"
    if (header ~ /^platform\/widgets\//) return "platform/widgets"
    if (header ~ /^app\//) return "app"
    if (header ~ /(^|\/)ui\//) return "ui"
    if (header ~ /^(palette|paint|image|decoder|document|exchange|help)\//) return "kernel"
    return ""
  }
  function folder_of(path) {
    sub(/\/.*$/, "", path)
    return path
  }
  BEGIN {
    # Sideways arrows between kernel folders: from (includes) to.
    split("palette document " \
          "palette paint "    \
          "palette image "    \
          "exchange document " \
          "exchange paint "   \
          "exchange image "   \
          "document paint "   \
          "document image "   \
          "decoder image", pairs, " ")
    for (i = 1; i in pairs; i += 2) sideways[pairs[i], pairs[i + 1]] = 1
    forbidden["kernel", "Qt"] = forbidden["kernel", "platform/widgets"] = 1
    forbidden["kernel", "app"] = forbidden["kernel", "ui"] = 1
    forbidden["platform/core", "Qt"] = forbidden["platform/core", "platform/widgets"] = 1
    forbidden["platform/core", "app"] = forbidden["platform/core", "ui"] = 1
    forbidden["platform/core", "kernel"] = 1
    forbidden["platform/widgets", "kernel"] = forbidden["platform/widgets", "app"] = 1
    forbidden["platform/widgets", "ui"] = 1
  }
  {
    file = $0
    floor = floor_of(file)
    number = 0
    while ((getline line < file) > 0) {
      number++
      if (!match(line, /^[ \t]*#[ \t]*include[ \t]*[<"][^>"]+[>"]/)) continue
      header = substr(line, RSTART, RLENGTH)
      sub(/^[^<"]*[<"]/, "", header)
      sub(/[>"]$/, "", header)
      kind = kind_of(header)
      if (header ~ /^(FreeImage\.h|jpeglib\.h|jerror\.h|libheif\/|libde265\/|webp\/)/ &&
          folder_of(file) != "image" && folder_of(file) != "decoder") {
        printf "%s:%d: #include %s: only image and decoder may include a picture library\n", file, number, header
        wrong++
      } else if (kind != "" && ((floor, kind) in forbidden)) {
        printf "%s:%d: #include %s: %s may not include %s headers\n", file, number, header, floor, kind
        wrong++
      } else if (floor == "kernel" && kind == "kernel") {
        from = folder_of(file)
        to = folder_of(header)
        if (from != to && !((from, to) in sideways)) {
          printf "%s:%d: #include %s: %s may not include %s headers (no such sideways arrow)\n", \
                 file, number, header, from, to
          wrong++
        }
      }
    }
    close(file)
  }
  END {
    if (wrong > 0) {
      printf "check-floors: %d wrong include(s)\n", wrong
      exit 1
    }
  }'
