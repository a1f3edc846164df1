#!/usr/bin/env bash
# The image drive's own sound under Wine, recorded from the null sink's monitor and held
# against the disc's bytes: where the first sound heard lies against the play position,
# and what is lost or put in on the way, with the host idle and then loaded (a busy real-time loop
# on the program's one CPU for LOAD_SECONDS, 4 by default: longer than the 2.9 s read
# ahead), beside a plain waveOut program recorded the same way. Also the positions the
# drive reported meanwhile.
#   bench/image_sound_wine.sh [SOUNDBENCH.EXE] [WORKDIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${2:-$root/build/bench-sound}
load_seconds=${LOAD_SECONDS:-4}
cpu=${CPU:-3}
source "$root/bench/wine_sound.sh"
prepare_disc "${1:-$root/build/win32/soundbench.exe}" "$work" soundbench-image.exe
start_pulse "$work/pulse-image"
trap 'kill "$pulse_pid" 2>/dev/null || true' EXIT
bin="Z:$PWD/disc74.bin"
for run in plain idle loaded; do
  parec -d null.monitor --format=s16le --rate=44100 --channels=2 --raw > "heard-$run.raw" &
  rec_pid=$!
  sleep 1
  if [ "$run" = plain ]; then
    # The control: a plain waveOut program playing the disc from its start, as the recording
    # of any program comes out here.
    lba=0
    taskset -c "$cpu" "$root/scripts/wine-run" "$bench" plain "${bin//\//\\}" 12 > "polls-$run.txt" 2>/dev/null &
  else
    lba=20000
    taskset -c "$cpu" "$root/scripts/wine-run" "$bench" image "$cue" 12 "$lba" > "polls-$run.txt" 2>/dev/null &
  fi
  bench_pid=$!
  if [ "$run" = loaded ]; then
    sleep 5
    # Ends by itself: a real-time loop leaves no time on its CPU for a timeout's signal.
    taskset -c "$cpu" chrt -f 10 python3 -c 'import sys, time
end = time.monotonic() + float(sys.argv[1])
while time.monotonic() < end: pass' "$load_seconds"
  fi
  wait "$bench_pid" || true
  sleep 1
  kill "$rec_pid"
  wait "$rec_pid" 2>/dev/null || true
  python3 - "$run" "heard-$run.raw" disc74.bin "$lba" "polls-$run.txt" <<'PY'
import sys
run, heard_path, bin_path, lba, polls_path = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
S = 2352
heard = open(heard_path, 'rb').read()
disc = open(bin_path, 'rb').read()
nz = next((i for i in range(0, len(heard) - 3, 4) if heard[i:i + 4] != b'\0\0\0\0'), None)
if nz is None:
    print(f'{run}: nothing was heard'); sys.exit(0)
# The disc around the play position; the first bytes heard may be a partly rendered frame.
base = max(0, (lba - 750) * S)
near = disc[base:(lba + 1500) * S]
first, start = nz, -1
while start < 0 and first < nz + 4000:
    start = near.find(heard[first:first + 4096])
    first += 4
if start < 0:
    print(f'{run}: the first sound heard is not near the play position'); sys.exit(0)
start += base
print(f'{run}: the first sound heard is {(start - lba * S) / 4:+.0f} sample frames from the play position '
      f'(sector {start / S:.2f}, played from {lba})')
# Walk on from a second later: the null sink's monitor drops up to about half a second at a
# stream's start even for a plain waveOut program (soundbench plain), so the first second
# is not judged. Matching runs, silence put in (the device ran dry), disc bytes left out.
h = first + 176400
d = near.find(heard[h:h + 4096]) + base
matched, gaps, gap_frames, skipped, doubled, unknown = 0, 0, 0, 0, 0, 0
while h + 4096 <= len(heard) and d < len(disc):
    n = 0
    while h + n < len(heard) and d + n < len(disc) and heard[h + n] == disc[d + n]:
        n += 1
    n -= n % 4
    matched += n; h += n; d += n
    if h + 4096 > len(heard):
        break
    z = h
    while z + 4 <= len(heard) and heard[z:z + 4] == b'\0\0\0\0':
        z += 4
    if z + 4096 > len(heard):
        break  # the end: silence after play stopped
    if z > h:
        gaps += 1; gap_frames += (z - h) // 4; h = z
    at = disc.find(heard[h:h + 4096], max(0, d - S * 75), d + S * 750)
    if at < 0:
        # A frame the sink rendered in part (at the edge of a stretch of silence).
        h += 4; unknown += 4
        continue
    if at >= d:
        skipped += at - d
    else:
        doubled += d - at
    d = at
print(f'{run}: after the first second, {matched / S / 75:.2f} s heard as the disc holds it; {gaps} stretches of silence put in '
      f'({gap_frames / 44100:.3f} s); {skipped / 4:.0f} sample frames left out, {doubled / 4:.0f} heard twice, '
      f'{unknown / 4:.0f} not of the disc')
polls = [l.split() for l in open(polls_path) if l.startswith('poll')]
if polls:
    last = polls[-1]
    print(f'{run}: last poll {float(last[1]) / 1000:.2f} s after Play showed sector {last[4]}, '
          f'{(int(last[4]) - lba) / 75:.2f} s into the play')
PY
done
