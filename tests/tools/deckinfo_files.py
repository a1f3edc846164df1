#!/usr/bin/env python3
"""deckinfo's writing commands against the user's own files, from outside: outputs that
are the disc's own files (by another name too), targets that are not regular files, a rip
that fails over an existing file, part files a killed run left, and signals during each
writing command. Whatever happens, a file that was there is either untouched or replaced
by a finished one, and nothing half-written is left.

  deckinfo_files.py --deckinfo PATH [--wine WINE-RUN [--consoleevent PATH]] --work DIR
"""
import argparse, hashlib, json, os, resource, shutil, signal, stat, struct, subprocess, sys, time, unittest, zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from deckinfo_edges import make_database  # noqa: E402

ARGS = None
SECTOR = 2352
MARK = b"\x00DECK PART\x00\xff\x1a\r\n\x00"


def pattern(sectors, seed):
    one = bytes((seed * 7 + i * 13) & 0xFF for i in range(SECTOR))
    return one * sectors


def write_wav(path, pcm):
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16) + b"data" + struct.pack("<I", len(pcm)))
        f.write(pcm)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


class Files(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = ARGS.work
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(os.path.join(cls.work, "wave"))
        # A sheet of WAVE files named as a rip of its own folder would name them.
        for n in (1, 2):
            write_wav(os.path.join(cls.work, "wave", "TRACK%02d.WAV" % n), pattern(150, n))
        with open(os.path.join(cls.work, "wave", "wave.cue"), "w") as f:
            f.write('FILE "TRACK01.WAV" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
                    'FILE "TRACK02.WAV" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n')
        with open(os.path.join(cls.work, "disc.bin"), "wb") as f:
            f.write(pattern(300, 3))
        with open(os.path.join(cls.work, "disc.cue"), "w") as f:
            f.write('FILE "disc.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
                    '  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n')
        os.link(os.path.join(cls.work, "disc.bin"), os.path.join(cls.work, "alias.bin"))

    def host(self, name):
        p = os.path.join(self.work, name)
        return "Z:" + p.replace("/", "\\") if ARGS.wine else p

    def command(self, *args):
        return ([ARGS.wine] if ARGS.wine else []) + [ARGS.deckinfo] + list(args)

    def run_tool(self, *args, timeout=60, **popen):
        r = subprocess.run(self.command(*args), capture_output=True, timeout=timeout, **popen)
        return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")

    def windows_process(self, session):
        """The host process of the Windows program in a runner's session (Wine names it
        after the program)."""
        for pid in os.listdir("/proc"):
            try:
                with open("/proc/%s/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    first = f.read().split(b"\0")[0]
            except (OSError, IndexError, ValueError):
                continue
            if int(fields[3]) == session and first.lower().endswith(b"deckinfo.exe"):
                return int(pid)
        self.fail("no process of the program in session %d" % session)

    def sources(self):
        names = ["wave/TRACK01.WAV", "wave/TRACK02.WAV", "wave/wave.cue", "disc.bin", "disc.cue"]
        return {n: digest(os.path.join(self.work, n)) for n in names}

    def parts(self):
        found = []
        for folder, _, names in os.walk(self.work):
            found += [os.path.join(folder, n) for n in names if n.endswith(".part")]
        return found

    def test_outputs_that_are_the_discs_own_files_are_refused(self):
        wave = ["--image", self.host("wave/wave.cue")]
        disc = ["--image", self.host("disc.cue")]
        cases = [
            ("rip --all into the sheet's folder", wave + ["rip", "--all", "--out", self.host("wave")]),
            ("rip over the BIN", disc + ["rip", "--track", "1", "--out", self.host("disc.bin")]),
            ("rip over the BIN by another name", disc + ["rip", "--track", "2", "--out", self.host("alias.bin")]),
            ("read over the BIN", disc + ["read", "--lba", "0", "--count", "1", "--out", self.host("disc.bin")]),
            ("image over the sheet", disc + ["image", "--out", self.host("disc.cue")]),
            ("the log over the sheet", disc + ["rip", "--track", "1", "--out", self.host("new.wav"),
                                               "--log", self.host("disc.cue")]),
        ]
        before = self.sources()
        for label, args in cases:
            with self.subTest(label):
                code, out, err = self.run_tool(*args)
                self.assertEqual(code, 1, err)
                self.assertIn("it is one of the files the disc is read from", err)
                self.assertEqual(self.sources(), before)
                self.assertEqual(self.parts(), [])
                self.assertFalse(os.path.exists(os.path.join(self.work, "new.wav")))

    def test_targets_that_are_not_regular_files_are_refused(self):
        fifo = os.path.join(self.work, "pipe.cue")
        if not os.path.exists(fifo):
            os.mkfifo(fifo)
        os.makedirs(os.path.join(self.work, "folder.cue"), exist_ok=True)
        with open(os.path.join(self.work, "mine.cue"), "w") as f:
            f.write("the user's own sheet\n")
        if not os.path.lexists(os.path.join(self.work, "link.cue")):
            os.symlink("mine.cue", os.path.join(self.work, "link.cue"))
        if ARGS.wine:
            # Wine shows a host link as the file it leads to; the DOS devices are Windows' own.
            targets = [("NUL", "a device"), ("CON", "a device"), ("aux.wav", "a device"),
                       ("Z:\\dev\\null", "a device"), (self.host("pipe.cue"), "a pipe"),
                       (self.host("folder.cue"), "a folder")]
        else:
            targets = [("/dev/null", "a device"), (self.host("pipe.cue"), "a pipe (FIFO)"),
                       (self.host("folder.cue"), "a folder"), (self.host("link.cue"), "a symbolic link")]
        disc = ["--image", self.host("disc.cue")]
        for target, kind in targets:
            for verb in (["read", "--lba", "0", "--count", "1", "--out", target],
                         ["rip", "--track", "1", "--out", target],
                         ["image", "--out", target],
                         ["rip", "--track", "1", "--out", self.host("new.wav"), "--log", target]):
                with self.subTest(target=target, command=verb[0], log="--log" in verb):
                    code, out, err = self.run_tool(*disc, *verb, timeout=20)
                    self.assertEqual(code, 1, err)
                    self.assertIn("it is " + kind, err)
                    self.assertEqual(self.parts(), [])
                    # The log's place is checked before anything is read.
                    self.assertFalse(os.path.exists(os.path.join(self.work, "new.wav")))
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        self.assertTrue(os.path.islink(os.path.join(self.work, "link.cue")))
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
        with open(os.path.join(self.work, "mine.cue")) as f:
            self.assertEqual(f.read(), "the user's own sheet\n")

    def test_a_name_windows_refuses_fails_with_the_systems_reason(self):
        if not ARGS.wine:
            self.skipTest("any byte but '/' may stand in a host name")
        disc = ["--image", self.host("disc.cue")]
        for name in ("a?b.wav", "a*b.wav", "a<b>.wav", "a|b.wav"):
            for verb in (["rip", "--track", "1", "--out", self.host(name)], ["image", "--out", self.host(name)]):
                with self.subTest(name=name, command=verb[0]):
                    code, out, err = self.run_tool(*disc, *verb, timeout=20)
                    self.assertEqual(code, 1, err)
                    # The system's reason, in the system's language.
                    self.assertIn(name, err)
                    self.assertNotIn("regular file", err)
                    self.assertEqual(self.parts(), [])

    def test_inputs_that_are_not_regular_files_are_refused(self):
        if not ARGS.wine:
            self.skipTest("natively a device or pipe is refused when opened (deckinfo_edges)")
        # (not "nul.cue": a DOS device name with an extension is the device itself)
        with open(os.path.join(self.work, "device.cue"), "w") as f:
            f.write('FILE "NUL" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')
        for args, why in [(["db", "NUL"], "not a regular file"), (["db", "CON"], "not a regular file"),
                          (["db", "Z:\\dev\\zero"], "not a regular file"),
                          (["titles", "--db", "NUL", "--image", self.host("disc.cue")], "not a regular file"),
                          (["toc", "--image", self.host("device.cue")], "line 1: NUL is not a regular file")]:
            with self.subTest(args=args):
                code, out, err = self.run_tool(*args, timeout=20)
                self.assertEqual(code, 1, err)
                self.assertIn(why, err)

    def test_a_failing_rip_keeps_the_file_it_would_replace(self):
        if ARGS.wine:
            self.skipTest("the host's file size limit is not a Windows disk-full condition under Wine")
        old = os.path.join(self.work, "old.wav")
        with open(old, "wb") as f:
            f.write(b"the user's earlier rip")

        def small_disk():
            # Writes past 100 KB fail as on a full disk (and do not kill the program).
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))

        for verb in (["rip", "--track", "1", "--out", old],
                     ["read", "--lba", "0", "--count", "300", "--out", old]):
            with self.subTest(verb[0]):
                code, out, err = self.run_tool("--image", self.host("disc.cue"), *verb, preexec_fn=small_disk)
                self.assertEqual(code, 1, err)
                with open(old, "rb") as f:
                    self.assertEqual(f.read(), b"the user's earlier rip")
                self.assertEqual(self.parts(), [])

    def test_part_files_left_by_a_killed_run_and_those_of_others(self):
        ours, theirs = os.path.join(self.work, "ours.raw"), os.path.join(self.work, "theirs.raw")
        with open(ours + ".part", "wb") as f:
            f.write(MARK + b"half of an earlier read")
        with open(theirs + ".part", "wb") as f:
            f.write(b"a file of the user's")
        disc = ["--image", self.host("disc.cue")]
        code, out, err = self.run_tool(*disc, "read", "--lba", "0", "--count", "2", "--out", self.host("ours.raw"))
        self.assertEqual(code, 0, err)
        self.assertEqual(os.path.getsize(ours), 2 * SECTOR)
        self.assertFalse(os.path.exists(ours + ".part"))
        # A rip meets the part file only when it comes to that track; its message must not
        # say the missing target exists.
        for command in (["read", "--lba", "0", "--count", "2", "--out", self.host("theirs.raw")],
                        ["rip", "--track", "1", "--out", self.host("theirs.raw")]):
            with self.subTest(command[0]):
                code, out, err = self.run_tool(*disc, *command)
                self.assertEqual(code, 1)
                self.assertIn("its temporary name (.part added) is taken by a file this program did not leave", err)
                with open(theirs + ".part", "rb") as f:
                    self.assertEqual(f.read(), b"a file of the user's")
                self.assertFalse(os.path.exists(theirs))
        os.remove(theirs + ".part")

    def test_an_image_replaces_an_older_set_whole(self):
        disc = ["--image", self.host("disc.cue")]
        for name in ("set.cue", "set.bin"):
            with open(os.path.join(self.work, name), "w") as f:
                f.write("older " + name)
        code, out, err = self.run_tool(*disc, "image", "--out", self.host("set.cue"))
        self.assertEqual(code, 0, err)
        with open(os.path.join(self.work, "set.cue")) as f:
            self.assertIn('FILE "set.bin" BINARY', f.read())
        self.assertEqual(digest(os.path.join(self.work, "set.bin")), self.sources()["disc.bin"])
        self.assertEqual(self.parts(), [])

    def test_a_database_with_a_pending_undo_journal_is_read_as_recovery_leaves_it(self):
        db = os.path.join(self.work, "titles.dck")
        make_database(db, b"before")
        code, before, err = self.run_tool("db", self.host("titles.dck"), "--json")
        self.assertEqual(code, 0, err)
        with open(db, "rb") as f:
            old = f.read()
        # A save that stopped half-way: the journal holds the old tail, the file a torn new one.
        tail = old[44:]
        journal = b"DCKUNDO1" + struct.pack("<II", 44, len(old)) + tail
        journal += struct.pack("<I", zlib.crc32(journal))
        with open(db, "wb") as f:
            f.write(old[:44] + b"\x30\x00\x00\x00torn")
        with open(db + ".undo", "wb") as f:
            f.write(journal)
        code, out, err = self.run_tool("db", self.host("titles.dck"), "--json")
        self.assertEqual(code, 0, err)
        doc, was = json.loads(out), json.loads(before)
        self.assertEqual(doc["undoJournal"], "rolledBack")
        self.assertEqual((doc["records"], doc["size"], doc["damaged"]), (was["records"], was["size"], False))
        code, out, err = self.run_tool("db", self.host("titles.dck"))
        self.assertIn("a save was interrupted; shown as the player's next open rolls it back", out)
        # Looking changes nothing: the player's next open still finds both.
        with open(db + ".undo", "rb") as f:
            self.assertEqual(f.read(), journal)
        # A journal that was never completed leaves the file as it stands.
        with open(db + ".undo", "wb") as f:
            f.write(journal[:-1])
        code, out, err = self.run_tool("db", self.host("titles.dck"), "--json")
        self.assertEqual(json.loads(out)["undoJournal"], "ignored")
        self.assertTrue(json.loads(out)["damaged"])
        # Where the damage begins, as the player's refusal to save names it.
        self.assertEqual(json.loads(out)["damagedAt"], 44)
        code, out, err = self.run_tool("db", self.host("titles.dck"))
        self.assertIn("damaged record at byte 44: the rest of the file holds no readable record", out)

    BIG_SECTORS = 120000

    def big_image(self):
        """A sparse image large enough that a command is still writing when something
        happens to it; the options that put it into a drive."""
        with open(os.path.join(self.work, "big.bin"), "wb") as f:
            f.truncate(self.BIG_SECTORS * SECTOR)
        with open(os.path.join(self.work, "big.cue"), "w") as f:
            f.write('FILE "big.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')
        return ["--image", self.host("big.cue")]

    def writing_commands(self):
        """Each writing command: its words before the target, the target, what it writes."""
        return {
            "read": (["read", "--lba", "0", "--count", str(self.BIG_SECTORS), "--out"], "out.raw", ["out.raw"]),
            "rip": (["rip", "--track", "1", "--no-checksums", "--out"], "out.wav", ["out.wav"]),
            "image": (["image", "--out"], "out.cue", ["out.cue", "out.bin"]),
        }

    def earlier_files(self, names):
        for n in names:
            with open(os.path.join(self.work, n), "w") as f:
                f.write("earlier " + n)

    def assert_earlier_files(self, names):
        for n in names:
            with open(os.path.join(self.work, n)) as f:
                self.assertEqual(f.read(), "earlier " + n)

    def await_part(self, p, part):
        """Waits until the running command has begun writing part."""
        deadline = time.monotonic() + 60
        while not os.path.exists(part) and p.poll() is None and time.monotonic() < deadline:
            time.sleep(0.0005)
        self.assertIsNone(p.poll(), "the command ended before anything could happen to it")

    def test_a_failing_read_keeps_the_file_it_would_replace(self):
        # The image is cut short under the running command: the reads past its end fail as a
        # damaged disc's do, and the command gives up.
        for name in ("read", "rip"):
            args, target, written = self.writing_commands()[name]
            with self.subTest(name):
                image = self.big_image()
                self.earlier_files(written)
                p = subprocess.Popen(self.command(*image, *args, self.host(target)), stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                self.await_part(p, os.path.join(self.work, target + ".part"))
                os.truncate(os.path.join(self.work, "big.bin"), 0)
                out, err = p.communicate(timeout=120)
                self.assertEqual(p.returncode, 1, err)
                self.assertIn(b"medium error", err)
                self.assert_earlier_files(written)
                self.assertEqual(self.parts(), [])
        os.remove(os.path.join(self.work, "big.bin"))

    def test_console_close_log_off_and_shut_down_stop_as_ctrl_c(self):
        if not ARGS.consoleevent:
            self.skipTest("console events are Windows'")
        # Wine never sends these events. The helper delivers each as Windows does (a thread
        # of the program at the system's control routine, with the event's code) and ends
        # the program when the handler returns, as Windows does.
        image = self.big_image()
        helper = "Z:" + os.path.abspath(ARGS.consoleevent).replace("/", "\\")
        program = "Z:" + os.path.abspath(ARGS.deckinfo).replace("/", "\\")
        for name, event in (("read", "close"), ("read", "logoff"), ("read", "shutdown"), ("rip", "close")):
            args, target, written = self.writing_commands()[name]
            with self.subTest(command=name, event=event):
                self.earlier_files(written)
                r = subprocess.run([ARGS.wine, helper, event, self.host(target + ".part"), program, *image, *args,
                                    self.host(target)], capture_output=True, timeout=120)
                err = r.stderr.decode("utf-8", "replace")
                self.assertIn("consoleevent: the handler returned", err)
                self.assertNotEqual(r.returncode, 0, err)
                self.assert_earlier_files(written)
                self.assertEqual(self.parts(), [])
        os.remove(os.path.join(self.work, "big.bin"))

    def test_signals_during_each_writing_command(self):
        image = self.big_image()
        for name, (args, target, written) in self.writing_commands().items():
            for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                with self.subTest(command=name, signal=sig.name):
                    self.earlier_files(written)
                    # Under Wine the signal goes to the whole group (the runner, the display
                    # and Wine's process): Wine turns SIGINT into the console's Ctrl-C.
                    p = subprocess.Popen(self.command(*image, *args, self.host(target)), stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, start_new_session=bool(ARGS.wine))
                    part = os.path.join(self.work, written[-1] + ".part")
                    self.await_part(p, part)
                    # Writing has begun: the signal comes in the middle of it.
                    if ARGS.wine and sig == signal.SIGINT:
                        time.sleep(0.05)
                        os.killpg(p.pid, sig)
                    elif ARGS.wine:
                        # To the program's own process alone: what it does is Wine's, not
                        # the end of the runner or the display around it.
                        time.sleep(0.05)
                        os.kill(self.windows_process(p.pid), sig)
                    else:
                        p.send_signal(sig)
                    out, err = p.communicate(timeout=60)
                    self.assertNotEqual(p.returncode, 0, err)
                    self.assert_earlier_files(written)
                    if ARGS.wine and sig != signal.SIGINT:
                        # Known difference: Wine ends the program at SIGTERM and SIGHUP without
                        # a console event, as a kill would. What it left is marked as its own:
                        # the next run of the command removes it and finishes.
                        left = self.parts()
                        self.assertIn(part, left)
                        for name in left:
                            with open(name, "rb") as f:
                                self.assertEqual(f.read(len(MARK)), MARK, name)
                        code, out, err = self.run_tool(*image, *args, self.host(target), timeout=240)
                        self.assertEqual(code, 0, err)
                    else:
                        self.assertRegex(out + err, rb"stopped|cancelled")
                    self.assertEqual(self.parts(), [])
        os.remove(os.path.join(self.work, "big.bin"))


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--deckinfo", required=True)
    p.add_argument("--wine")
    p.add_argument("--consoleevent", help="the Windows helper that delivers console events")
    p.add_argument("--work", required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
