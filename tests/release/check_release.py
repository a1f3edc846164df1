#!/usr/bin/env python3
"""The release archive as a user gets it: unpacked, its files match its SHA-256 list;
the programs in it are stripped (the player under 2 MB), load on Windows 95 OSR2 and
NT 4.0 (the import check), carry the version resource with the build's version and its
Japanese block (read back with the version API under Wine), and have every resource
tagged Japanese (read back by binutils' windres); their symbols resolve in a debugger
from the separate debug files through the debug link.

  check_release.py --zip ZIP --folder FOLDER --version V --objdump OBJDUMP --windres WINDRES
                   --imports DIR --wine WINE-RUN --reader VersionReader.exe --work DIR
"""
import argparse, os, re, shutil, subprocess, sys, unittest, zipfile, zlib

ARGS = None
PROGRAMS = ["deckplay.exe", "deckinfo.exe"]
LISTED = PROGRAMS + ["README-JA.TXT", "README-EN.TXT"]


def run(*cmd, **kw):
    return subprocess.run(list(cmd), capture_output=True, text=True, timeout=120, **kw)


def debuglink(exe):
    """The (file name, CRC) of a program's .gnu_debuglink section, or None."""
    out = run(ARGS.objdump, "-s", "-j", ".gnu_debuglink", exe).stdout
    data = b""
    for line in out.splitlines():
        m = re.match(r"^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ){1,4})", line)
        if m:
            data += bytes.fromhex(m.group(1).replace(" ", ""))
    if not data:
        return None
    name, _, rest = data.partition(b"\0")
    at = (len(name) + 4) & ~3  # the CRC follows the name, 4-byte aligned
    return name.decode(), int.from_bytes(data[at:at + 4], "little")


