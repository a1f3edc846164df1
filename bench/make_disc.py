#!/usr/bin/env python3
"""A disc image of random audio for the rip benchmarks: NAME.bin and NAME.cue, 20 tracks.
   make_disc.py NAME SECTORS"""
import os
import sys

name, sectors = sys.argv[1], int(sys.argv[2])
tracks = 20
with open(name + '.bin', 'wb') as f:
    left = sectors
    while left:
        n = min(left, 4096)
        f.write(os.urandom(n * 2352))
        left -= n
with open(name + '.cue', 'w') as f:
    f.write('FILE "%s.bin" BINARY\n' % name)
    for t in range(tracks):
        lba = sectors * t // tracks
        f.write('  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n' % (t + 1, lba // 4500, lba // 75 % 60, lba % 75))
