#!/usr/bin/env bash
# Smoke run on a real X display (Xvfb): starts Kosmara with the sample exchange file, paints a
# stroke with xdotool, undoes it, saves with Ctrl+S into a temporary folder and closes through
# the File menu, then checks that the window appeared, a history file was written, the saved
# picture has the portrait's size and the settings file holds [FormMain]. A screenshot of the
# painted portrait is left where the second argument says.
#   usage: tools/smoke.sh <folder with kosmara and its data, e.g. build/bin> [screenshot.png]
# Every wait has a time limit; the whole run is cut off after 90 seconds.
set -euo pipefail

if [ -z "${KOSMARA_SMOKE_DISPLAY:-}" ]; then
  export KOSMARA_SMOKE_DISPLAY=1
  exec timeout -k 5 90 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

unset QT_QPA_PLATFORM  # the test run's offscreen platform must not hide the window from X
source_dir=$(cd "$1" && pwd)
shot=${2:+$(realpath -m "$2")}
grab="$source_dir/kosmara-screen-grab"
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "SMOKE FAILED: $*" >&2
  if [ -s "$work/kosmara.log" ]; then
    echo "--- what Kosmara printed:" >&2
    tail -n 60 "$work/kosmara.log" >&2
  fi
  exit 1
}
log() { echo "smoke: $*"; }

# A private copy of the program folder, so that the run writes nothing into the build or the
# installed folder; a private home, configuration and temporary folder.
prog="$work/prog"
mkdir -p "$prog" "$work/home" "$work/tmp" "$work/out"
cp -r "$source_dir/kosmara" "$source_dir/KSPalette.ini" "$source_dir/portrait.png" "$source_dir/SampleExchange.ini" \
  "$prog/"
for extra in Kosmara.chm Kosmara-de.chm lang products; do
  [ -e "$source_dir/$extra" ] && cp -r "$source_dir/$extra" "$prog/"
done
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
# The desktop's language picks the interface language: English, whatever the caller's is.
unset LC_ALL LC_MESSAGES
export LANG=C.UTF-8
history_files="$work/tmp/kosmara-$(id -u)/history-*/*"  # this instance's history folder

# The sample exchange names portrait.png without a folder: it is taken from the current folder.
cd "$prog"
./kosmara SampleExchange.ini >"$work/kosmara.log" 2>&1 &
pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name "Kosmara.*Lindqvist" | head -1) ||
  fail "the window did not appear"
log "window $window appeared"
sleep 1
# Without a window manager nothing moves the keyboard focus: the script gives it.
xdotool windowfocus --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT

# The receive step zooms in fully; six notches of the wheel show the face large (the window has
# its first-start size, 1024 x 768). Then lipstick across the lips with a smaller spot.
xdotool mousemove "$((X + WIDTH * 2 / 5))" "$((Y + HEIGHT / 2))" click --repeat 6 --delay 30 5
sleep 0.3
lips_x=$((X + 352))
xdotool key bracketleft bracketleft  # a smaller spot
lips_y=$((Y + 296))
xdotool mousemove "$((lips_x - 24))" "$lips_y"
xdotool mousedown 1
for step in $(seq -24 4 24); do
  xdotool mousemove "$((lips_x + step))" "$((lips_y + (step * step) / 96))"
  sleep 0.02
done
xdotool mouseup 1
sleep 0.5
[ -n "$shot" ] && { "$grab" "$shot" "$X" "$Y" "$WIDTH" "$HEIGHT" || fail "no screenshot"; log "screenshot $shot"; }

for _ in $(seq 50); do
  compgen -G "$history_files" >/dev/null && break
  sleep 0.1
done
compgen -G "$history_files" >/dev/null || fail "no history file at $history_files"
log "history file written"

xdotool key ctrl+z
sleep 0.3

# Ctrl+S opens the save dialog, the program's second visible window; its name field takes the path.
saved="$work/out/saved.png"
xdotool key ctrl+s
dialog=""
for _ in $(seq 50); do
  dialog=$(xdotool search --all --onlyvisible --pid "$pid" --name "." 2>/dev/null | grep -vx "$window" | tail -1) && break
  sleep 0.1
done
[ -n "$dialog" ] || fail "Ctrl+S showed no save dialog"
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 5 "$saved"
xdotool key Return
for _ in $(seq 100); do
  [ -s "$saved" ] && break
  sleep 0.1
done
[ -s "$saved" ] || fail "the picture was not saved"
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
[ "$(png_size "$saved")" = "$(png_size "$prog/portrait.png")" ] ||
  fail "saved picture is $(png_size "$saved"), the portrait $(png_size "$prog/portrait.png")"
log "saved picture at the portrait's size $(png_size "$saved")"

# File > Quit: the menu opened by a click on its title, its last entry chosen from the end.
xdotool mousemove "$((X + 20))" "$((Y + 10))" click 1
sleep 0.5
xdotool key Up Return
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not close"
wait "$pid" || fail "the program ended with status $?"
pid=""
log "closed"

settings="$prog/Kosmara.ini"
[ -w "$prog" ] || settings="$XDG_CONFIG_HOME/Kosmara/Kosmara.ini"
grep -q '^\[FormMain\]' "$settings" || fail "no [FormMain] in $settings"
log "settings written to $settings"
log "passed"