class Release(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ARGS.work, ignore_errors=True)
        os.makedirs(ARGS.work)
        with zipfile.ZipFile(ARGS.zip) as z:
            cls.names = sorted(z.namelist())
            z.extractall(ARGS.work)
        cls.top = os.path.join(ARGS.work, f"deckplay-{ARGS.version}")

    def test_archive_holds_programs_guides_and_a_list_that_checks(self):
        self.assertEqual(os.path.basename(ARGS.zip), f"deckplay-{ARGS.version}.zip")
        self.assertEqual(self.names, sorted(f"deckplay-{ARGS.version}/{n}" for n in LISTED + ["SHA256SUMS"]))
        r = run("sha256sum", "--strict", "-c", "SHA256SUMS", cwd=self.top)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(sorted(re.findall(r"^(\S+): OK$", r.stdout, re.M)), sorted(LISTED))
        # The list really is checked: one changed byte fails it.
        spoiled = os.path.join(ARGS.work, "spoiled")
        shutil.copytree(self.top, spoiled)
        with open(os.path.join(spoiled, "README-EN.TXT"), "r+b") as f:
            f.seek(10)
            b = f.read(1)
            f.seek(10)
            f.write(bytes([b[0] ^ 1]))
        r = run("sha256sum", "-c", "SHA256SUMS", cwd=spoiled)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("README-EN.TXT: FAILED", r.stdout)
        # The folder beside the archive (the families' programs) holds the same bytes.
        for n in LISTED:
            with open(os.path.join(self.top, n), "rb") as a, open(os.path.join(ARGS.folder, n), "rb") as b:
                self.assertEqual(a.read(), b.read(), n)

    def test_guides_are_windows_text(self):
        for name, codec in (("README-JA.TXT", "cp932"), ("README-EN.TXT", "utf-8-sig")):
            with open(os.path.join(self.top, name), "rb") as f:
                data = f.read()
            text = data.decode(codec)
            self.assertEqual(data.startswith(b"\xef\xbb\xbf"), codec == "utf-8-sig", name)
            self.assertNotIn(b"\n", data.replace(b"\r\n", b""), name)  # CR LF lines only
            self.assertIn("DECKPLAY_IMAGES", text, name)
        with open(os.path.join(self.top, "README-JA.TXT"), "rb") as f:
            self.assertIn("有効なCD-ROMドライブが認識できません。", f.read().decode("cp932"))

    def test_programs_are_stripped_and_small(self):
        for exe in PROGRAMS:
            path = os.path.join(self.top, exe)
            sections = run(ARGS.objdump, "-h", path).stdout
            self.assertNotIn(".debug_", sections, exe)
            self.assertIn(".gnu_debuglink", sections, exe)
        self.assertLess(os.path.getsize(os.path.join(self.top, "deckplay.exe")), 2 * 1024 * 1024)

    def test_they_load_on_windows_95_osr2_and_nt_4(self):
        r = run(os.path.join(ARGS.imports, "check-imports"), "--objdump", ARGS.objdump, "--table",
                os.path.join(ARGS.imports, "system-exports.tsv"), *(os.path.join(self.top, e) for e in PROGRAMS))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_every_resource_is_japanese(self):
        for exe in PROGRAMS:
            rc = run(ARGS.windres, "-i", os.path.join(self.top, exe), "-O", "rc")
            self.assertEqual(rc.returncode, 0, rc.stderr)
            # windres writes a LANGUAGE line before the first resource and at every change.
            self.assertEqual(set(re.findall(r"^LANGUAGE (\d+), (\d+)$", rc.stdout, re.M)), {("17", "1")}, exe)

    def test_version_api_reads_the_version_and_the_japanese_block(self):
        numbers = (ARGS.version.split(".") + ["0"] * 4)[:4]
        dotted = ".".join(str(int(n)) for n in numbers)
        descriptions = {"deckplay.exe": "Corvane CD PLAYER オーディオCDプレーヤー",
                        "deckinfo.exe": "CD-ROMドライブとディスクの情報ツール"}
        for exe in PROGRAMS:
            path = "Z:" + os.path.abspath(os.path.join(self.top, exe)).replace("/", "\\")
            r = subprocess.run([ARGS.wine, ARGS.reader, path], capture_output=True, timeout=120)
            out = r.stdout.replace(b"\r\n", b"\n")
            self.assertEqual(r.returncode, 0, out)
            values = {}
            for line in out.split(b"\n"):
                key, eq, value = line.partition(b"=")
                if eq:
                    # The ANSI forms come in the system's code page (932 in the test prefix).
                    values[key.decode()] = value.decode("cp932" if key.startswith(b"ansi/") else "utf-8")
            self.assertEqual(values.get("fixed"), f"{dotted} product={dotted} signature=FEEF04BD", exe)
            self.assertEqual(values.get("translation"), "0411:03A4 0409:04E4", exe)
            ja = "041103A4/"
            expected = {
                "CompanyName": "Corvane",
                "ProductName": "Corvane CD PLAYER",
                "FileVersion": ARGS.version,
                "ProductVersion": ARGS.version,
                "LegalCopyright": "Copyright (C) Corvane",
                "OriginalFilename": exe,
                "FileDescription": descriptions[exe],
            }
            for name, value in expected.items():
                self.assertEqual(values.get(ja + name), value, f"{exe} {name}")
                self.assertEqual(values.get("ansi/" + ja + name), value, f"{exe} {name} (ANSI)")
            self.assertEqual(values.get("040904E4/ProductName"), "Corvane CD PLAYER", exe)

    def test_symbols_resolve_from_the_debug_files(self):
        for exe, function, source in (("deckplay.exe", "deck::ShowAboutBox", "AboutBox.cpp"),
                                      ("deckinfo.exe", "deckinfo::Run", "Main.cpp")):
            path = os.path.join(self.top, exe)
            link = debuglink(path)
            self.assertIsNotNone(link, exe)
            self.assertEqual(link[0], exe + ".debug")
            # The archive has no debug files: gdb takes them from the folder they were made in.
            debug = os.path.join(ARGS.folder, link[0])
            with open(debug, "rb") as f:
                self.assertEqual(zlib.crc32(f.read()), link[1], "the link's CRC is the debug file's")
            # The unpacked program with its debug file put beside it, as a developer would.
            beside = os.path.join(ARGS.work, "with-debug")
            os.makedirs(beside, exist_ok=True)
            shutil.copy(path, beside)
            shutil.copy(debug, beside)
            r = run("gdb", "-nx", "-batch", "-ex", f"info line {function}", os.path.join(beside, exe))
            self.assertRegex(r.stdout, rf'Line \d+ of ".*{re.escape(source)}"', f"{exe}: {r.stdout}{r.stderr}")
        # Without the debug file the stripped program knows no lines.
        lonely = os.path.join(ARGS.work, "without-debug")
        os.makedirs(lonely, exist_ok=True)
        shutil.copy(os.path.join(self.top, "deckplay.exe"), lonely)
        r = run("gdb", "-nx", "-batch", "-ex", "info line deck::ShowAboutBox", os.path.join(lonely, "deckplay.exe"))
        self.assertNotRegex(r.stdout, r'Line \d+ of ')


def main():
    global ARGS
    p = argparse.ArgumentParser()
    for opt in ("zip", "folder", "version", "objdump", "windres", "imports", "wine", "reader", "work"):
        p.add_argument("--" + opt, required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
