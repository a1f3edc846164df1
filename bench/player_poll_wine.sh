#!/usr/bin/env bash
# The player under Wine beside a bare window with the same 200 ms timer (tools/pollbench),
# in one run: CPU seconds per minute of the program and of the Wine server together,
# stopped on the demo disc and playing it, and the time from start to the window shown
# on the display. Best of ROUNDS (3) for the start, one run of SECONDS (30) per figure.
#   bench/player_poll_wine.sh [DECKPLAY.EXE]   (another build of the player, for before and after)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${ROUNDS:-3}
secs=${SECONDS_PER_RUN:-30}
exe=$(realpath "${1:-$root/build/win32/deckplay.exe}")
tool=$root/build/win32/pollbench.exe
[ -f "$exe" ] && [ -f "$tool" ] || { echo "build first (scripts/build)"; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 150 190); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { disp=$n; break; }
  done
  Xvfb :$disp -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:$disp
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$disp ] && break; sleep 0.1; done
fi
export WINEPREFIX=${DECK_WINEPREFIX:-$root/build/wineprefix} WINEARCH=win32 WINEDEBUG=-all
[ -f "$WINEPREFIX/system.reg" ] || "$root/scripts/wine-prefix" >/dev/null 2>&1
jp() { LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$@"; }
export DECKPLAY_IMAGES="Z:$(realpath "$root/build/native/demo/demo.cue" | tr / '\\')"
wineserver -p &
cleanup() { wineserver -k 2>/dev/null || true; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
wine cmd /c exit >/dev/null 2>&1

ticks() {  # pid: user + system clock ticks so far
  awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0
}
# The server of this prefix: it works in a folder named server-DEV-INODE of the prefix.
server_pid() {
  local dir p
  dir=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for p in $(pgrep -x wineserver32; pgrep -x wineserver64; pgrep -x wineserver); do
    [ "$(basename "$(readlink "/proc/$p/cwd")")" = "$dir" ] && { echo "$p"; return; }
  done
}
program_pid() { pgrep -n -x "$1"; }
hz=$(getconf CLK_TCK)

window_shown() {  # title: waits until a window of that name is on the display
  for _ in $(seq 2000); do
    xwininfo -root -tree 2>/dev/null | grep -q "\"$1\"" && return 0
    sleep 0.005
  done
  return 1
}

start_time() {  # label title command...: best seconds from start to the window shown
  local label=$1 title=$2; shift 2
  local b=""
  for _ in $(seq "$rounds"); do
    local s e t
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1 &
    local started=$!
    window_shown "$title"
    e=$(date +%s.%N)
    wine "$root/build/win32/deckclose.exe" >/dev/null 2>&1 || true
    wineserver -k 2>/dev/null || true  # the bare window has no close: the server takes it along
    wait "$started" 2>/dev/null || true
    wineserver -p &
    wine cmd /c exit >/dev/null 2>&1
    t=$(echo "$e - $s" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  printf '%s %s\n' "$label" "$b"
}

cpu_per_minute() {  # pid: CPU seconds a minute of it and of the server over $secs seconds
  local p=$1 srv a0 s0 a1 s1
  srv=$(server_pid)
  a0=$(ticks "$p"); s0=$(ticks "$srv")
  sleep "$secs"
  a1=$(ticks "$p"); s1=$(ticks "$srv")
  echo "($a1 - $a0 + $s1 - $s0) * 60 / $secs / $hz" | bc -l
}

# Idle cost: the bare window, then the player stopped and playing.
wine "$tool" bare $((secs + 8)) >/dev/null 2>&1 &
started=$!
sleep 5
bare=$(cpu_per_minute "$(program_pid pollbench.exe)")
wait "$started" || true

jp wine "$exe" >/dev/null 2>&1 &
started=$!
window_shown "Corvane CD PLAYER" || true
sleep 5
player=$(program_pid deckplay.exe)
stopped=$(cpu_per_minute "$player")
wine "$tool" play >/dev/null 2>&1
sleep 2
playing=$(cpu_per_minute "$player")
wine "$root/build/win32/deckclose.exe" >/dev/null 2>&1 || true
wait "$started" || true

start_time bare-start bare wine "$tool" bare 60 > start.txt
start_time player-start "Corvane CD PLAYER" jp wine "$exe" >> start.txt

printf 'CPU seconds per minute (program + Wine server), %s s each:\n' "$secs"
printf '  bare window    %6.3f\n' "$bare"
printf '  player stopped %6.3f  %5.2f x bare\n' "$stopped" "$(echo "$stopped / $bare" | bc -l)"
printf '  player playing %6.3f  %5.2f x bare\n' "$playing" "$(echo "$playing / $bare" | bc -l)"
b=$(awk '$1=="bare-start"{print $2}' start.txt)
p=$(awk '$1=="player-start"{print $2}' start.txt)
printf 'start to window shown, best of %s:\n  bare window    %6.3f s\n  player         %6.3f s  %5.2f x bare\n' \
  "$rounds" "$b" "$p" "$(echo "$p / $b" | bc -l)"
rm -f start.txt
