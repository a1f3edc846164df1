#!/usr/bin/env python3
"""deckinfo rip from outside: a whole disc saved through the player's worker, each file read
back by Python's wave module and by sox, its samples compared with the image's own bytes
cut at the sheet's INDEX 01 lines, its CRC with zlib's; the identifiers of toc; the
failures' exit codes.

  deckinfo_rip.py --deckinfo PATH --cue DEMO.cue [--wine WINE-RUN] --work DIR
With --wine, PATH is deckinfo.exe under Wine and the disc is an image drive of
DECKPLAY_IMAGES, as the player would see it.
"""
import argparse, json, os, re, shutil, subprocess, sys, unittest, wave, zlib

ARGS = None


def win_path(p):
    return 'Z:' + os.path.abspath(p).replace('/', '\\')


def run(*args, env_images=True, drive_options=''):
    """drive_options: the image entry's own options ('|offset=+667'), as the user writes them."""
    cmd = [ARGS.deckinfo] + list(args)
    env = dict(os.environ)
    if ARGS.wine:
        cmd = [ARGS.wine] + cmd
        if env_images:
            env['DECKPLAY_IMAGES'] = win_path(ARGS.cue) + drive_options
    else:
        cmd += ['--image', ARGS.cue + drive_options]
    return subprocess.run(cmd, capture_output=True, env=env, timeout=240)


def host(p):
    return win_path(p) if ARGS.wine else p


def drive_args():
    """Under Wine the image drive comes after any real drive: pick it by its product id."""
    if not ARGS.wine:
        return []
    r = run('drives', '--json')
    drives = json.loads(r.stdout)
    for d in drives:
        if d['transports'] and d['vendor'] == 'CORVEMU':
            return ['--drive', str(d['index'])]
    return ['--drive', str(len(drives) - 1)]


def tracks_of_sheet(cue):
    """(start, end) LBAs of each track from the sheet's INDEX 01 and the BIN's size."""
    with open(cue, encoding='latin-1') as f:
        text = f.read()
    starts = []
    for m, s, f in re.findall(r'INDEX 01 (\d+):(\d+):(\d+)', text):
        starts.append((int(m) * 60 + int(s)) * 75 + int(f))
    binname = re.search(r'^\s*FILE "([^"]+)"', text, re.M).group(1)
    binpath = os.path.join(os.path.dirname(cue), binname)
    total = os.path.getsize(binpath) // 2352
    with open(binpath, 'rb') as f:
        return list(zip(starts, starts[1:] + [total])), f.read()


