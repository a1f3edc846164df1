#!/usr/bin/env bash
# The ends of digital playback under Wine, recorded from a null sink's monitor and held
# against a short disc of random samples (three tracks of 4 s) sample by sample: the player
# window playing to the end of the disc, one track of a programmed order, and a programmed
# order whose last entry is followed by another track on the disc; the image drive playing
# to the disc's end by itself; and a plain waveOut program that plays the disc's file once
# and resets its device as soon as the last buffer is marked done.
#   bench/sound_ends_wine.sh [SOUNDBENCH.EXE] [WORKDIR]
# RUNS="normal 2 3,1 image once once@600" by default; TRACK_SECTORS=300 (4 s a track).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(realpath -m "${2:-$root/build/bench-ends}")
runs=${RUNS:-normal 2 3,1 image once once@600}
track=${TRACK_SECTORS:-300}  # sectors a track
source "$root/bench/wine_sound.sh"
prepare_disc "${1:-$root/build/win32/soundbench.exe}" "$work" soundbench-ends.exe
python3 - <<PY
import os
with open('short.bin', 'wb') as f:
    f.write(os.urandom(3 * $track * 2352))
with open('short.cue', 'w') as f:
    f.write('FILE "short.bin" BINARY\n')
    for t in range(3):
        lba = t * $track
        f.write('  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n' % (t + 1, lba // 4500, lba // 75 % 60, lba % 75))
PY
cue="Z:$PWD/short.cue"
cue=${cue//\//\\}
bin="Z:$PWD/short.bin"
start_pulse "$work/pulse-ends"
trap 'kill "$pulse_pid" 2>/dev/null || true' EXIT
for run in $runs; do
  tag=${run//,/-}
  parec -d null.monitor --format=s16le --rate=44100 --channels=2 --raw > "heard-$tag.raw" &
  rec_pid=$!
  sleep 1
  case $run in
    once*) wait=${run#once}  # once, onceWAIT+PAD (ms), or once@CUT (a sector)
           cut=0
           case $wait in @*) cut=${wait#@}; wait=0 ;; esac
           "$root/scripts/wine-run" "$bench" once "${bin//\//\\}" "${wait%+*}" "${wait#*+}" "$cut" > "log-$tag.txt" 2>&1 || true
           end=$((3 * track))
           [ "$cut" = 0 ] || end=$cut ;;
    image) "$root/scripts/wine-run" "$bench" image "$cue" 10 $((2 * track)) > "log-$tag.txt" 2>&1 || true
           end=$((3 * track)) ;;
    normal) "$root/scripts/wine-run" "$bench" ending "$cue" normal > "log-$tag.txt" 2>&1 || true
            end=$((3 * track)) ;;
    *) "$root/scripts/wine-run" "$bench" ending "$cue" "$run" > "log-$tag.txt" 2>&1 || true
       end=$((${run##*,} * track)) ;;
  esac
  sleep 1
  kill "$rec_pid"
  wait "$rec_pid" 2>/dev/null || true
  grep -v '^poll' "log-$tag.txt" | sed 's/^/  /' || true
  python3 "$root/bench/heard_segments.py" "$run" "heard-$tag.raw" short.bin $((end * 588))
done
