#!/usr/bin/env python3
"""deckinfo from outside, as a user and a script would run it: a disc whose CD-TEXT has a
Latin-1 block beside a Japanese one, and the failure cases with their messages, exit
codes and (no) output files. The fixture is built here byte by byte, independently of the
project's own encoder.

  deckinfo_edges.py --deckinfo PATH [--wine WINE-RUN] --work DIR
With --wine, PATH is deckinfo.exe run under Wine; the same cases must give the same text.
"""
import argparse, json, os, shutil, stat, struct, subprocess, sys, unittest

ARGS = None


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc ^ 0xFFFF


def text_packs(pack_type, texts, block, double_byte, seq):
    """texts: bytes per track from 0 (the album); each ends with its terminator."""
    term = b"\0\0" if double_byte else b"\0"
    stream, owners = b"", []  # owner (track, position in its text) of every byte
    for track, t in enumerate(texts):
        for i, _ in enumerate(t + term):
            owners.append((track, i // (2 if double_byte else 1)))
        stream += t + term
    while len(stream) % 12:
        stream += b"\0"
        owners.append((len(texts), 0))
    packs = []
    for at in range(0, len(stream), 12):
        track, pos = owners[at]
        head = bytes([pack_type, track, seq[0], (0x80 if double_byte else 0) | (block << 4) | min(pos, 15)])
        body = head + stream[at:at + 12]
        packs.append(body + struct.pack(">H", crc16(body)))
        seq[0] += 1
    return packs


def size_info(block, code, counts, last_seq, languages, seq):
    info = bytearray(36)
    info[0], info[1], info[2] = code, 1, 2
    for t, n in counts.items():
        info[4 + (t & 0x0F)] += n
    info[4 + 0x0F] = 3
    info[20:28] = bytes(last_seq)
    info[28:36] = bytes(languages)
    packs = []
    for i in range(3):
        body = bytes([0x8F, i, seq[0], block << 4]) + bytes(info[i * 12:(i + 1) * 12])
        packs.append(body + struct.pack(">H", crc16(body)))
        seq[0] += 1
    return packs


ALBUM_LATIN = "Café Crème"
TRACK1_LATIN = "Freudvolle Nächte"
ALBUM_JA, TRACK1_JA = "港の灯り", "朝の潮"


def make_disc(folder, sectors=7200):
    seq = [0]
    latin = [ALBUM_LATIN.encode("latin-1"), TRACK1_LATIN.encode("latin-1"), b"Uber"]
    ja = [ALBUM_JA.encode("cp932"), TRACK1_JA.encode("cp932"), "紙灯籠".encode("cp932")]
    b0 = text_packs(0x80, latin, 0, False, seq)
    genre = bytes([0x87, 0, seq[0], 0]) + b"\x00\x19Jazz\0\0\0\0\0\0"
    b0.append(genre + struct.pack(">H", crc16(genre)))
    seq[0] += 1
    last0 = seq[0] + 2
    b1 = text_packs(0x80, ja, 1, True, [last0 + 1])
    last1 = last0 + len(b1) + 3
    last = [last0, last1, 0, 0, 0, 0, 0, 0]
    langs = [0x09, 0x69, 0, 0, 0, 0, 0, 0]
    packs = b0 + size_info(0, 0x00, {0x80: len(b0) - 1, 0x87: 1}, last, langs, seq)
    seq = [last0 + 1 + len(b1)]
    packs += b1 + size_info(1, 0x80, {0x80: len(b1)}, last, langs, seq)
    with open(os.path.join(folder, "disc.cdt"), "wb") as f:
        f.write(b"".join(packs))
    with open(os.path.join(folder, "disc.bin"), "wb") as f:
        f.truncate(sectors * 2352)
    with open(os.path.join(folder, "disc.cue"), "w") as f:
        f.write('CDTEXTFILE "disc.cdt"\nFILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
                '  TRACK 02 AUDIO\n    INDEX 01 00:10:00\n')
    return os.path.join(folder, "disc.cue")


def make_data_disc(folder):
    """A Mode 1 data track of 300 sectors, then an audio track."""
    with open(os.path.join(folder, "data.bin"), "wb") as f:
        f.truncate(600 * 2352)
    with open(os.path.join(folder, "data.cue"), "w") as f:
        f.write('FILE "data.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n'
                '  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n')


def make_database(path, title1):
    """One record by hand: two tracks, end 900, starts 0 and 450, program (1), album AB."""
    texts = [b"AB", b"", title1, b"", b"", b""]
    area = b"".join(struct.pack("<I", len(t)) + t for t in texts)
    body = struct.pack("<IIII", 4, 900, 2, 0) + struct.pack("<I", 450)
    body += struct.pack("<II", 1, 1) + struct.pack("<I", len(area)) + area
    record = struct.pack("<I", 4 + len(body)) + body
    with open(path, "wb") as f:
        f.write(b"Corvane Audio CD Data Base System Ver1.00   " + record)


class DeckInfo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = ARGS.work
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)
        cls.cue = make_disc(cls.work)
        make_data_disc(cls.work)

    def path(self, name):
        p = os.path.join(self.work, name)
        return "Z:" + p.replace("/", "\\") if ARGS.wine else p

    def run_raw(self, *args, timeout=120):
        cmd = ([ARGS.wine] if ARGS.wine else []) + [ARGS.deckinfo] + list(args)
        r = subprocess.run(cmd, capture_output=True, timeout=timeout)
        return r.returncode, r.stdout, r.stderr

    def run_tool(self, *args, timeout=120, env=None):
        cmd = ([ARGS.wine] if ARGS.wine else []) + [ARGS.deckinfo] + list(args)
        r = subprocess.run(cmd, capture_output=True, timeout=timeout, env=dict(os.environ, **(env or {})))
        out = r.stdout.decode("utf-8").replace("\r\n", "\n")
        err = r.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
        return r.returncode, out, err

    def image(self):
        return ["--image", self.path("disc.cue")]

    def test_latin1_block_beside_japanese_block(self):
        code, out, err = self.run_tool("cdtext", *self.image(), "--json")
        self.assertEqual(code, 0, err)
        doc = json.loads(out)
        self.assertEqual(doc["characterCodes"][:2], [0, 128])
        texts = {(e["block"], e["track"], e["packType"]): e for e in doc["entries"]}
        self.assertEqual(texts[(0, 0, 0x80)]["text"], ALBUM_LATIN)
        self.assertEqual(texts[(0, 1, 0x80)]["text"], TRACK1_LATIN)
        self.assertEqual(texts[(1, 0, 0x80)]["text"], ALBUM_JA)
        self.assertEqual(texts[(1, 1, 0x80)]["text"], TRACK1_JA)
        genre = texts[(0, 0, 0x87)]
        self.assertEqual((genre["genreCode"], genre["text"]), (0x19, "Jazz"))
        code, out, _ = self.run_tool("cdtext", *self.image())
        self.assertIn("block 0  track  0  type 80  Café Crème\n", out)
        self.assertIn("block 0  track  0  type 87  genre 25  Jazz\n", out)
        self.assertIn("type 80  double-byte  港の灯り\n", out)

    def test_read_past_the_lead_out_leaves_no_file(self):
        out_file = os.path.join(self.work, "past.raw")
        # Starts inside the disc and runs past its end: some requests succeed first.
        code, out, err = self.run_tool("read", *self.image(), "--lba", "7180", "--count", "40",
                                       "--out", self.path("past.raw"))
        self.assertEqual(code, 1)
        self.assertEqual(out, "")
        self.assertRegex(err, r"^deckinfo: reading LBA 7193-7205: address out of range: past the end of the "
                              r"disc \(sense 05/21/00\)\n$")
        self.assertFalse(os.path.exists(out_file))
        self.assertEqual([n for n in os.listdir(self.work) if n.startswith("past")], [])

    def test_read_on_a_data_track_is_refused(self):
        # The drive gives 2,048 bytes of user data for each of the 10 data sectors: not audio.
        code, out, err = self.run_tool("read", "--image", self.path("data.cue"), "--lba", "290", "--count", "20",
                                       "--out", self.path("data.raw"))
        self.assertEqual(code, 1)
        self.assertEqual(err, "deckinfo: reading LBA 290-302: a data track, not audio (the drive gave 27536 of "
                              "30576 bytes)\n")
        self.assertFalse(os.path.exists(os.path.join(self.work, "data.raw")))
        code, out, err = self.run_tool("read", "--image", self.path("data.cue"), "--lba", "300", "--count", "20",
                                       "--out", self.path("audio.raw"))
        self.assertEqual(code, 0, err)

    def test_read_from_an_empty_drive_says_so(self):
        if not ARGS.wine:
            self.skipTest("the host build has no drives of its own")
        # A sheet that cannot be loaded gives the player's machine an empty image drive.
        code, out, err = self.run_tool("read", "--lba", "0", "--count", "1", "--out", self.path("empty.raw"),
                                       env={"DECKPLAY_IMAGES": self.path("missing.cue")})
        self.assertEqual(code, 1)
        self.assertEqual(err, "deckinfo: reading LBA 0: no disc in the drive (sense 02/3A/01)\n")
        self.assertFalse(os.path.exists(os.path.join(self.work, "empty.raw")))

    def test_failed_read_keeps_an_existing_file(self):
        out_file = os.path.join(self.work, "kept.raw")
        with open(out_file, "wb") as f:
            f.write(b"earlier")
        code, out, err = self.run_tool("read", *self.image(), "--lba", "9999", "--count", "1",
                                       "--out", self.path("kept.raw"), "--json")
        self.assertEqual(code, 1)
        self.assertEqual(json.loads(out), {"error": "reading LBA 9999: address out of range: past the end of "
                                                    "the disc (sense 05/21/00)", "exitStatus": 1})
        with open(out_file, "rb") as f:
            self.assertEqual(f.read(), b"earlier")

    def test_read_beyond_one_transfer_buffer(self):
        code, out, err = self.run_tool("read", *self.image(), "--lba", "0", "--count", "7200",
                                       "--out", self.path("all.raw"), "--json")
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out)["bytes"], 7200 * 2352)
        self.assertEqual(os.path.getsize(os.path.join(self.work, "all.raw")), 7200 * 2352)

    def test_numbers_are_plain_decimal(self):
        code, out, err = self.run_tool("read", *self.image(), "--lba", "010", "--count", "02", "--out",
                                       self.path("ten.raw"), "--json")
        self.assertEqual(code, 0, err)
        self.assertEqual((json.loads(out)["lba"], json.loads(out)["count"]), (10, 2))
        for lba in ["0x10", "+5", " 5", "5 ", "-1", "1e3", "", "4294967296"]:
            code, _, err = self.run_tool("read", *self.image(), "--lba", lba, "--count", "1", "--out", self.path("bad.raw"))
            self.assertEqual(code, 2, lba)
            self.assertIn('deckinfo: --lba needs a whole decimal number from 0 to 4294967295, not "%s"' % lba, err, lba)
            self.assertFalse(os.path.exists(os.path.join(self.work, "bad.raw")), lba)

    def test_wrong_command_lines_exit_2_and_say_what_is_wrong(self):
        # The same messages with --json: test_errors_as_json_keep_their_exit_status.
        out_file = ["--out", self.path("usage.raw")]
        cases = [
            (["toc", *self.image(), "--bogus", "1"], "unknown option --bogus"),
            (["toc", *self.image(), "--lba"], "--lba needs a value"),
            (["toc", *self.image(), "--drive", "x"], 'not "x"'),
            (["read", *self.image(), "--lba", "0", "--count", "1e3", *out_file], "--count needs a whole decimal number"),
            (["read", *self.image(), "--lba", "0", "--count", "1"], "(--out is missing)"),
            (["read", *self.image(), "--lba", "0", "--count", "0", *out_file], "--count must be at least 1"),
            (["read", *self.image(), "--lba", "4294967295", "--count", "2", *out_file], "run past the last address"),
            (["rip", *self.image(), "--track", "abc", "--out", self.path("usage.wav")], "--track needs a whole decimal number"),
            (["rip", *self.image(), "--track", "1"], "(--out is missing)"),
            (["rip", *self.image(), "--out", self.path("usage.wav")], "(--track or --all is missing)"),
            (["rip", *self.image(), "--track", "1", "--all", "--out", self.work], "not both"),
            (["image", *self.image()], "image needs --out"),
            (["db"], "db needs one FILE.DCK"),
        ]
        for args, message in cases:
            code, out, err = self.run_tool(*args)
            self.assertEqual(code, 2, args)
            self.assertIn(message, err, args)
            self.assertEqual(out, "", args)
        self.assertFalse(os.path.exists(os.path.join(self.work, "usage.raw")))
        self.assertFalse(os.path.exists(os.path.join(self.work, "usage.wav")))

    def test_errors_as_json_keep_their_exit_status(self):
        cases = [
            (["nosuchcommand", "--json"], 2, 'unknown command "nosuchcommand" (try deckinfo help)'),
            (["read", *self.image(), "--lba", "0", "--json"], 2, "read needs --lba L --count N --out FILE (--count is missing)"),
            (["read", *self.image(), "--lba", "-1", "--count", "1", "--out", self.path("neg.raw"), "--json"], 2,
             '--lba needs a whole decimal number from 0 to 4294967295, not "-1"'),
            (["toc", *self.image(), "--bogus", "--json"], 2, "unknown option --bogus"),
            (["toc", *self.image(), "--drive", "4", "--json"], 1, "no drive 4 (there are 1)"),
            (["rip", *self.image(), "--track", "99", "--out", self.path("99.wav"), "--json"], 1, "no audio track 99 on the disc"),
        ]
        for args, status, message in cases:
            code, out, err = self.run_tool(*args)
            self.assertEqual(code, status, args)
            self.assertEqual(json.loads(out), {"error": message, "exitStatus": status}, args)
            self.assertEqual(err, "", args)

    def test_version_is_the_builds_one(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        with open(os.path.join(root, "VERSION"), encoding="ascii") as f:
            version = f.readline().strip()
        self.assertEqual(self.run_tool("--version"), (0, f"deckinfo {version} (Corvane CD PLAYER)\n", ""))
        code, out, _ = self.run_tool("--version", "--json")
        self.assertEqual((code, json.loads(out)), (0, {"program": "deckinfo", "version": version}))

    def test_db_reads_a_file_without_any_drive(self):
        make_database(os.path.join(self.work, "titles.dck"), b"\x1b[2J\x07Bell")
        code, out, err = self.run_tool("db", self.path("titles.dck"))
        self.assertEqual(code, 0, err)
        # Control bytes of a record's text are shown escaped, never sent to the terminal.
        self.assertIn('title        "\\x1B[2J\\x07Bell" [1B5B324A0742656C6C]\n', out)
        self.assertNotIn("\x1b", out)
        code, out, err = self.run_tool("db", self.path("titles.dck"), "--json")
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out)["records"][0]["texts"][2]["text"], "\x1b[2J\x07Bell")

    def test_db_refuses_what_is_not_a_database_file(self):
        folder = os.path.join(self.work, "folder.dck")
        os.makedirs(folder, exist_ok=True)
        sparse = os.path.join(self.work, "huge.dck")
        with open(sparse, "wb") as f:
            f.truncate(3 << 30)
        cases = [("folder.dck", "it is a folder"), ("huge.dck", "is too large")]
        fifo = os.path.join(self.work, "pipe.dck")
        if not os.path.exists(fifo):
            os.mkfifo(fifo)
        cases.append(("pipe.dck", "not a regular file"))
        cases.append(("Z:\\dev\\zero" if ARGS.wine else "/dev/zero", "not a regular file"))
        for name, why in cases:
            target = name if name.startswith("/") or name.startswith("Z:") else self.path(name)
            code, out, err = self.run_tool("db", target)
            self.assertEqual(code, 1, name)
            self.assertIn(why, err, name)

    def test_system_errors_are_given_in_words(self):
        # The system's own words after the name (Japanese under Wine's Japanese locale), and
        # the number only in the JSON form.
        code, out, err = self.run_tool("db", self.path("missing.dck"))
        self.assertEqual(code, 1)
        self.assertRegex(err, r'^deckinfo: cannot open ".*missing\.dck": \S')
        self.assertNotRegex(err, r"error \d|\(\d+\)")
        if not ARGS.wine:
            self.assertIn("No such file or directory", err)
        code, out, _ = self.run_tool("db", self.path("missing.dck"), "--json")
        doc = json.loads(out)
        self.assertEqual((doc["exitStatus"], doc["systemError"]), (1, 2))
        self.assertEqual(doc["error"], err[len("deckinfo: "):].rstrip("\n"))

    def test_db_and_titles_agree_on_what_is_a_database(self):
        with open(os.path.join(self.work, "foreign.dck"), "wb") as f:
            f.write(b"RIFF\0\0\0\0WAVEfmt " + bytes(64))
        open(os.path.join(self.work, "empty.dck"), "wb").close()
        for name, status in [("foreign.dck", 1), ("empty.dck", 0)]:
            db = self.run_tool("db", self.path(name))
            titles = self.run_tool("titles", *self.image(), "--db", self.path(name))
            self.assertEqual((db[0], titles[0]), (status, status), (name, db, titles))
            if status:
                self.assertEqual(db[2], titles[2])
                self.assertIn("is not a disc-title database", db[2])
            else:
                self.assertIn("no record for this disc", titles[1])

    def test_titles_shows_the_cd_text_as_the_player_does_in_its_own_characters(self):
        open(os.path.join(self.work, "none.dck"), "wb").close()
        code, out, err = self.run_tool("titles", *self.image(), "--db", self.path("none.dck"), "--json")
        self.assertEqual(code, 0, err)
        doc = json.loads(out)
        self.assertEqual(doc["displayAlbumTitle"], ALBUM_LATIN)
        self.assertEqual(doc["displayAlbumTitleHex"], ALBUM_LATIN.encode("latin-1").hex().upper())
        self.assertEqual(doc["tracks"][0]["displayTitle"], TRACK1_LATIN)
        self.assertEqual(doc["tracks"][0]["title"], "")  # nothing stored
        code, out, err = self.run_tool("titles", *self.image(), "--db", self.path("none.dck"))
        self.assertEqual(code, 0, err)
        self.assertIn('album "%s"' % ALBUM_LATIN, out)
        self.assertIn(' 1  "%s"' % TRACK1_LATIN, out)

    def test_json_is_valid_utf8_with_every_control_character_escaped(self):
        # Names with non-ASCII characters in errors: from the command line and from a sheet.
        name = "日本の歌.dck"
        code, raw, _ = self.run_raw("db", self.path(name), "--json")
        self.assertIn(name, json.loads(raw.decode("utf-8"))["error"])
        with open(os.path.join(self.work, "名前.cue"), "w", encoding="utf-8") as f:
            f.write('FILE "無い.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')
        code, raw, _ = self.run_raw("toc", "--image", self.path("名前.cue"), "--json")
        self.assertEqual(code, 1)
        self.assertIn("名前.cue", json.loads(raw.decode("utf-8"))["error"])
        if not ARGS.wine:
            # A host name that is not UTF-8 at all still gives a valid document.
            bad = os.path.join(self.work, "bad\udcff.dck").encode("utf-8", "surrogateescape")
            r = subprocess.run([ARGS.deckinfo, "db", bad, "--json"], capture_output=True, timeout=60)
            self.assertIn("bad\\xFF.dck", json.loads(r.stdout.decode("utf-8"))["error"])
        # Control characters of a disc's texts, DEL and C1 included, never reach the output raw.
        seq = [0]
        texts = [b"A\x7fB\x1bC\x85", b"T1"]
        packs = text_packs(0x80, texts, 0, False, seq)
        packs += size_info(0, 0x00, {0x80: len(packs)}, [seq[0] + 2, 0, 0, 0, 0, 0, 0, 0], [9, 0, 0, 0, 0, 0, 0, 0], seq)
        with open(os.path.join(self.work, "ctl.cdt"), "wb") as f:
            f.write(b"".join(packs))
        with open(os.path.join(self.work, "ctl.cue"), "w") as f:
            f.write('CDTEXTFILE "ctl.cdt"\nFILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')
        code, raw, err = self.run_raw("cdtext", "--image", self.path("ctl.cue"), "--json")
        self.assertEqual(code, 0, err)
        self.assertFalse(any(b < 0x20 or b == 0x7F for b in raw.rstrip(b"\r\n")), raw)
        self.assertNotIn(b"\xc2\x85", raw)
        album = [e for e in json.loads(raw.decode("utf-8"))["entries"] if e["track"] == 0 and e["packType"] == 0x80]
        self.assertEqual(album[0]["text"], "A\x7fB\x1bC\x85")

    def test_image_files_that_are_not_regular_files_are_refused(self):
        if ARGS.wine:
            self.skipTest("pipes and devices of the host are not reached through Wine")
        fifo = os.path.join(self.work, "pipe.cue")
        if not os.path.exists(fifo):
            os.mkfifo(fifo)
        os.makedirs(os.path.join(self.work, "folder.bin"), exist_ok=True)
        for name, text in [("zero.cue", 'FILE "/dev/zero" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'),
                           ("folder.cue", 'FILE "folder.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'),
                           ("cdt.cue", 'CDTEXTFILE "pipe.cue"\nFILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n'
                                       '    INDEX 01 00:00:00\n')]:
            with open(os.path.join(self.work, name), "w") as f:
                f.write(text)
        # Each ends at once with an error, instead of waiting on the pipe or reading forever.
        for sheet in ["pipe.cue", "zero.cue", "folder.cue", "cdt.cue"]:
            code, out, err = self.run_tool("toc", "--image", self.path(sheet), timeout=20)
            self.assertEqual(code, 1, sheet)
            self.assertTrue(err.startswith("deckinfo: ") and err.count("\n") == 1, (sheet, err))

    def test_sheet_texts_cut_to_fit_are_said_with_their_line(self):
        title = "Long" * 1250  # 5,000 bytes: more than a CD-TEXT block holds
        with open(os.path.join(self.work, "long.cue"), "w") as f:
            f.write('PERFORMER "Band"\nTITLE "%s"\nFILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n'
                    '    TITLE "One"\n    INDEX 01 00:00:00\n' % title)
        code, out, err = self.run_tool("cdtext", "--image", self.path("long.cue"), "--json")
        self.assertEqual(code, 0, err)
        self.assertRegex(err, r'^deckinfo: warning: .*long\.cue line 2: TITLE cut from 5000 to \d+ bytes')
        texts = {(e["track"], e["packType"]): e["text"] for e in json.loads(out)["entries"]}
        self.assertEqual((texts[(0, 0x81)], texts[(1, 0x80)]), ("Band", "One"))
        self.assertTrue(2000 < len(texts[(0, 0x80)]) < 5000 and title.startswith(texts[(0, 0x80)]))

    def test_long_and_hostile_names_are_quoted_briefly(self):
        name = "x\x1b]0;owned\x07" + "n" * 400 + ".dck"
        code, out, err = self.run_tool("db", self.path(name))
        self.assertEqual(code, 1)
        self.assertNotIn("\x1b", err)
        self.assertIn("\\x1B]0;owned\\x07", err)
        self.assertIn("more characters)", err)
        self.assertLess(len(err), 400)

    def test_file_names_beyond_ascii(self):
        """Sheets naming their files in Japanese (UTF-8, UTF-16 and code page 932) in a folder
        with a Japanese name, and the copy image writes there, load; on the host also names
        code page 932 cannot hold, from UTF-8 and Windows-1252 sheets."""
        names = ["音楽"]
        if not ARGS.wine:
            names.append("Musique été – 01")
        for folder_name in names:
            folder = os.path.join(self.work, folder_name)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, folder_name + ".bin"), "wb") as f:
                f.truncate(600 * 2352)
            body = 'FILE "%s.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' % folder_name
            sheets = {"utf8.cue": body.encode("utf-8"), "utf16.cue": b"\xff\xfe" + body.encode("utf-16-le")}
            try:
                sheets["ansi.cue"] = body.encode("cp932" if folder_name == "音楽" else "cp1252")
            except UnicodeEncodeError:
                pass  # "–" has no Latin-1 byte: the UTF-8 and UTF-16 sheets carry it
            for sheet, data in sheets.items():
                with open(os.path.join(folder, sheet), "wb") as f:
                    f.write(data)
                code, out, err = self.run_tool("toc", "--image", self.path(folder_name + "/" + sheet), "--json")
                self.assertEqual(code, 0, (folder_name, sheet, err))
                self.assertEqual(json.loads(out)["trackCount"], 1)
            code, _, err = self.run_tool("image", "--image", self.path(folder_name + "/utf8.cue"),
                                         "--out", self.path(folder_name + "/copy.cue"))
            self.assertEqual(code, 0, err)
            code, out, err = self.run_tool("toc", "--image", self.path(folder_name + "/copy.cue"), "--json")
            self.assertEqual(code, 0, err)
            self.assertEqual(json.loads(out)["trackCount"], 1)
        if not ARGS.wine:
            with open(os.path.join(self.work, "Café.bin"), "wb") as f:
                f.truncate(300 * 2352)
            with open(os.path.join(self.work, "latin.cue"), "wb") as f:
                f.write(b'FILE "Caf\xe9.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')
            code, _, err = self.run_tool("toc", "--image", self.path("latin.cue"))
            self.assertEqual(code, 0, err)


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--deckinfo", required=True)
    p.add_argument("--wine")
    p.add_argument("--work", required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
