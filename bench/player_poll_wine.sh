#!/usr/bin/env bash
# The player under Wine beside a bare window with the same 200 ms timer (tools/pollbench),
# in one run: CPU seconds per minute of the program and of the Wine server together,
# stopped on the demo disc and playing it, and the time from start to the window shown
# (mapped on the display) in ROUNDS (7) rounds of one start each, taken in turn, with the
# median of each and of the per-round ratios; one run of SECONDS_PER_RUN (30) per CPU figure.
#   bench/player_poll_wine.sh [DECKPLAY.EXE]   another build of the player instead of this one
#   BEFORE=OLD.EXE                             also an older build, started in the same rounds
#   PARTS=start (or cpu)                       only that half
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${ROUNDS:-7}
parts=${PARTS:-cpu start}
secs=${SECONDS_PER_RUN:-30}
exe=$(realpath "${1:-$root/build/win32/deckplay.exe}")
before=${BEFORE:+$(realpath "$BEFORE")}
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

window_shown() {  # title: waits until a window of that name is mapped on the display
  for _ in $(seq 4000); do
    xwininfo -name "$1" 2>/dev/null | grep -q IsViewable && return 0
    sleep 0.002
  done
  return 1
}

start_once() {  # title command...: seconds from start to the window shown, then ends it
  local title=$1 s e started; shift
  s=$(date +%s.%N)
  "$@" >/dev/null 2>&1 &
  started=$!
  window_shown "$title" || echo "no window \"$title\"" >&2
  e=$(date +%s.%N)
  wine "$root/build/win32/deckclose.exe" >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true  # the bare window has no close: the server takes it along
  wait "$started" 2>/dev/null || true
  wineserver -p &
  wine cmd /c exit >/dev/null 2>&1
  echo "$e - $s" | bc
}

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

cpu_per_minute() {  # pid: CPU seconds a minute of it and of the server over $secs seconds
  local p=$1 srv a0 s0 a1 s1
  srv=$(server_pid)
  a0=$(ticks "$p"); s0=$(ticks "$srv")
  sleep "$secs"
  a1=$(ticks "$p"); s1=$(ticks "$srv")
  echo "($a1 - $a0 + $s1 - $s0) * 60 / $secs / $hz" | bc -l
}

if [[ " $parts " == *" cpu "* ]]; then
  # Idle cost: the bare window, then the player stopped and playing, both in the
  # player's Japanese locale.
  jp wine "$tool" bare $((secs + 8)) >/dev/null 2>&1 &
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

  printf 'CPU seconds per minute (program + Wine server), %s s each:\n' "$secs"
  printf '  bare window    %6.3f\n' "$bare"
  printf '  player stopped %6.3f  %5.2f x bare\n' "$stopped" "$(echo "$stopped / $bare" | bc -l)"
  printf '  player playing %6.3f  %5.2f x bare\n' "$playing" "$(echo "$playing / $bare" | bc -l)"
fi

if [[ " $parts " == *" start "* ]]; then
  # Each round starts the bare window and each player once, in turn, so a slow spell of
  # the machine weighs on all of them alike; the ratios are taken round by round. The bare
  # window starts in the player's Japanese locale too: Wine's start in it costs more than
  # in the C locale (about 5 ms here), for any program.
  out=$(mktemp -d)
  trap 'cleanup; rm -rf "$out"' EXIT
  for _ in $(seq "$rounds"); do
    b=$(start_once bare jp wine "$tool" bare 60)
    p=$(start_once "Corvane CD PLAYER" jp wine "$exe")
    echo "$b" >>"$out/bare"
    echo "$p" >>"$out/player"
    echo "$p / $b" | bc -l >>"$out/player-ratio"
    if [ -n "$before" ]; then
      o=$(start_once "Corvane CD PLAYER" jp wine "$before")
      echo "$o" >>"$out/before"
      echo "$o / $b" | bc -l >>"$out/before-ratio"
    fi
  done
  printf 'start to window shown, medians of %s rounds:\n' "$rounds"
  printf '  bare window    %6.3f s\n' "$(median <"$out/bare")"
  printf '  player         %6.3f s  %5.2f x bare\n' "$(median <"$out/player")" "$(median <"$out/player-ratio")"
  [ -n "$before" ] &&
    printf '  before         %6.3f s  %5.2f x bare  (%s)\n' "$(median <"$out/before")" "$(median <"$out/before-ratio")" "$before"
fi
