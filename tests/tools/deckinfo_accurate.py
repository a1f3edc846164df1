#!/usr/bin/env python3
"""deckinfo against image drives that behave like real drives: read offsets corrected byte
for byte, damage found and repaired by secure reading, AccurateRip responses built by hand
and checked, the offset found from a response. The checksums in the responses come from
whipper's accuraterip-checksum over the image's own tracks, cut by Python, so both our
checksums and our offset correction are checked against an independent tool.

  deckinfo_accurate.py --deckinfo PATH --cue DEMO.cue --work DIR
"""
import argparse, json, os, re, shutil, struct, subprocess, sys, unittest, wave

ARGS = None


def run(image, *args):
    return subprocess.run([ARGS.deckinfo] + list(args) + ['--image', image], capture_output=True, timeout=240)


def sheet_tracks(cue):
    with open(cue, encoding='latin-1') as f:
        text = f.read()
    starts = [(int(m) * 60 + int(s)) * 75 + int(f) for m, s, f in re.findall(r'INDEX 01 (\d+):(\d+):(\d+)', text)]
    binpath = os.path.join(os.path.dirname(cue), re.search(r'^\s*FILE "([^"]+)"', text, re.M).group(1))
    with open(binpath, 'rb') as f:
        image = f.read()
    total = len(image) // 2352
    return list(zip(starts, starts[1:] + [total])), image


def write_wav(path, pcm):
    with wave.open(path, 'wb') as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(pcm)


def oracle(path, number, total, version):
    r = subprocess.run(['accuraterip-checksum', '--accuraterip-v%d' % version, path, str(number), str(total)],
                       capture_output=True, check=True, text=True)
    return int(r.stdout.split()[-1], 16)


def entry(ids, tracks):
    """One response entry: track count, the disc IDs, then (confidence, checksum, frame 450) per track."""
    out = struct.pack('<BIII', len(tracks), ids[0], ids[1], ids[2])
    for confidence, checksum in tracks:
        out += struct.pack('<BII', confidence, checksum, 0)
    return out


def pcm_of_file(path):
    with wave.open(path, 'rb') as w:
        return w.readframes(w.getnframes())