class Rip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tracks, cls.image = tracks_of_sheet(ARGS.cue)
        cls.drive = drive_args()

    def folder(self, name):
        d = os.path.join(ARGS.work, name)
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        return d

    def test_whole_disc(self):
        out = self.folder('all')
        log = os.path.join(out, 'rip.json')
        r = run('rip', *self.drive, '--all', '--out', host(out), '--name', 'Song', '--verify',
                '--log', host(log), '--json')
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, b'')  # no progress line when the output is not a terminal
        report = json.loads(r.stdout)
        with open(log) as f:
            self.assertEqual(json.load(f), report)
        self.assertTrue(report['complete'])
        self.assertEqual(len(report['tracks']), len(self.tracks))
        for n, ((start, end), t) in enumerate(zip(self.tracks, report['tracks']), 1):
            path = os.path.join(out, 'Song%02d.WAV' % n)
            pcm = self.image[start * 2352:end * 2352]
            with wave.open(path) as w:
                self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate()), (2, 2, 44100))
                self.assertEqual(w.getnframes(), (end - start) * 588)
                self.assertTrue(w.readframes(w.getnframes()) == pcm, path)
            self.assertEqual(os.path.getsize(path), 44 + len(pcm))
            sox = subprocess.run(['sox', '--i', '-s', path], capture_output=True, text=True)
            self.assertEqual(sox.returncode, 0, sox.stderr)
            self.assertEqual(int(sox.stdout), (end - start) * 588)
            self.assertEqual(t['crc32'], '%08X' % zlib.crc32(pcm))
            self.assertEqual((t['tocSectors'], t['sectors'], t['samples']), (end - start, end - start, (end - start) * 588))
            self.assertTrue(t['complete'] and t['verified'])
            self.assertEqual(t['testCrc32'], t['copyCrc32'])

    def test_one_track_text(self):
        out = self.folder('one')
        path = os.path.join(out, 'two.wav')
        r = run('rip', *self.drive, '--track', '2', '--out', host(path))
        self.assertEqual(r.returncode, 0, r.stderr)
        start, end = self.tracks[1]
        with open(path, 'rb') as f:
            self.assertTrue(f.read()[44:] == self.image[start * 2352:end * 2352])
        self.assertIn(b'every file complete', r.stdout)
        self.assertIn(('CRC32 %08X' % zlib.crc32(self.image[start * 2352:end * 2352])).encode(), r.stdout)

    def test_drive_with_a_read_offset(self):
        # The entry's options reach the drive on this path too: corrected, the files are the
        # sheet's tracks, but for the disc's last 667 samples that the drive cannot reach.
        out = self.folder('offset')
        r = run('rip', *self.drive, '--all', '--out', host(out), '--offset', '+667', '--json',
                drive_options='|offset=+667')
        self.assertEqual(r.returncode, 0, r.stdout)
        report = json.loads(r.stdout)
        self.assertEqual(report['readOffset'], 667)
        for n, (start, end) in enumerate(self.tracks, 1):
            pcm = self.image[start * 2352:end * 2352]
            if n == len(self.tracks):
                pcm = pcm[:-667 * 4] + bytes(667 * 4)
            with open(os.path.join(out, 'TRACK%02d.WAV' % n), 'rb') as f:
                self.assertTrue(f.read()[44:] == pcm, n)
        self.assertEqual(report['tracks'][-1]['edgeSilenceSamples'], 667)

    def test_failures(self):
        out = self.folder('fail')
        cases = [
            ('no such track', ['--track', '99', '--out', host(os.path.join(out, 'x.wav'))]),
            ('folder missing', ['--all', '--out', host(os.path.join(out, 'missing'))]),
            ('nothing asked', ['--out', host(out)]),
        ]
        for label, args in cases:
            with self.subTest(label):
                r = run('rip', *self.drive, *args)
                self.assertNotEqual(r.returncode, 0)
                self.assertTrue(r.stderr.startswith(b'deckinfo: '), r.stderr)
        # A folder that is missing, or is a file, would fail every track: said once, naming
        # the folder, before anything is read or written.
        missing = os.path.join(out, 'missing')
        a_file = os.path.join(out, 'a-file')
        with open(a_file, 'wb') as f:
            f.write(b'not a folder')
        for label, folder, reason in [('missing', missing, 'the folder does not exist'),
                                      ('a file', a_file, 'not a folder')]:
            with self.subTest(label):
                r = run('rip', *self.drive, '--all', '--out', host(folder))
                self.assertEqual(r.returncode, 1)
                err = r.stderr.decode('utf-8')
                self.assertEqual(err.count('deckinfo: '), 1, err)
                self.assertIn(os.path.basename(folder), err)
                self.assertIn(reason, err)
                self.assertEqual(r.stdout, b'')
        r = run('rip', *self.drive, '--all', '--out', host(missing), '--json')
        self.assertEqual(r.returncode, 1)
        report = json.loads(r.stdout)
        self.assertEqual((report['exitStatus'], report['systemError']), (1, 3))
        self.assertNotIn('tracks', report)
        self.assertEqual(os.listdir(out), ['a-file'])
        os.remove(a_file)
        # With --json a failed rip is still one document: the report, with the error in it.
        # Track 1's temporary name is taken by a file that is not the ripper's.
        with open(os.path.join(out, 'TRACK01.WAV.part'), 'wb') as f:
            f.write(b'not a part file of the ripper')
        r = run('rip', *self.drive, '--all', '--out', host(out), '--json')
        self.assertEqual(r.returncode, 1)
        report = json.loads(r.stdout)
        self.assertEqual((report['result'], report['complete'], report['exitStatus']), (32, False, 1))
        self.assertFalse(any(t['complete'] for t in report['tracks']))
        # The file and the reason in words, the number beside them; no checksums of tracks
        # never read.
        self.assertIn('TRACK01.WAV', report['error'])
        self.assertNotRegex(report['error'], r'\(\d+\)$')
        self.assertEqual(report['systemError'], 80)
        self.assertFalse(any('crc32' in t or 'accurateRipV1' in t for t in report['tracks']))
        self.assertEqual(os.listdir(out), ['TRACK01.WAV.part'])

    def test_checksums_only_for_complete_files(self):
        out = self.folder('partial')
        # Track 3 cannot be created: its temporary name is taken by a file that is not ours.
        with open(os.path.join(out, 'TRACK03.WAV.part'), 'wb') as f:
            f.write(b'not a part file of the ripper')
        r = run('rip', *self.drive, '--all', '--out', host(out))
        self.assertEqual(r.returncode, 1)
        text = r.stdout.decode('utf-8')
        per_track = re.split(r'^track ', text, flags=re.M)[1:]
        self.assertEqual(len(per_track), len(self.tracks))
        for n, block in enumerate(per_track, 1):
            self.assertEqual('CRC32 ' in block, n < 3, block)
        self.assertNotIn('00000000', text)
        self.assertIn('failed: ', per_track[2])
        self.assertRegex(r.stderr.decode('utf-8'), r'^deckinfo: rip failed: track 3: .*TRACK03\.WAV')

    def test_progress_line_at_most_ten_times_a_second(self):
        if ARGS.wine:
            self.skipTest('a terminal of the host is not a console under Wine')
        import pty, time
        out = self.folder('progress')
        main, tty = pty.openpty()
        began = time.monotonic()
        p = subprocess.Popen([ARGS.deckinfo, 'rip', '--all', '--out', out, '--image', ARGS.cue],
                             stdout=subprocess.DEVNULL, stderr=tty)
        os.close(tty)
        shown = b''
        while True:
            try:
                chunk = os.read(main, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        self.assertEqual(p.wait(timeout=120), 0)
        seconds = time.monotonic() - began
        os.close(main)
        drawn = shown.count(b'saving: track')
        self.assertGreaterEqual(drawn, 1)
        self.assertLessEqual(drawn, 10 * seconds + 2, (drawn, seconds))

    def test_image_round_trip(self):
        out = self.folder('image')
        cue = os.path.join(out, 'copy.cue')
        r = run('image', *self.drive, '--out', host(cue), '--json')
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(out)), ['copy.bin', 'copy.cdt', 'copy.cue'])
        with open(os.path.join(out, 'copy.bin'), 'rb') as f:
            self.assertTrue(f.read() == self.image)
        with open(cue, encoding='latin-1') as f:
            sheet = f.read()
        with open(ARGS.cue, encoding='latin-1') as f:
            original = f.read()
        index = r'INDEX (\d\d) (\d\d:\d\d:\d\d)'
        self.assertEqual(re.findall(index, sheet), re.findall(index, original))
        # The copy as an image drive: the same TOC and CD-TEXT as the original.
        def look(sheet_path, *command):
            cmd = [ARGS.deckinfo, *command, '--json']
            env = dict(os.environ)
            if ARGS.wine:
                cmd = [ARGS.wine] + cmd
                env['DECKPLAY_IMAGES'] = win_path(sheet_path)
                cmd += self.drive
            else:
                cmd += ['--image', sheet_path]
            got = subprocess.run(cmd, capture_output=True, env=env, timeout=120)
            self.assertEqual(got.returncode, 0, got.stderr)
            return json.loads(got.stdout)
        for command in ('toc', 'cdtext'):
            with self.subTest(command):
                self.assertEqual(look(cue, command), look(ARGS.cue, command))
        self.check_peers_read(cue, look(ARGS.cue, 'cdtext'))

    def check_peers_read(self, cue, cdtext):
        """libcdio takes the .cdt (the Japanese block is only there), cuetools the sheet's
        own TITLE and PERFORMER lines, which come from the first block."""
        texts = {(e['block'], e['track'], e['packType']): e['text'] for e in cdtext['entries']}
        for cdt in (os.path.splitext(cue)[0] + '.cdt', os.path.splitext(ARGS.cue)[0] + '.cdt'):
            with open(cdt, 'rb') as f:
                packs = f.read()
            self.assertEqual(len(packs) % 18, 0, cdt)
            self.assertEqual(packs[0] & 0xF0, 0x80, cdt)
        info = subprocess.run(['cd-info', '--no-device-info', '--no-cddb', '--cue-file', os.path.basename(cue)],
                              capture_output=True, cwd=os.path.dirname(cue), timeout=60)
        shown = info.stdout.decode('utf-8', 'replace') + info.stderr.decode('utf-8', 'replace')
        self.assertNotIn('CD-Text size', shown)
        self.assertNotIn('failed to parse CD-TEXT', shown)
        self.assertIn("Language 1 'Japanese'", shown)
        self.assertIn('TITLE: %s' % texts[(1, 0, 0x80)], shown)
        printed = subprocess.run(['cueprint', '-d', '%T|%P\n', '-t', '%n|%t|%p\n', cue], capture_output=True,
                                 timeout=60)
        self.assertEqual(printed.returncode, 0, printed.stderr)
        lines = printed.stdout.decode('utf-8').splitlines()
        self.assertEqual(lines[0], '%s|%s' % (texts[(0, 0, 0x80)], texts[(0, 0, 0x81)]))
        for n in range(1, len(self.tracks) + 1):
            self.assertIn('%d|%s|%s' % (n, texts[(0, n, 0x80)], texts[(0, n, 0x81)]), lines)

    def test_image_of_a_disc_with_catalog_and_isrc(self):
        src = self.folder('coded-src')
        # Track 2 with a 2-second pregap, track 3 may be copied and has indexes 02 and 03.
        lengths = [1000, 750, 1200]
        with open(os.path.join(src, 'c.bin'), 'wb') as f:
            f.write(os.urandom(sum(lengths) * 2352))
        starts = [0, 1000, 1750]
        def msf(lba):
            return '%02d:%02d:%02d' % (lba // 4500, lba // 75 % 60, lba % 75)
        with open(os.path.join(src, 'c.cue'), 'w') as f:
            f.write('CATALOG 4988001234567\nFILE "c.bin" BINARY\n'
                    '  TRACK 01 AUDIO\n    ISRC JPAB09912345\n    INDEX 01 00:00:00\n'
                    '  TRACK 02 AUDIO\n    INDEX 00 %s\n    INDEX 01 %s\n'
                    '  TRACK 03 AUDIO\n    FLAGS DCP\n    ISRC USXYZ2600001\n    INDEX 01 %s\n'
                    '    INDEX 02 %s\n    INDEX 03 %s\n'
                    % (msf(850), msf(1000), msf(1750), msf(2125), msf(2500)))
        out = self.folder('coded')
        cue = os.path.join(out, 'copy.cue')
        args = ['image', '--out', host(cue)]
        cmd = [ARGS.deckinfo] + args
        env = dict(os.environ)
        if ARGS.wine:
            cmd = [ARGS.wine] + cmd + self.drive
            env['DECKPLAY_IMAGES'] = win_path(os.path.join(src, 'c.cue'))
        else:
            cmd += ['--image', os.path.join(src, 'c.cue')]
        r = subprocess.run(cmd, capture_output=True, env=env, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(cue) as f:
            sheet = f.read().replace('\r\n', '\n')
        self.assertIn('CATALOG 4988001234567\n', sheet)
        self.assertIn('TRACK 01 AUDIO\n    ISRC JPAB09912345\n', sheet)
        self.assertIn('TRACK 02 AUDIO\n    INDEX 00 %s\n    INDEX 01 %s\n' % (msf(850), msf(1000)), sheet)
        self.assertIn('TRACK 03 AUDIO\n    FLAGS DCP\n    ISRC USXYZ2600001\n    INDEX 01 %s\n'
                      '    INDEX 02 %s\n    INDEX 03 %s\n' % (msf(1750), msf(2125), msf(2500)), sheet)
        self.assertNotIn('CDTEXTFILE', sheet)
        with open(os.path.join(out, 'copy.bin'), 'rb') as a, open(os.path.join(src, 'c.bin'), 'rb') as b:
            self.assertTrue(a.read() == b.read())

    def image_and_look(self, src_cue, out_dir):
        """deckinfo image of the sheet's disc into out_dir/copy.cue; toc and cdtext of both."""
        cue = os.path.join(out_dir, 'copy.cue')
        def deck(sheet_path, *args):
            cmd = [ARGS.deckinfo, *args]
            env = dict(os.environ)
            if ARGS.wine:
                cmd = [ARGS.wine] + cmd + self.drive
                env['DECKPLAY_IMAGES'] = win_path(sheet_path)
            else:
                cmd += ['--image', sheet_path]
            got = subprocess.run(cmd, capture_output=True, env=env, timeout=120)
            self.assertEqual(got.returncode, 0, got.stderr)
            return got.stdout
        deck(src_cue, 'image', '--out', host(cue))
        looks = [{c: json.loads(deck(p, c, '--json')) for c in ('toc', 'cdtext')} for p in (src_cue, cue)]
        return cue, looks[0], looks[1]

    def test_image_of_discs_with_data_tracks(self):
        """An enhanced CD (audio session, then a Mode 2 data session) and a mixed-mode disc
        (Mode 1 data track 1, then audio) imaged and loaded back."""
        def msf(lba):
            return '%02d:%02d:%02d' % (lba // 4500, lba // 75 % 60, lba % 75)
        def bcd(v):
            return (v // 10) << 4 | v % 10
        def data_sectors(first_lba, count, mode):
            out = bytearray()
            for lba in range(first_lba, first_lba + count):
                a = lba + 150
                header = bytes([bcd(a // 4500), bcd(a // 75 % 60), bcd(a % 75), mode])
                sub = bytes([0, 0, 0x08, 0] * 2) if mode == 2 else b''  # form 1 sub-header
                body = os.urandom(2352 - 16 - len(sub))
                out += b'\x00' + b'\xff' * 10 + b'\x00' + header + sub + body
            return bytes(out)
        with open(os.path.join(os.path.dirname(ARGS.cue), 'demo.cdt'), 'rb') as f:
            cdt = f.read()
        # (BIN pieces, sheet body, sheet mode of the data track, data track's BIN range)
        enhanced = ([os.urandom(900 * 2352), data_sectors(900 + 11400, 600, 2)],
                    '  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
                    '  TRACK 02 AUDIO\n    INDEX 00 %s\n    INDEX 01 %s\n'
                    '  REM SESSION 02\n  TRACK 03 MODE2/2352\n    INDEX 01 %s\n' % (msf(350), msf(400), msf(900)),
                    'MODE2/2352', (900, 1500))
        mixed = ([data_sectors(0, 700, 1), os.urandom(1000 * 2352)],
                 '  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
                 '  TRACK 02 AUDIO\n    INDEX 00 %s\n    INDEX 01 %s\n'
                 '  TRACK 03 AUDIO\n    FLAGS PRE\n    INDEX 01 %s\n' % (msf(700), msf(850), msf(1300)),
                 'MODE1/2352', (0, 700))
        for name, (pieces, body, mode, (first, end)) in (('enhanced', enhanced), ('mixed', mixed)):
            with self.subTest(name):
                src = self.folder(name + '-src')
                source_bin = b''.join(pieces)
                with open(os.path.join(src, 'd.bin'), 'wb') as f:
                    f.write(source_bin)
                with open(os.path.join(src, 'd.cdt'), 'wb') as f:
                    f.write(cdt)
                with open(os.path.join(src, 'd.cue'), 'w') as f:
                    f.write('CDTEXTFILE "d.cdt"\nFILE "d.bin" BINARY\n' + body)
                cue, original, copy = self.image_and_look(os.path.join(src, 'd.cue'), self.folder(name))
                self.assertEqual(copy, original)
                self.assertTrue(any(t['controlAdr'] & 4 for t in copy['toc']['tracks']))
                with open(cue) as f:
                    sheet = f.read().replace('\r\n', '\n')
                self.assertIn('TRACK %02d %s\n' % (3 if name == 'enhanced' else 1, mode), sheet)
                self.assertEqual('REM SESSION 02' in sheet, name == 'enhanced')
                out = os.path.dirname(cue)
                with open(os.path.join(out, 'copy.bin'), 'rb') as f:
                    copied = f.read()
                # The BIN holds every readable sector as the source has it, data tracks raw.
                self.assertEqual(len(copied), len(source_bin))
                self.assertTrue(copied[first * 2352:end * 2352] == source_bin[first * 2352:end * 2352])
                self.assertTrue(copied == source_bin)
                with open(os.path.join(out, 'copy.cdt'), 'rb') as f:
                    self.assertTrue(f.read() == cdt)

    def test_toc_identifiers(self):
        r = run('toc', *self.drive, '--json')
        self.assertEqual(r.returncode, 0, r.stderr)
        ids = json.loads(r.stdout)['discIds']
        # The demo disc's identifiers as libdiscid and whipper compute them from its TOC.
        self.assertEqual(ids['freedb'], '1a008205')
        self.assertEqual(ids['musicBrainz'], 'iycxkOUzW4bVdoepfv7kK2MUox4-')
        self.assertEqual(ids['accurateRip'], 'dBAR-005-00006f54-00020af4-1a008205.bin')


if __name__ == '__main__':
    p = argparse.ArgumentParser()
    p.add_argument('--deckinfo', required=True)
    p.add_argument('--cue', required=True)
    p.add_argument('--wine')
    p.add_argument('--work', required=True)
    ARGS, rest = p.parse_known_args()
    os.makedirs(ARGS.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
