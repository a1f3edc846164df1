#!/usr/bin/env bash
# Digital playback of a whole 74-minute image disc under Wine in real time, through a
# PulseAudio null sink of its own (bench/wine_pulse.sh), with
# the working set, private bytes and handle count printed every EVERY seconds (30 by
# default): memory must stay flat from the first track to the end of the disc. Beside it,
# host.log samples the Wine process from the host (resident and virtual size, threads, open
# files), as Wine answers no handle count.
#   bench/sound_disc_wine.sh [SOUNDBENCH.EXE] [WORKDIR]    (SECONDS_TO_PLAY=4470 by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=$(realpath "${1:-$root/build/win32/soundbench.exe}")
work=${2:-$root/build/bench-sound}
seconds=${SECONDS_TO_PLAY:-4470}
every=${EVERY:-30}
mkdir -p "$work"
cd "$work"
# A copy runs, so that a build meanwhile (the linker rewrites in place) leaves it alone.
[ "$bench" = "$work/soundbench.exe" ] || cp "$bench" soundbench.exe
bench=$work/soundbench.exe
[ -f disc74.bin ] || python3 "$root/bench/make_disc.py" disc74 333000

source "$root/bench/wine_pulse.sh"
start_pulse "$work/pulse"
trap 'kill "$pulse_pid" 2>/dev/null || true' EXIT

export DECK_WINEPREFIX=${DECK_WINEPREFIX:-$root/build/wineprefix-sound}
cue="Z:$work/disc74.cue"
cue=${cue//\//\\}
(
  t0=$(date +%s)
  while sleep "$every"; do
    pid=$(pgrep -f -n "soundbench.exe digital .*disc74.cue" || true)
    [ -n "$pid" ] || continue
    printf 'host %6d s  %s  threads %s  files %s\n' $(($(date +%s) - t0)) \
      "$(awk '/^VmRSS|^VmSize/{printf "%s %s KB  ", $1, $2}' /proc/$pid/status)" \
      "$(awk '/^Threads/{print $2}' /proc/$pid/status)" "$(ls /proc/$pid/fd | wc -l)"
  done
) > "$work/host.log" 2>/dev/null &
host_pid=$!
trap 'kill "$pulse_pid" "$host_pid" 2>/dev/null || true' EXIT
"$root/scripts/wine-run" "$bench" digital "$cue" "$seconds" "$every"