class Accurate(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tracks, cls.image = sheet_tracks(ARGS.cue)
        cls.work = ARGS.work
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)
        toc = json.loads(subprocess.run([ARGS.deckinfo, 'toc', '--json', '--image', ARGS.cue],
                                        capture_output=True, check=True).stdout)
        name = toc['discIds']['accurateRip'] if 'discIds' in toc else None
        if name is None:
            name = [v for k, v in toc.items() if isinstance(v, str) and v.startswith('dBAR-')][0]
        cls.name = name
        m = re.match(r'dBAR-(\d+)-([0-9a-f]{8})-([0-9a-f]{8})-([0-9a-f]{8})\.bin', name)
        cls.ids = tuple(int(m.group(i), 16) for i in (2, 3, 4))
        # The image's own tracks as WAV files and whipper's checksums of them.
        cls.v1, cls.v2, cls.own = [], [], []
        n = len(cls.tracks)
        for i, (a, b) in enumerate(cls.tracks):
            pcm = cls.image[a * 2352:b * 2352]
            path = os.path.join(cls.work, 'own%02d.wav' % (i + 1))
            write_wav(path, pcm)
            cls.own.append(pcm)
            cls.v1.append(oracle(path, i + 1, n, 1))
            cls.v2.append(oracle(path, i + 1, n, 2))
        # A response as the database gives it: a v1 entry, a v2 entry, and a pressing whose
        # track 3 differs.
        other = [(2, cls.v1[i] ^ (0x1111 if i == 2 else 0)) for i in range(n)]
        cls.response = os.path.join(cls.work, name)
        with open(cls.response, 'wb') as f:
            f.write(entry(cls.ids, [(7, x) for x in cls.v1]) + entry(cls.ids, [(12, x) for x in cls.v2]) +
                    entry(cls.ids, other))

    def folder(self, name):
        d = os.path.join(self.work, name)
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        return d

    def rip_all(self, image, *args):
        out = self.folder('rip')
        r = run(image, 'rip', '--all', '--out', out, '--json', *args)
        return r, json.loads(r.stdout), out

    def test_offsets_corrected_byte_for_byte(self):
        last = len(self.tracks) - 1
        for offset in (6, 667, 1858, -1164):
            for model, overread in (('mmc', False), ('mmc-overread', True)):
                with self.subTest(offset=offset, model=model):
                    image = '%s|offset=%+d|model=%s' % (ARGS.cue, offset, model)
                    args = ['--offset', str(offset)] + (['--overread'] if overread else [])
                    r, log, out = self.rip_all(image, *args)
                    self.assertEqual(r.returncode, 0, r.stdout)
                    self.assertEqual(log['readOffset'], offset)
                    for i, t in enumerate(log['tracks']):
                        pcm = pcm_of_file(os.path.join(out, 'TRACK%02d.WAV' % (i + 1)))
                        want = self.own[i]
                        edge = 0 if overread else abs(offset)
                        # Where the drive has no sector the samples are silence, and the log counts them.
                        if not overread and offset > 0 and i == last:
                            want = want[:len(want) - 4 * edge] + bytes(4 * edge)
                        if not overread and offset < 0 and i == 0:
                            want = bytes(4 * edge) + want[4 * edge:]
                        self.assertEqual(pcm, want, 'track %d' % (i + 1))
                        silent = (i == last and offset > 0) or (i == 0 and offset < 0)
                        self.assertEqual(t['edgeSilenceSamples'], edge if silent else 0, 'track %d' % (i + 1))

    def test_uncorrected_drive_does_not_match_and_correction_does(self):
        image = '%s|offset=+667' % ARGS.cue
        r, log, _ = self.rip_all(image, '--offset', '0', '--accuraterip', self.response)
        self.assertEqual(r.returncode, 1)
        self.assertTrue(all(t['accurateRip']['result'] == 'no match' for t in log['tracks']))
        r, log, _ = self.rip_all(image, '--offset', '667', '--overread', '--accuraterip', self.response)
        results = [t['accurateRip'] for t in log['tracks']]
        # Track 3's best match is the v2 entry (12) over the v1 one (7); the third pressing
        # adds its confidence to the totals except where it differs.
        self.assertTrue(all(a['result'] == 'accurate' for a in results), r.stdout)
        self.assertEqual([a['confidence'] for a in results], [12] * len(results))
        self.assertEqual([a['version'] for a in results], [2] * len(results))
        self.assertEqual(results[2]['totalConfidence'], 21)

    def test_known_drive_model_gives_the_default_offset(self):
        # The table knows this model's correction (+30); the drive reads as it.
        image = '%s|offset=+30|model=plextor-px-716a' % ARGS.cue
        r, log, _ = self.rip_all(image, '--accuraterip', self.response)
        self.assertEqual(log['readOffset'], 30)
        self.assertEqual(log['readOffsetSource'], 'known drive model')
        self.assertEqual(log['drive']['vendor'], 'PLEXTOR')
        self.assertTrue(all(t['accurateRip']['result'] == 'accurate' for t in log['tracks'][:-1]), r.stdout)

    def write_damage(self, text):
        path = os.path.join(self.work, 'disc.damage')
        with open(path, 'w') as f:
            f.write(text)
        return path

    def test_unstable_damage_is_repaired(self):
        damage = self.write_damage('# a scratch\n1000 1 unstable\n3000 3 unstable\n')
        for model in ('mmc', 'mmc-no-c2'):
            with self.subTest(model=model):
                image = '%s|offset=-1164|model=%s|damage=%s' % (ARGS.cue, model, damage)
                r, log, out = self.rip_all(image, '--offset', '-1164', '--secure', '--accuraterip', self.response)
                self.assertEqual(r.returncode, 0, r.stdout)
                self.assertEqual(log['readMode'], 'secure, C2 error pointers' if model == 'mmc' else
                                 'secure, every block read twice')
                for i in range(1, len(self.tracks)):
                    self.assertEqual(pcm_of_file(os.path.join(out, 'TRACK%02d.WAV' % (i + 1))), self.own[i])
                secure = {t['number']: t['secure'] for t in log['tracks']}
                self.assertIn('repaired', secure.values())
                self.assertNotIn('damaged', secure.values())
                suspicious = [s for t in log['tracks'] for s in t['suspicious']]
                self.assertTrue(all(s['repaired'] for s in suspicious))
                # Where the first read happened to be right nothing is suspect; the rest is.
                self.assertTrue(suspicious)
                self.assertTrue(all(s['lba'] in (1000, 3000, 3001, 3002) for s in suspicious), suspicious)

    def test_c2_damage_is_reported_with_its_positions(self):
        # Told by the file's sectors at their place on the disc, whatever the correction:
        # with +667 or -1164 the two damaged sectors lie across three drive sectors.
        damage = self.write_damage('4000 2 c2\n')
        for offset in (0, 667, -1164):
            with self.subTest(offset=offset):
                image = '%s|offset=%+d|damage=%s' % (ARGS.cue, offset, damage)
                r, log, out = self.rip_all(image, '--secure', '--offset', str(offset))
                self.assertEqual(r.returncode, 1)
                self.assertIn('damage remains', log['error'])
                bad = [(t['number'], s) for t in log['tracks'] for s in t['suspicious']]
                self.assertEqual([s['lba'] for _, s in bad], [4000, 4001])
                self.assertFalse(any(s['repaired'] for _, s in bad))
                number = bad[0][0]
                start = self.tracks[number - 1][0]
                frames = 4000 - start
                self.assertEqual(bad[0][1]['time'], '%d:%02d.%02d' % (frames // 4500, frames // 75 % 60, frames % 75))
                # The file is wrong in just those sectors.
                pcm = pcm_of_file(os.path.join(out, 'TRACK%02d.WAV' % number))
                own = self.own[number - 1]
                wrong = [start + i // 2352 for i in range(0, len(own), 2352) if pcm[i:i + 2352] != own[i:i + 2352]]
                self.assertEqual(wrong, [4000, 4001])
        text = run(image, 'rip', '--all', '--out', self.folder('text'), '--secure', '--offset', '-1164')
        self.assertEqual(text.returncode, 1)
        self.assertEqual(text.stdout.count(b'DAMAGE REMAINS'), 2, text.stdout)

    def test_silent_damage_passes_secure_reading_but_not_accuraterip(self):
        damage = self.write_damage('5000 1 silent\n')
        image = '%s|damage=%s|model=mmc-overread' % (ARGS.cue, damage)
        r, log, _ = self.rip_all(image, '--secure', '--accuraterip', self.response)
        self.assertEqual(r.returncode, 1)
        self.assertTrue(all(t['secure'] == 'good' for t in log['tracks']))
        damaged = [t['number'] for t in log['tracks'] if t['accurateRip']['result'] == 'no match']
        hit = [i + 1 for i, (a, b) in enumerate(self.tracks) if a <= 5000 < b]
        self.assertEqual(damaged, hit)

    def test_verify_saved_files(self):
        files = [os.path.join(self.work, 'own%02d.wav' % (i + 1)) for i in range(len(self.tracks))]
        r = subprocess.run([ARGS.deckinfo, 'verify', '--accuraterip', self.response, '--json'] + files,
                           capture_output=True)
        self.assertEqual(r.returncode, 0, r.stdout)
        log = json.loads(r.stdout)
        self.assertEqual([t['accurateRipV1'] for t in log['tracks']], ['%08X' % x for x in self.v1])
        self.assertEqual([t['accurateRipV2'] for t in log['tracks']], ['%08X' % x for x in self.v2])
        # v1 only in a response: the files match by their v1 checksums.
        v1only = os.path.join(self.work, 'v1only.bin')
        with open(v1only, 'wb') as f:
            f.write(entry(self.ids, [(3, x) for x in self.v1]))
        log = json.loads(subprocess.run([ARGS.deckinfo, 'verify', '--accuraterip', v1only, '--json'] + files,
                                        capture_output=True).stdout)
        self.assertEqual({(t['result'], t['version'], t['confidence']) for t in log['tracks']}, {('accurate', 1, 3)})
        # A changed file no longer matches.
        changed = os.path.join(self.work, 'changed.wav')
        pcm = bytearray(self.own[1])
        pcm[40000] ^= 1
        write_wav(changed, bytes(pcm))
        r = subprocess.run([ARGS.deckinfo, 'verify', '--accuraterip', self.response, files[0], changed],
                           capture_output=True)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b'NO MATCH', r.stdout)

    def test_damaged_responses_are_refused_in_words(self):
        with open(self.response, 'rb') as f:
            whole = f.read()
        n = len(self.tracks)
        cases = {
            'empty.bin': (b'', b'empty'),
            'cut.bin': (whole[:13 + 9 * n + 20], b'cut short'),
            'header.bin': (whole[:7], b'cut short'),
            'zero.bin': (b'\x00' + whole[1:], b'no tracks'),
            'mixed.bin': (whole[:13 + 9 * n] + entry((1, 2, 3), [(1, 1)] * n), b'another disc'),
        }
        files = [os.path.join(self.work, 'own01.wav')]
        for name, (data, words) in cases.items():
            with self.subTest(name=name):
                path = os.path.join(self.work, name)
                with open(path, 'wb') as f:
                    f.write(data)
                r = subprocess.run([ARGS.deckinfo, 'verify', '--accuraterip', path] + files, capture_output=True)
                self.assertEqual(r.returncode, 1)
                self.assertIn(words, r.stderr)
                self.assertEqual(r.stdout, b'')
                out = self.folder('refused')
                r = run(ARGS.cue, 'rip', '--all', '--out', out, '--accuraterip', path)
                self.assertEqual(r.returncode, 1)
                self.assertIn(words, r.stderr)
                self.assertEqual(os.listdir(out), [])  # nothing is ripped on a bad response
        other = os.path.join(self.work, 'other.bin')
        with open(other, 'wb') as f:
            f.write(entry((1, 2, 3), [(1, x) for x in self.v1]))
        r = run(ARGS.cue, 'rip', '--track', '2', '--out', os.path.join(self.work, 'x.wav'), '--accuraterip', other)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b'not for this disc', r.stderr)

    def test_response_folder_is_searched_by_the_disc_ids(self):
        folder = self.folder('db')
        sub = os.path.join(folder, '%x' % (self.ids[0] & 0xF), '%x' % (self.ids[0] >> 4 & 0xF), '%x' % (self.ids[0] >> 8 & 0xF))
        os.makedirs(sub)
        shutil.copy(self.response, os.path.join(sub, self.name))
        r = run(ARGS.cue, 'rip', '--track', '2', '--out', os.path.join(self.work, 't2.wav'), '--accuraterip', folder)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b'accurately ripped', r.stdout)

    def test_offset_is_found(self):
        for offset in (667, -1164, 1858):
            with self.subTest(offset=offset):
                r = run('%s|offset=%+d' % (ARGS.cue, offset), 'offset', '--accuraterip', self.response, '--json')
                self.assertEqual(r.returncode, 0, r.stdout)
                log = json.loads(r.stdout)
                self.assertEqual(log['readOffset'], offset)
                self.assertEqual(log['certainty'], 'sure')
                self.assertGreaterEqual(log['tracksAgreeing'], 2)

    def test_offset_is_found_from_v2_checksums_alone(self):
        # v2 is not slid like v1, so a response without any v1 checksum shows that search;
        # v1 checksums of another pressing must not pull the answer elsewhere.
        v2only = os.path.join(self.work, 'v2only.bin')
        with open(v2only, 'wb') as f:
            f.write(entry(self.ids, [(5, x) for x in self.v2]) + entry(self.ids, [(2, x ^ 0x1111) for x in self.v1]))
        image = '%s|offset=+667' % ARGS.cue
        r = run(image, 'offset', '--accuraterip', v2only, '--json')
        self.assertEqual(r.returncode, 0, r.stdout)
        log = json.loads(r.stdout)
        self.assertEqual((log['readOffset'], log['certainty'], log['versions']), (667, 'sure', [2]))
        self.assertEqual(log['confidence'], 5 * log['tracksAgreeing'])
        for t in log['tracks']:
            self.assertEqual(t['matches'], [{'readOffset': 667, 'versions': [2], 'confidence': 5}], t['number'])
        r = run(image, 'offset', '--accuraterip', v2only)
        self.assertIn(b'read offset correction +667: sure', r.stdout)
        self.assertIn(b'AccurateRip v2, confidence', r.stdout)

    def test_hidden_first_track(self):
        # The same disc with its first 10 s as track 1's INDEX 00.
        with open(ARGS.cue, encoding='latin-1') as f:
            text = f.read()
        binname = re.search(r'^\s*FILE "([^"]+)"', text, re.M).group(1)
        text = text.replace('FILE "%s"' % binname, 'FILE "%s"' % os.path.join(os.path.dirname(os.path.abspath(ARGS.cue)), binname))
        text = re.sub(r'^\s*CDTEXTFILE.*\n', '', text, flags=re.M)
        text = re.sub(r'(TRACK 01 AUDIO.*?)INDEX 01 00:00:00', r'\1INDEX 00 00:00:00\n    INDEX 01 00:10:00', text, count=1, flags=re.S)
        cue = os.path.join(self.work, 'hidden.cue')
        with open(cue, 'w', encoding='latin-1') as f:
            f.write(text)
        out = self.folder('hidden')
        r = run(cue, 'rip', '--all', '--out', out, '--json')
        self.assertEqual(r.returncode, 0, r.stdout)
        log = json.loads(r.stdout)
        self.assertEqual(log['tracks'][0]['number'], 0)
        self.assertEqual(pcm_of_file(os.path.join(out, 'TRACK00.WAV')), self.own[0][:750 * 2352])
        self.assertEqual(pcm_of_file(os.path.join(out, 'TRACK01.WAV')), self.own[0][750 * 2352:])
        r = run(cue, 'rip', '--track', '0', '--out', os.path.join(out, 'zero.wav'))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b'hidden before track 1', r.stdout)
        r = run(ARGS.cue, 'rip', '--track', '0', '--out', os.path.join(out, 'none.wav'))
        self.assertEqual(r.returncode, 1)
        self.assertIn(b'no hidden track', r.stderr)
        # The database holds no track 0: a response checks tracks 1 on and says so of track 0.
        toc = json.loads(subprocess.run([ARGS.deckinfo, 'toc', '--json', '--image', cue], capture_output=True,
                                        check=True).stdout)
        m = re.match(r'dBAR-\d+-([0-9a-f]{8})-([0-9a-f]{8})-([0-9a-f]{8})\.bin', toc['discIds']['accurateRip'])
        response = os.path.join(self.work, 'hidden.bin')
        with open(response, 'wb') as f:
            f.write(entry(tuple(int(x, 16) for x in m.groups()), [(4, 0)] * len(self.tracks)))
        log = json.loads(run(cue, 'rip', '--all', '--out', self.folder('hidden'), '--json', '--accuraterip',
                             response).stdout)
        self.assertEqual(log['tracks'][0]['accurateRip'], {'result': 'not checked'})
        self.assertEqual({t['accurateRip']['result'] for t in log['tracks'][1:]}, {'no match'})
        r = run(cue, 'rip', '--all', '--out', self.folder('hidden'), '--accuraterip', response)
        self.assertIn(b'TRACK00.WAV"  (hidden before track 1)\n  range', r.stdout)
        self.assertIn(b'AccurateRip: not checked against AccurateRip', r.stdout)
        self.assertIn(b'0 of %d tracks accurately ripped, %d not matching; track 0 not checked' %
                      (len(self.tracks), len(self.tracks)), r.stdout)


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument('--deckinfo', required=True)
    p.add_argument('--cue', required=True)
    p.add_argument('--work', required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
