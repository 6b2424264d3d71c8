#!/usr/bin/env bash
# Installs the Debian packages Kosmara builds and runs with, when any is missing, and the packages
# named as arguments (tools/test-checked.sh adds its compiler). Idempotent.
set -euo pipefail
packages=(cmake g++ make qt6-base-dev libgl-dev libfreeimage-dev libchm-dev libseccomp-dev libgtest-dev libgmock-dev fp-utils
  libjpeg-dev zlib1g-dev libheif-dev libde265-dev libwebp-dev nettle-dev libbenchmark-dev clang-format fonts-dejavu-core xvfb xauth xdotool openbox
  appstream desktop-file-utils dpkg-dev python3-debian qt6-translations-l10n "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
