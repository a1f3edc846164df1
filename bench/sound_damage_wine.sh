#!/usr/bin/env bash
# A damaged spot as digital playback sounds under Wine: the player window plays a short
# disc of random samples (three tracks of 4 s) to its end from an image drive whose disc
# has ten sectors the drive's C2 error pointers flag (400 to 409), recorded from a null
# sink's monitor and held against the disc sample by sample. The flagged sectors should
# be heard as 5,880 samples of silence, the rest as the disc.
#   bench/sound_damage_wine.sh [SOUNDBENCH.EXE] [WORKDIR]
# DAMAGE="400 10 c2" by default (a damage file's line: LBA COUNT c2|unstable|silent).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(realpath -m "${2:-$root/build/bench-damage}")
damage=${DAMAGE:-400 10 c2}
source "$root/bench/wine_sound.sh"
prepare_disc "${1:-$root/build/win32/soundbench.exe}" "$work" soundbench-damage.exe
python3 - <<'PY'
import os
with open('short.bin', 'wb') as f:
    f.write(os.urandom(900 * 2352))
with open('short.cue', 'w') as f:
    f.write('FILE "short.bin" BINARY\n')
    for t in range(3):
        lba = t * 300
        f.write('  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n' % (t + 1, lba // 4500, lba // 75 % 60, lba % 75))
PY
echo "$damage" > short.damage
cue="Z:$PWD/short.cue|damage=Z:$PWD/short.damage"
cue=${cue//\//\\}
start_pulse "$work/pulse-damage"
trap 'kill "$pulse_pid" 2>/dev/null || true' EXIT
parec -d null.monitor --format=s16le --rate=44100 --channels=2 --raw > heard.raw &
rec_pid=$!
sleep 1
"$root/scripts/wine-run" "$bench" ending "$cue" normal > log.txt 2>&1 || true
sleep 1
kill "$rec_pid"
wait "$rec_pid" 2>/dev/null || true
grep -v '^poll' log.txt | sed 's/^/  /' || true
python3 "$root/bench/heard_segments.py" damaged heard.raw short.bin $((900 * 588))
