#!/usr/bin/env python3
"""A recording of the sound device held against a disc of random samples, sample by sample:
the runs of the disc heard in order, the silence between them, and how far the last sound
heard falls short of where play should have ended.
   heard_segments.py NAME HEARD.raw DISC.bin END_SAMPLE
END_SAMPLE: the disc's sample (4-byte frame from the disc's start) after the last one play
should reach."""
import sys

name, heard_path, disc_path, end = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
heard = open(heard_path, 'rb').read()
disc = open(disc_path, 'rb').read()
heard = heard[:len(heard) // 4 * 4]
n = len(heard) // 4
# Two samples of random audio are as good as unique on a short disc.
where = {}
for i in range(0, len(disc) // 4 - 1):
    where.setdefault(disc[4 * i:4 * i + 8], i)


def at(i):
    return where.get(heard[4 * i:4 * i + 8])


segments = []  # [first sample heard, first disc sample, samples]
i = 0
while i < n - 1:
    d = at(i)
    if d is None:
        i += 1
        continue
    start, dstart = i, d
    while i < n and 4 * (dstart + i - start) + 4 <= len(disc) and \
            heard[4 * i:4 * i + 4] == disc[4 * (dstart + i - start):4 * (dstart + i - start) + 4]:
        i += 1
    segments.append([start, dstart, i - start])
if not segments:
    print(f'{name}: nothing of the disc was heard')
    sys.exit(0)


def zeros(a, b):
    return all(heard[4 * k:4 * k + 4] == b'\0\0\0\0' for k in range(a, b))


parts = []
for k, (h, d, c) in enumerate(segments):
    if k:
        ph, pd, pc = segments[k - 1]
        gap = h - (ph + pc)
        jump = d - (pd + pc)
        what = 'silence' if gap and zeros(ph + pc, h) else 'other sound' if gap else ''
        parts.append(f'  then {gap} samples {what} and the disc {jump:+d} samples on (at disc sample {d}, '
                     f'sector {d / 588:.2f})')
    parts.append(f'  {c} samples of the disc from sample {d} (sector {d / 588:.2f}) to {d + c}')
last = segments[-1]
heard_end = last[1] + last[2]
print(f'{name}: {len(segments)} runs of the disc heard; the last sound heard is disc sample {heard_end}, '
      f'{end - heard_end} samples ({(end - heard_end) / 44100:.3f} s) before the end of play at {end}')
for p in parts:
    print(p)
