#!/usr/bin/python3
"""tamboro-cli import-kit on Hydrogen drumkits made in the test, of every schema version, as
folders and as .h2drumkit archives (gzip and plain tar) with WAV, FLAC, AIFF and Ogg samples:
the mapping it prints, the kit it writes, the beat rendered with that kit, and the bad inputs it
refuses without writing anything."""
import gzip
import io
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hydrogen_kits import archive, kit_xml  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
CLI = os.path.join(BUILD, "tamboro-cli")


def beat_bytes(hits=(), tempo=100, bars=1, quantize=8, metronome=0, groove=0, kit=0,
               overdrive=0, delay=0, pads=(1,) * 9):
    """A beat file: 9 rows of 2048 cells, then the settings packed little-endian."""
    grid = bytearray([255]) * (9 * 2048)
    for pad, column in hits:
        grid[(pad - 1) * 2048 + column] = pad
    return bytes(grid) + struct.pack("<iiiBiiBB9B", tempo, bars, quantize, metronome, groove,
                                     kit, overdrive, delay, *pads)


def values(wav):
    """The 16-bit values of a rendered WAV file's bytes."""
    return struct.unpack(f"<{(len(wav) - 44) // 2}h", wav[44:])


def run(*args):
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120)


def sox(*args):
    subprocess.run(["sox", "-D", *args], check=True, capture_output=True)


# Each pad but the Ogg one (4) once, a quarter of a second apart; and the Ogg pad alone.
BEAT = beat_bytes(hits=[(pad, (pad - 1) * 14) for pad in range(1, 10) if pad != 4])
OGG_BEAT = beat_bytes(hits=[(4, 0)])

# name, file, sox options, level factors (instrument volume, instrument gain, layer gain)
INSTRUMENTS = [
    ("Kick (Tama Superstar 22\")", "kick.flac", ["-r", "44100", "-c", "1", "-b", "24"]),
    ("Sabian Hat Closed", "hh closed.wav", ["-r", "44100", "-c", "2", "-b", "16"]),
    ("Hi Hat Opened", "hh_open.aiff", ["-r", "48000", "-c", "1", "-b", "16"]),
    ("Snare", "snare.flac", ["-r", "44100", "-c", "2", "-b", "16"]),
    ("Pearl Tom Floor", "floor.ogg", ["-r", "44100", "-c", "1"]),
    ("Crash", "crash.wav", ["-r", "44100", "-c", "1", "-b", "16"]),
    ("Hand Clap", "clap.flac", ["-r", "22050", "-c", "1", "-b", "16"]),
]

MAPPING = [
    "pad 1 closed hi-hat: Sabian Hat Closed (hh closed.wav)",
    "pad 2 open hi-hat: Hi Hat Opened (hh_open.aiff)",
    "pad 3 low tom: (empty)",
    "pad 4 floor tom: Pearl Tom Floor (floor.ogg)",
    "pad 5 cowbell: (empty)",
    "pad 6 side stick: (empty)",
    "pad 7 kick: Kick (Tama Superstar 22\") (kick.flac)",
    "pad 8 snare: Snare (snare.flac)",
    "pad 9 clap: Hand Clap (clap.flac)",
    "Pads left empty: 3 5 6",
]


class ImportKitTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.samples = self.path("samples")
        os.mkdir(self.samples)
        for i, (_, file, options) in enumerate(INSTRUMENTS):
            sox("-n", *options, os.path.join(self.samples, file), "synth", "0.1",
                "sine", str(200 + 150 * i), "whitenoise", "remix", "-", "fade", "0", "0.1",
                "0.08", "norm", "-1")
        sox("-n", "-r", "44100", "-c", "1", "-b", "16", os.path.join(self.samples, "soft.wav"),
            "synth", "0.05", "sine", "100")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def make_kit(self, schema, folder="Test Kit", **xml):
        """A drumkit folder with its samples; returns its path."""
        kit = self.path("src-" + schema, folder)
        shutil.copytree(self.samples, kit)
        with open(os.path.join(kit, "drumkit.xml"), "w") as f:
            f.write(kit_xml(schema, INSTRUMENTS, **xml))
        return kit

    def render(self, sounds, name, beat_data=BEAT):
        beat = self.path("beat.tambo")
        with open(beat, "wb") as f:
            f.write(beat_data)
        out = self.path(name)
        result = run("render", beat, "-o", out, "--sounds", sounds)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            return f.read()

    def reference_kit(self):
        """The same kit by hand: each pad's layer decoded by sox into WAV at its own depth
        (Ogg into 32-bit float)."""
        sounds = self.path("reference")
        os.makedirs(sounds, exist_ok=True)
        files = {name: file for name, file, _ in INSTRUMENTS}
        lines = ["Reference"]
        for line in MAPPING[:9]:
            name = line.split(": ", 1)[1].rsplit(" (", 1)[0]
            if name == "(empty)":
                lines.append("")
                continue
            source = os.path.join(self.samples, files[name])
            target = os.path.join(sounds, str(len(lines)) + ".wav")
            float_options = ["-e", "floating-point", "-b", "32"] if source.endswith(".ogg") else []
            sox(source, *float_options, target)
            lines.append(str(len(lines)) + ".wav")
        with open(os.path.join(sounds, "reference.kit"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return sounds

    def test_every_schema_as_folder_and_archive_imports_maps_and_renders(self):
        reference_sounds = self.reference_kit()
        reference = self.render(reference_sounds, "reference.wav")
        self.assertNotEqual(reference[44:], bytes(len(reference) - 44))
        reference_ogg = values(self.render(reference_sounds, "reference-ogg.wav", OGG_BEAT))
        self.assertGreater(max(reference_ogg), 1000)
        for schema in ("oldest", "layers", "components"):
            kit = self.make_kit(schema)
            for source in (kit, os.path.join(kit, "drumkit.xml"), archive(kit, True),
                           archive(kit, False)):
                with self.subTest(schema=schema, source=os.path.basename(source)):
                    target = self.path("out", schema, os.path.basename(source))
                    result = run("import-kit", source, "--to", target)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    lines = result.stdout.splitlines()
                    self.assertEqual(lines[:10], MAPPING)
                    self.assertEqual(lines[10], 'Imported Hydrogen drumkit "Test Kit" by Jo Doe, '
                                     "licence: CC0 as " + os.path.join(target, "Test Kit.kit"))
                    self.assertEqual(sorted(os.listdir(target)), ["Test Kit", "Test Kit.kit"])
                    with open(os.path.join(target, "Test Kit.kit")) as f:
                        kit_lines = f.read().splitlines()
                    self.assertEqual(kit_lines[0], "Test Kit")
                    self.assertEqual(kit_lines[1], "Test Kit/1 Sabian Hat Closed.wav")
                    self.assertEqual(kit_lines[4], "Test Kit/4 Pearl Tom Floor.ogg")
                    self.assertEqual(kit_lines[10], '# Imported from the Hydrogen drumkit '
                                     '"Test Kit" by Jo Doe, licence: CC0')
                    self.assertEqual(kit_lines[11:], ["choke 1 2"])
                    # The samples are copied as they are.
                    for line in kit_lines[1:10]:
                        if not line:
                            continue
                        name = line.split("/", 1)[1].split(" ", 1)[1].rsplit(".", 1)[0]
                        file = next(f for n, f, _ in INSTRUMENTS if n.replace('"', "_") == name)
                        with open(os.path.join(self.samples, file), "rb") as a, \
                                open(os.path.join(target, line), "rb") as b:
                            self.assertEqual(a.read(), b.read(), line)
                    # The kit renders as the same sounds decoded by sox do (pads 1 and 2 are
                    # one choke group, but hit far enough apart not to overlap); the Ogg
                    # sample within one step, two Vorbis decoders rounding their floats.
                    self.assertEqual(self.render(target, "imported.wav"), reference)
                    ogg = values(self.render(target, "imported-ogg.wav", OGG_BEAT))
                    self.assertEqual(len(ogg), len(reference_ogg))
                    self.assertLessEqual(max(abs(a - b) for a, b in zip(ogg, reference_ogg)), 1)

    def test_the_mute_group_chokes_the_open_hat_in_a_render(self):
        target = self.path("out")
        result = run("import-kit", self.make_kit("components"), "--to", target)
        self.assertEqual(result.returncode, 0, result.stderr)
        # The open hat (pad 2) at column 0, cut by the closed hat (pad 1) at column 2.
        cut = values(self.render(target, "cut.wav", beat_bytes(hits=[(2, 0), (1, 2)])))
        closed = values(self.render(target, "closed.wav", beat_bytes(hits=[(1, 2)])))
        open_hat = values(self.render(target, "open.wav", beat_bytes(hits=[(2, 0)])))
        onset = next(i for i, v in enumerate(closed) if v != 0) // 2
        self.assertGreater(onset, 0)
        self.assertEqual(cut[:2 * onset], open_hat[:2 * onset])
        self.assertNotEqual(cut[2 * onset:2 * (onset + 256)], closed[2 * onset:2 * (onset + 256)])
        self.assertEqual(cut[2 * (onset + 256):], closed[2 * (onset + 256):])
        # Without the group, the open hat rings on under the closed one.
        with open(os.path.join(target, "Test Kit.kit")) as f:
            lines = f.read().splitlines()
        with open(os.path.join(target, "Test Kit.kit"), "w") as f:
            f.write("\n".join(line for line in lines if not line.startswith("choke")) + "\n")
        both = values(self.render(target, "both.wav", beat_bytes(hits=[(2, 0), (1, 2)])))
        self.assertNotEqual(both[2 * (onset + 256):], closed[2 * (onset + 256):])

    def test_levels_are_applied_and_written_as_float(self):
        kit = self.make_kit("layers", extra="")
        with open(os.path.join(kit, "drumkit.xml")) as f:
            xml = f.read()
        # The snare gets volume 0.5, gain 1.5 and layer gain 0.8: 0.6 in all.
        xml = xml.replace("<name>Snare</name><volume>1</volume><gain>1</gain>",
                          "<name>Snare</name><volume>0.5</volume><gain>1.5</gain>")
        xml = xml.replace("<filename>snare.flac</filename><min>0.5</min><max>1</max>"
                          "<gain>1</gain>",
                          "<filename>snare.flac</filename><min>0.5</min><max>1</max>"
                          "<gain>0.8</gain>")
        with open(os.path.join(kit, "drumkit.xml"), "w") as f:
            f.write(xml)
        target = self.path("out")
        result = run("import-kit", kit, "--to", target, "--name", "Levels")
        self.assertEqual(result.returncode, 0, result.stderr)
        snare = os.path.join(target, "Levels", "8 Snare.wav")
        info = subprocess.run(["soxi", snare], capture_output=True, text=True).stdout
        self.assertIn("32-bit Floating Point PCM", info)
        self.assertIn("Sample Rate    : 44100", info)
        decode = lambda path: subprocess.run(
            ["sox", path, "-t", "f32", "-"], capture_output=True, check=True).stdout
        written = struct.unpack(f"<{len(decode(snare)) // 4}f", decode(snare))
        source = decode(os.path.join(self.samples, "snare.flac"))
        source = struct.unpack(f"<{len(source) // 4}f", source)
        self.assertEqual(len(written), len(source))
        self.assertLess(max(abs(w - 0.6 * s) for w, s in zip(written, source)), 1e-4)
        self.assertGreater(max(abs(w) for w in written), 0.5)
        # The float sample plays: the snare's pad sounds at 0.6 of its level in a copy.
        loud = max(values(self.render(target, "levels.wav", beat_bytes(hits=[(8, 0)]))))
        self.assertGreater(loud, 1000)
        # Samples at level 1 are still copies.
        self.assertTrue(os.path.exists(os.path.join(target, "Levels", "7 Kick (Tama Superstar "
                                                    "22_).flac")))

    def test_map_overrides_and_force_replaces(self):
        kit = self.make_kit("components")
        target = self.path("out")
        result = run("import-kit", kit, "--to", target, "--map", "3=crash,1=,5=7")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "pad 1 closed hi-hat: (empty)")
        self.assertEqual(lines[2], "pad 3 low tom: Crash (crash.wav)")
        self.assertEqual(lines[4], "pad 5 cowbell: Hand Clap (clap.flac)")
        self.assertEqual(lines[9], "Pads left empty: 1 6")
        again = run("import-kit", kit, "--to", target)
        self.assertEqual(again.returncode, 1)
        self.assertEqual(again.stderr, '"' + target + '" already holds a kit named "Test Kit" '
                         "(--force replaces it)\n")
        forced = run("import-kit", kit, "--to", target, "--force")
        self.assertEqual(forced.returncode, 0, forced.stderr)
        self.assertEqual(forced.stdout.splitlines()[:10], MAPPING)
        self.assertEqual(sorted(os.listdir(target)), ["Test Kit", "Test Kit.kit"])
        self.assertNotIn("3 Crash.wav", os.listdir(os.path.join(target, "Test Kit")))
        for usage in (["--map", "0=Kick"], ["--map", "10=Kick"], ["--map", "Kick"], ["--to"],
                      [], ["--bogus"]):
            self.assertEqual(run("import-kit", *([kit] if usage else []), *usage).returncode, 2,
                             usage)

    def test_without_to_the_kit_goes_where_the_program_reads_kits(self):
        kit = self.make_kit("layers")
        portable = self.path("portable")
        os.makedirs(os.path.join(portable, "sounds"))
        installed = self.path("installed", "bin")
        os.makedirs(installed)
        for folder in (portable, installed):
            shutil.copy(CLI, folder)
        env = dict(os.environ, XDG_DATA_HOME=self.path("data"))
        for folder, kits in ((portable, os.path.join(portable, "sounds")),
                             (installed, self.path("data", "tamboro", "sounds"))):
            result = subprocess.run([os.path.join(folder, "tamboro-cli"), "import-kit", kit],
                                    capture_output=True, text=True, env=env, timeout=120)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(sorted(os.listdir(kits)), ["Test Kit", "Test Kit.kit"])

    def test_a_name_becomes_a_safe_file_name(self):
        kit = self.make_kit("layers", name="../../x/Kit:\n*one*")
        target = self.path("out")
        result = run("import-kit", kit, "--to", target)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(target)), ["_._.._x_Kit_ _one_", "_._.._x_Kit_ _one_.kit"])
        with open(os.path.join(target, "_._.._x_Kit_ _one_.kit")) as f:
            self.assertEqual(f.readline(), "../../x/Kit: *one*\n")
        # Names that the import's own work folders have are kits like any other.
        for name in ("source", "replaced", "kit"):
            kit = self.make_kit("layers", folder="named-" + name, name=name)
            result = run("import-kit", archive(kit, True), "--to", target)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(len(os.listdir(os.path.join(target, name))), 6, name)

    # bad input

    def tar_with(self, name, member, data=b"", gzip=True):
        """An archive with one crafted member besides a good kit."""
        out = self.path(name)
        kit = self.make_kit("layers", folder=name + "-kit")
        with tarfile.open(out, "w:gz" if gzip else "w") as tar:
            tar.add(kit, arcname="Kit")
            if member is not None:
                tar.addfile(member, io.BytesIO(data) if data else None)
        return out

    def test_bad_input_is_refused_with_one_message_and_nothing_written(self):
        broken = self.make_kit("layers", folder="broken")
        with open(os.path.join(broken, "drumkit.xml"), "w") as f:
            f.write("<drumkit_info><name>X</name><instrumentList></drumkit_info>")
        foreign = self.make_kit("layers", folder="foreign")
        with open(os.path.join(foreign, "drumkit.xml"), "w") as f:
            f.write('<?xml version="1.0"?><song><name>X</name></song>')
        nameless = self.make_kit("oldest", folder="nameless", name="")

        def member(name, kind=tarfile.REGTYPE, size=0, link=""):
            info = tarfile.TarInfo(name)
            info.type = kind
            info.size = size
            info.linkname = link
            return info

        absolute = self.tar_with("absolute.h2drumkit", member("/tmp/evil.wav", size=4), b"evil")
        dotdot = self.tar_with("dotdot.h2drumkit", member("Kit/../../evil.wav", size=4), b"evil")
        symlink = self.tar_with("symlink.h2drumkit",
                                member("Kit/link.wav", tarfile.SYMTYPE, link="/etc/passwd"))
        hardlink = self.tar_with("hardlink.tar", member("Kit/hard.wav", tarfile.LNKTYPE,
                                                        link="Kit/soft.wav"), gzip=False)
        device = self.tar_with("device.h2drumkit", member("Kit/dev", tarfile.CHRTYPE))
        fifo = self.tar_with("fifo.h2drumkit", member("Kit/fifo", tarfile.FIFOTYPE))
        # A member whose header claims 1.5 GiB: refused before a byte of it is written.
        bomb = self.path("bomb.h2drumkit")
        buffer = io.BytesIO()
        tar = tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT)
        tar.add(self.make_kit("layers", folder="bomb-kit"), arcname="Kit")
        big = member("Kit/huge.wav", size=3 << 29).tobuf(tarfile.GNU_FORMAT)
        with gzip.open(bomb, "wb") as f:
            f.write(buffer.getvalue() + big + b"\0" * (1 << 20))
        not_archive = self.path("plain.h2drumkit")
        with open(not_archive, "wb") as f:
            f.write(b"hello, this is not a tar file" * 40)
        cases = [
            (broken, '"' + broken + '": drumkit.xml is broken: Opening and ending tag mismatch. '
             "at line 1"),
            (foreign, '"' + foreign + '": drumkit.xml is not a Hydrogen drumkit: its root element '
             "is <song>"),
            (nameless, '"' + nameless + '": drumkit.xml gives the kit no name'),
            (absolute, 'The archive entry "/tmp/evil.wav" has an absolute path'),
            (dotdot, 'The archive entry "Kit/../../evil.wav" leads out of its folder ("..")'),
            (symlink, 'The archive entry "Kit/link.wav" is a link'),
            (hardlink, 'The archive entry "Kit/hard.wav" is a link'),
            (device, 'The archive entry "Kit/dev" is a device or special file'),
            (fifo, 'The archive entry "Kit/fifo" is a device or special file'),
            (bomb, '"' + bomb + '" expands past 1 GiB'),
            (self.path("nothing-here"), '"' + self.path("nothing-here") + '" does not exist'),
        ]
        target = self.path("target")
        os.mkdir(target)
        with open(os.path.join(target, "mine.kit"), "w") as f:
            f.write("Mine\n")
        for source, message in cases:
            with self.subTest(source=os.path.basename(source)):
                result = run("import-kit", source, "--to", target)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertEqual(result.stderr, message + "\n")
                self.assertEqual(os.listdir(target), ["mine.kit"])
                self.assertFalse(os.path.exists("/tmp/evil.wav") and
                                 open("/tmp/evil.wav", "rb").read() == b"evil")
        self.assertFalse(os.path.exists(self.path("evil.wav")))
        result = run("import-kit", not_archive, "--to", target)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.startswith('"' + not_archive + '" is not a readable '
                                                 "drumkit archive: "), result.stderr)
        self.assertEqual(os.listdir(target), ["mine.kit"])
        # A target folder that the import makes is gone again after a refusal.
        fresh = self.path("fresh", "kits")
        self.assertEqual(run("import-kit", broken, "--to", fresh).returncode, 1)
        self.assertFalse(os.path.exists(self.path("fresh")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
