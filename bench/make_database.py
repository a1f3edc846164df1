#!/usr/bin/env python3
"""A title database of N discs of 12 titled tracks for the listing benchmark.
   make_database.py FILE.DCK N"""
import struct
import sys

path, discs = sys.argv[1], int(sys.argv[2])
tracks = 12
header = b'Corvane Audio CD Data Base System Ver1.00   '
assert len(header) == 44


def text(b):
    return struct.pack('<I', len(b)) + b


with open(path, 'wb') as f:
    f.write(header)
    for n in range(discs):
        key = [150 + 4500 * 50 + n, tracks] + [150 + t * 20000 for t in range(tracks)]
        program = [11, 0, 5]
        texts = text(b'Album %d' % n) + text(b'\xb1\xb0\xc3\xa8\xbd\xc4')
        for t in range(tracks):
            texts += text(b'\x8b\xc8\x96\xbc %d' % (t + 1)) + text(b'\x89\xcc\x8e\xe8')
        area = struct.pack('<I', 4 + len(texts)) + texts
        body = struct.pack('<I', len(key)) + struct.pack('<%dI' % len(key), *key)
        body += struct.pack('<I', len(program)) + struct.pack('<%dI' % len(program), *program) + area
        f.write(struct.pack('<I', 4 + len(body)) + body)
