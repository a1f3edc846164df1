#!/usr/bin/env bash
# Digital playback of a whole 74-minute image disc under Wine in real time, through a
# PulseAudio null sink of its own (bench/wine_sound.sh), with
# the working set, private bytes and handle count printed every EVERY seconds (30 by
# default): memory must stay flat from the first track to the end of the disc. Beside it,
# host.log samples the Wine process from the host (resident and virtual size, threads, open
# files), as Wine answers no handle count.
#   bench/sound_disc_wine.sh [SOUNDBENCH.EXE] [WORKDIR]    (SECONDS_TO_PLAY=4470 by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${2:-$root/build/bench-sound}
seconds=${SECONDS_TO_PLAY:-4470}
every=${EVERY:-30}
source "$root/bench/wine_sound.sh"
prepare_disc "${1:-$root/build/win32/soundbench.exe}" "$work" soundbench.exe
start_pulse "$work/pulse"
trap 'kill "$pulse_pid" 2>/dev/null || true' EXIT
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
