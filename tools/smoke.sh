#!/usr/bin/env bash
# Smoke run on a real X display (Xvfb): starts Kosmara with the sample exchange file, paints a
# stroke with xdotool, undoes it, saves with Ctrl+S into a temporary folder and closes through
# the File menu, then checks that the window appeared with its title, a history file was written,
# the saved picture has the portrait's size and the settings file holds [FormMain]. A screenshot
# of the painted portrait is left where the second argument says.
#   usage: tools/smoke.sh <folder with kosmara and its data, e.g. build/bin> [screenshot.png]
# With KOSMARA_SMOKE_WM=openbox the run takes place under that window manager (frames, its own
# focus and placement); without it there is none. Every wait has a time limit; the whole run is
# cut off after 90 seconds.
set -euo pipefail

if [ -z "${KOSMARA_SMOKE_DISPLAY:-}" ]; then
  export KOSMARA_SMOKE_DISPLAY=1
  exec timeout -k 5 90 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

unset QT_QPA_PLATFORM  # the test run's offscreen platform must not hide the window from X
source_dir=$(cd "$1" && pwd)
shot=${2:+$(realpath -m "$2")}
wm=${KOSMARA_SMOKE_WM:-}
grab="$source_dir/kosmara-screen-grab"
work=$(mktemp -d)
pid=""
wm_pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "SMOKE FAILED${wm:+ (under $wm)}: $*" >&2
  if [ -s "$work/kosmara.log" ]; then
    echo "--- what Kosmara printed:" >&2
    tail -n 60 "$work/kosmara.log" >&2
  fi
  exit 1
}
log() { echo "smoke${wm:+ ($wm)}: $*"; }
# wait_for <tenths of a second> <command...>: true as soon as the command succeeds, false when it
# has not within that time.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# A private copy of the program folder, so that the run writes nothing into the build or the
# installed folder; a private home, configuration and temporary folder.
prog="$work/prog"
mkdir -p "$prog" "$work/home" "$work/tmp" "$work/out"
cp -r "$source_dir/kosmara" "$source_dir/kosmara-decode" "$source_dir/KSPalette.ini" "$source_dir/portrait.png" "$source_dir/SampleExchange.ini" \
  "$prog/"
for extra in Kosmara.chm Kosmara-de.chm lang products; do
  [ -e "$source_dir/$extra" ] && cp -r "$source_dir/$extra" "$prog/"
done
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
# The desktop's language picks the interface language: English, whatever the caller's is.
unset LC_ALL LC_MESSAGES
export LANG=C.UTF-8
history_files="$work/tmp/kosmara-$(id -u)/history-*/*"  # this instance's history folder
# The placement the window starts with; the close must store it unchanged (a window manager's
# frame must not move it).
placement=$'Width=1024\nHeight=768\nTop=100\nLeft=50'
printf '[FormMain]\n%s\n' "$placement" >"$prog/Kosmara.ini"

if [ -n "$wm" ]; then
  [ "$wm" = openbox ] || fail "unknown window manager \"$wm\" (openbox is known)"
  openbox --sm-disable --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  wait_for 100 test -e "$work/wm-ready" || fail "openbox did not start: $(cat "$work/wm.log")"
  log "openbox runs"
fi

# The sample exchange names portrait.png without a folder: it is taken from the current folder.
cd "$prog"
./kosmara SampleExchange.ini >"$work/kosmara.log" 2>&1 &
pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name "Kosmara.*Lindqvist" | head -1) ||
  fail "the window did not appear"
log "window $window appeared"
title=$(xdotool getwindowname "$window")
[ "$title" = "portrait.png - Kosmara [Maren Lindqvist *14.03.1987]" ] || fail "the window's title is \"$title\""
sleep 1

# Without a window manager nothing moves the keyboard focus: the script gives it. With one, the
# window manager is asked to activate the window.
give_focus() {
  if [ -n "$wm" ]; then
    timeout 5 xdotool windowactivate --sync "$1"
  else
    timeout 5 xdotool windowfocus --sync "$1"
  fi
}
give_focus "$window" || fail "the window did not take the focus"
# Pointer positions are taken inside the window's client area, whatever frame a window manager
# puts around it. Its corner on the screen is where the pointer lands at (0, 0).
at() { xdotool mousemove --window "$window" "$1" "$2"; }
eval "$(xdotool getwindowgeometry --shell "$window")"  # WIDTH, HEIGHT
at 0 0
eval "$(xdotool getmouselocation --shell)"  # X, Y
log "client area ${WIDTH}x${HEIGHT} at $X,$Y"

# The receive step zooms in fully; six notches of the wheel show the face large (the window has
# the stored size, 1024 x 768). Then lipstick across the lips with a smaller spot.
at "$((WIDTH * 2 / 5))" "$((HEIGHT / 2))"
xdotool click --repeat 6 --delay 30 5
sleep 0.3
lips_x=352
xdotool key bracketleft bracketleft  # a smaller spot
lips_y=296
at "$((lips_x - 24))" "$lips_y"
xdotool mousedown 1
for step in $(seq -24 4 24); do
  at "$((lips_x + step))" "$((lips_y + (step * step) / 96))"
  sleep 0.02
done
xdotool mouseup 1
sleep 0.5
[ -n "$shot" ] && { "$grab" "$shot" "$X" "$Y" "$WIDTH" "$HEIGHT" || fail "no screenshot"; log "screenshot $shot"; }

wait_for 50 compgen -G "$history_files" >/dev/null || fail "no history file at $history_files"
log "history file written"

xdotool key ctrl+z
sleep 0.3

# Ctrl+S opens the save dialog, the program's second visible window; its name field takes the path.
saved="$work/out/saved.png"
xdotool key ctrl+s
find_dialog() {
  dialog=$(xdotool search --all --onlyvisible --pid "$pid" --name "." 2>/dev/null | grep -vx "$window" | tail -1)
}
dialog=""
wait_for 50 find_dialog || fail "Ctrl+S showed no save dialog"
dialog_title=$(xdotool getwindowname "$dialog")
case "$dialog_title" in
  *Kosmara*) fail "the save dialog's title names the program: \"$dialog_title\"" ;;
esac
give_focus "$dialog" || fail "the save dialog did not take the focus"
sleep 0.3
xdotool type --delay 5 "$saved"
xdotool key Return
wait_for 100 test -s "$saved" || fail "the picture was not saved"
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
[ "$(png_size "$saved")" = "$(png_size "$prog/portrait.png")" ] ||
  fail "saved picture is $(png_size "$saved"), the portrait $(png_size "$prog/portrait.png")"
log "saved picture at the portrait's size $(png_size "$saved")"

# File > Quit: the menu opened by a click on its title, its last entry chosen from the end.
give_focus "$window" || fail "the window did not take the focus back"
at 20 10
xdotool click 1
sleep 0.5
xdotool key Up Return
running() { kill -0 "$pid" 2>/dev/null; }
wait_for 100 eval '! running' || fail "the program did not close"
wait "$pid" || fail "the program ended with status $?"
pid=""
log "closed"

settings="$prog/Kosmara.ini"
[ -w "$prog" ] || settings="$XDG_CONFIG_HOME/Kosmara/Kosmara.ini"
grep -q '^\[FormMain\]' "$settings" || fail "no [FormMain] in $settings"
stored=$(sed -n '/^\[FormMain\]/,/^\[/{/^[A-Za-z]/p}' "$settings" | sort)
[ "$stored" = "$(sort <<<"$placement")" ] ||
  fail "the window's placement came back as $(echo $stored), it started at $(echo $placement)"
log "settings written to $settings, the placement unchanged"
log "passed"
