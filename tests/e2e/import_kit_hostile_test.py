#!/usr/bin/python3
"""tamboro-cli import-kit on hostile Hydrogen drumkits: a drumkit.xml nested deep, a named pipe
or a device for the drumkit, an archive of a hundred thousand entries, control characters in
names, --force on what is no kit file, and a kill or Ctrl-C half-way (a SIGKILL's work folder is
removed by the next import, one of an import still running never). Each is refused with one
message naming what the user gave, or imported as intended; none hangs or crashes, and none
leaves the import's work folder (.tamboro-import-*) or changes anything else in the target."""
import fcntl
import io
import os
import resource
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hydrogen_kits import archive, kit_xml, padded_archive  # noqa: E402
from import_kit_test import beat_bytes, values  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
CLI = os.path.join(BUILD, "tamboro-cli")
ONLY_KITS = "; --force replaces a kit file and its sample folder, nothing else"


def run(*args):
    # A hang is a fault here: a minute is far more than any of these imports takes.
    return subprocess.run([CLI, *args], capture_output=True, text=True, timeout=60)


def tree(folder):
    """Every path under `folder` with its contents (None for a folder)."""
    found = {}
    for root, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(root, name), folder)] = None
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def nested(element, depth, inner="x"):
    return "<%s>" % element * depth + inner + "</%s>" % element * depth


class HostileKitTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.target = self.path("target")
        os.mkdir(self.target)
        with open(os.path.join(self.target, "mine.kit"), "w") as f:
            f.write("Mine\n")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def sample(self, path, frequency):
        subprocess.run(["sox", "-D", "-n", "-r", "44100", "-c", "1", "-b", "16", "-t", "wav", path,
                        "synth",
                        "0.1", "sine", str(frequency), "vol", "0.5"], check=True)

    def kit(self, folder, instruments=(("Kick", "kick.wav"), ("Snare", "snare.wav")), **xml):
        """A drumkit folder with a sine tone for each sample; `xml` replaces its drumkit.xml."""
        kit = self.path(folder)
        os.makedirs(kit)
        for i, (_, file) in enumerate(instruments):
            self.sample(os.path.join(kit, file), 300 + 200 * i)
        self.sample(os.path.join(kit, "soft.wav"), 100)
        with open(os.path.join(kit, "drumkit.xml"), "w") as f:
            f.write(xml.get("text") or kit_xml("layers", instruments, **xml))
        return kit

    def assert_untouched(self):
        self.assertEqual(os.listdir(self.target), ["mine.kit"])

    def test_hostile_drumkits_are_refused_with_one_message_and_no_trace(self):
        deep_name = self.kit("deep-name", text="<drumkit_info><name>" + nested("a", 60000) +
                             "</name><instrumentList/></drumkit_info>")
        deep_instrument = self.kit("deep-instrument", text=(
            "<drumkit_info><name>K</name><instrumentList><instrument><name>" +
            nested("b", 60000) + "</name></instrument></instrumentList></drumkit_info>"))
        pipe = self.path("pipe.h2drumkit")
        os.mkfifo(pipe)
        pipe_xml = self.path("pipes", "drumkit.xml")
        os.makedirs(os.path.dirname(pipe_xml))
        os.mkfifo(pipe_xml)
        pipe_inside = self.kit("pipe-inside")
        os.remove(os.path.join(pipe_inside, "drumkit.xml"))
        os.mkfifo(os.path.join(pipe_inside, "drumkit.xml"))

        many = self.path("many.h2drumkit")
        with tarfile.open(many, "w:gz", compresslevel=1) as tar:
            tar.add(self.kit("many-kit"), arcname="Kit")
            for i in range(100000):
                entry = tarfile.TarInfo("Kit/f%d" % i)
                entry.size = 1
                tar.addfile(entry, io.BytesIO(b"x"))
        # A file where the next entry needs a folder: the system's refusal, in the user's words.
        under_file = self.path("under-file.h2drumkit")
        with tarfile.open(under_file, "w:gz") as tar:
            entry = tarfile.TarInfo("Kit")
            entry.size = 1
            tar.addfile(entry, io.BytesIO(b"x"))
            tar.add(os.path.join(self.kit("under-file-kit"), "drumkit.xml"),
                    arcname="Kit/drumkit.xml")

        neither = " is neither a file nor a folder: a drumkit is a folder, its drumkit.xml or a " \
                  ".h2drumkit archive"
        damaged = ": drumkit.xml is damaged: its <%s> holds the element <%s> at line 1, where " \
                  "only a text belongs"
        cases = [
            (deep_name, '"%s"' % deep_name + damaged % ("name", "a")),
            (archive(deep_name), '"%s"' % archive(deep_name) + damaged % ("name", "a")),
            (deep_instrument, '"%s"' % deep_instrument + damaged % ("name", "b")),
            (pipe, '"%s"' % pipe + neither),
            (pipe_xml, '"%s"' % pipe_xml + neither),
            ("/dev/zero", '"/dev/zero"' + neither),
            (pipe_inside, 'Cannot read "%s/drumkit.xml": it is not a regular file' % pipe_inside),
            (many, '"%s" holds more than 2000 files and folders, more than any drumkit' % many),
            (under_file, 'The archive entry "Kit/drumkit.xml" cannot be unpacked: Not a directory'),
        ]
        for source, message in cases:
            with self.subTest(source=os.path.basename(source)):
                result = run("import-kit", source, "--to", self.target)
                self.assertEqual((result.returncode, result.stderr), (1, message + "\n"))
                self.assertEqual(result.stdout, "")
                self.assert_untouched()

    def test_what_the_system_refuses_is_said_in_the_users_words(self):
        """No library's text (std::bad_alloc, "filesystem error:") and no path inside the
        import's work folder: the drumkit and the file that the user knows."""
        sanitized = "libasan" in subprocess.run(["ldd", CLI], capture_output=True,
                                                text=True).stdout
        big = self.kit("big-xml")
        with open(os.path.join(big, "drumkit.xml"), "w") as f:
            f.write("<drumkit_info><name>Big</name><!-- " + "x" * (160 << 20) + " -->"
                    "<instrumentList/></drumkit_info>")
        kit = self.kit("small-limit")
        cases = [
            # 150 MiB of address space: the program runs, a 160 MiB drumkit.xml does not fit.
            (big, resource.RLIMIT_AS, 150 << 20,
             'There is not enough memory to import "%s"' % big),
            # Files of at most 4 KiB: the sample copy is cut off (EFBIG, not SIGXFSZ).
            (kit, resource.RLIMIT_FSIZE, 4096, 'Cannot write "%s": File too large' %
             os.path.join(self.target, "Test Kit", "7 Kick.wav")),
        ]
        for source, limit, size, message in cases:
            with self.subTest(source=os.path.basename(source)):
                if sanitized and limit == resource.RLIMIT_AS:
                    self.skipTest("the sanitizer's shadow memory needs more than the limit")
                result = subprocess.run(
                    [CLI, "import-kit", source, "--to", self.target], capture_output=True,
                    text=True, timeout=60,
                    preexec_fn=lambda: resource.setrlimit(limit, (size, size)))
                self.assertEqual((result.returncode, result.stderr), (1, message + "\n"))
                self.assert_untouched()

    def test_an_archive_at_the_entry_limit_imports(self):
        kit = self.kit("full-kit")
        full = self.path("full.h2drumkit")
        with tarfile.open(full, "w:gz") as tar:
            tar.add(kit, arcname="Kit")  # the folder and its four files
            for i in range(2000 - 5):
                entry = tarfile.TarInfo("Kit/f%d" % i)
                entry.size = 1
                tar.addfile(entry, io.BytesIO(b"x"))
        result = run("import-kit", full, "--to", self.target)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(self.target)), ["Test Kit", "Test Kit.kit", "mine.kit"])

    def test_a_sample_that_is_a_named_pipe_is_never_waited_on(self):
        kit = self.kit("pipe-sample")
        os.remove(os.path.join(kit, "kick.wav"))
        os.mkfifo(os.path.join(kit, "kick.wav"))
        result = run("import-kit", kit, "--to", self.target)
        self.assertIn(result.returncode, (0, 1), result.stderr)
        self.assertFalse(any(name.startswith(".tamboro-import-")
                             for name in os.listdir(self.target)))

    def test_control_characters_in_names_stay_on_their_line(self):
        kick = "kick.wav\nchoke 1 2"
        snare = "sn\rare.w\tav"
        # A CR in XML text is read as LF; as a character reference it stays a CR.
        instruments = [("Kick\nchoke 3 4", kick), ("Snare\t\x7f", "sn&#13;are.w\tav")]
        kit = self.kit("control", instruments, name="Line\nBreak")
        os.rename(os.path.join(kit, instruments[1][1]), os.path.join(kit, snare))
        with open(os.path.join(kit, "drumkit.xml")) as f:
            xml = f.read().replace("<muteGroup>-1</muteGroup>", "<muteGroup>5</muteGroup>")
        with open(os.path.join(kit, "drumkit.xml"), "w") as f:
            f.write(xml)
        result = run("import-kit", kit, "--to", self.target, "--map", "7=1,8=2")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual([line.split(" ")[:2] for line in lines[:9]],
                         [["pad", str(pad)] for pad in range(1, 10)])
        self.assertEqual(lines[9], "Pads left empty: 1 2 3 4 5 6 9")
        self.assertTrue(lines[10].startswith('Imported Hydrogen drumkit "Line Break"'), lines[10])
        self.assertEqual(len(lines), 11)
        with open(os.path.join(self.target, "Line Break.kit")) as f:
            kit_lines = f.read().split("\n")
        # The name, nine pads, the comment, the one choke group the drumkit has, the end.
        self.assertEqual(len(kit_lines), 13, kit_lines)
        self.assertEqual(kit_lines[0], "Line Break")
        self.assertTrue(kit_lines[10].startswith("# Imported from"))
        self.assertEqual(kit_lines[11:], ["choke 7 8", ""])
        self.assertEqual([bool(line) for line in kit_lines[1:10]], [False] * 6 + [True] * 2 +
                         [False])
        for line, source in ((kit_lines[7], kick), (kit_lines[8], snare)):
            self.assertTrue(all(0x20 <= ord(c) != 0x7f for c in line), repr(line))
            with open(os.path.join(self.target, line), "rb") as a, \
                    open(os.path.join(kit, source), "rb") as b:
                self.assertEqual(a.read(), b.read(), line)
        # Read back by the program: the kick and the snare pads sound, a second apart.
        beat = self.path("beat.tambo")
        with open(beat, "wb") as f:
            f.write(beat_bytes(hits=[(7, 0), (8, 56)], tempo=60))
        out = self.path("out.wav")
        render = run("render", beat, "-o", out, "--sounds", self.target)
        self.assertEqual(render.returncode, 0, render.stderr)
        with open(out, "rb") as f:
            rendered = values(f.read())
        second = 2 * 44100
        self.assertGreater(max(rendered[:second]), 1000)
        self.assertGreater(max(rendered[second:2 * second]), 1000)

    def test_force_replaces_a_kit_file_and_nothing_else(self):
        kit = self.kit("force")
        samples = os.path.join(self.target, "Test Kit")
        kit_file = os.path.join(self.target, "Test Kit.kit")

        def folder_kit():
            os.mkdir(kit_file)
            with open(os.path.join(kit_file, "keep.txt"), "w") as f:
                f.write("mine")

        def file_named_like_the_folder():
            with open(samples, "w") as f:
                f.write("mine")

        def folder_without_kit():
            os.mkdir(samples)
            shutil.copy(os.path.join(kit, "kick.wav"), samples)

        def folder_of_another_kit():
            folder_without_kit()
            with open(kit_file, "w") as f:
                f.write("Test Kit\n" + "\n" * 9)
            with open(os.path.join(self.target, "other.kit"), "w") as f:
                f.write("Other\n" + "test kit\\kick.wav\n" * 9)

        cases = [
            (folder_kit, '"%s" is a folder, not a kit file' % kit_file + ONLY_KITS),
            (file_named_like_the_folder,
             '"%s" is not a kit\'s sample folder' % samples + ONLY_KITS),
            (folder_without_kit, '"%s" is the sample folder of no kit file "Test Kit.kit"' %
             samples + ONLY_KITS),
            (folder_of_another_kit, '"%s" holds samples of the kit "%s" too, which replacing it '
             'would break; import under another --name' %
             (samples, os.path.join(self.target, "other.kit"))),
        ]
        for make, message in cases:
            with self.subTest(case=make.__name__):
                shutil.rmtree(self.target)
                os.mkdir(self.target)
                make()
                before = tree(self.target)
                result = run("import-kit", kit, "--to", self.target, "--force")
                self.assertEqual((result.returncode, result.stderr), (1, message + "\n"))
                self.assertEqual(tree(self.target), before)
        # The kit file and the folder that an earlier import made are replaced.
        shutil.rmtree(self.target)
        os.mkdir(self.target)
        self.assertEqual(run("import-kit", kit, "--to", self.target, "--map", "1=2").returncode, 0)
        with open(os.path.join(self.target, "other.kit"), "w") as f:
            f.write("Other\nelsewhere/kick.wav\n")
        result = run("import-kit", kit, "--to", self.target, "--force")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(samples)), ["7 Kick.wav", "8 Snare.wav"])

    def work_folders(self):
        return sorted(n for n in os.listdir(self.target) if n.startswith(".tamboro-import-"))

    def started_import(self, source, *args):
        """An import of `source` into the target, once its work folder is there and locked (or
        once it ended: a starved poll may let an import finish first)."""
        process = subprocess.Popen(
            [CLI, "import-kit", source, "--to", self.target, *args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        while process.poll() is None and not any(
                os.path.exists(os.path.join(self.target, n, "lock")) for n in self.work_folders()):
            time.sleep(0.001)
        return process

    def renew_target(self):
        shutil.rmtree(self.target)
        os.mkdir(self.target)
        with open(os.path.join(self.target, "mine.kit"), "w") as f:
            f.write("Mine\n")

    def big_archive(self):
        # Room for a signal: a quarter gigabyte of zeros to unpack.
        return padded_archive(self.kit("big-kit"), self.path("big.h2drumkit"), 256 << 20)

    def test_a_kill_or_ctrl_c_during_an_import_leaves_no_work_folder(self):
        big = self.big_archive()
        for sent in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sent.name):
                # An import that ended before the signal came proves nothing: again.
                for attempt in range(3):
                    process = self.started_import(big)
                    process.send_signal(sent)
                    _, errors = process.communicate(timeout=60)
                    if process.returncode != 0:
                        break
                    self.renew_target()
                self.assertEqual(process.returncode, -sent, errors)
                # Nothing of the import, or (a signal that came as it ended) all of it.
                self.assertIn(sorted(os.listdir(self.target)),
                              (["mine.kit"], ["Test Kit", "Test Kit.kit", "mine.kit"]))

    def test_the_next_import_removes_the_work_folder_of_a_killed_one(self):
        big = self.big_archive()
        kit = self.kit("small-kit")
        for attempt in range(3):
            process = self.started_import(big)
            process.kill()  # nothing can tidy up after a SIGKILL (or a crash, or a power cut)
            process.communicate(timeout=60)
            left = self.work_folders()
            if left:
                break
            self.renew_target()
        self.assertEqual(process.returncode, -signal.SIGKILL)
        self.assertEqual(len(left), 1, os.listdir(self.target))
        result = run("import-kit", kit, "--to", self.target)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(self.target)), ["Test Kit", "Test Kit.kit", "mine.kit"])

    def test_the_work_folder_of_an_import_still_running_is_left_alone(self):
        big = self.big_archive()
        kit = self.kit("small-kit")
        for attempt in range(3):
            first = self.started_import(big)
            folders = self.work_folders()
            result = run("import-kit", kit, "--to", self.target, "--name", "Second")
            if first.poll() is None:
                break  # the second import ran while the first did
            first.communicate(timeout=60)
            self.renew_target()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIsNone(first.poll(), "the first import always ended before the second")
        self.assertEqual(self.work_folders(), folders)
        _, errors = first.communicate(timeout=60)
        self.assertEqual(first.returncode, 0, errors)
        self.assertEqual(sorted(os.listdir(self.target)),
                         ["Second", "Second.kit", "Test Kit", "Test Kit.kit", "mine.kit"])

    def test_work_folders_are_removed_only_when_no_import_holds_them(self):
        outside = self.path("outside")
        os.mkdir(outside)
        with open(os.path.join(outside, "keep.wav"), "w") as f:
            f.write("the user's\n")
        hours_ago = time.time() - 2 * 3600

        def work_folder(name, lock=True, inside=(), age=None):
            folder = os.path.join(self.target, ".tamboro-import-" + name)
            os.mkdir(folder)
            if lock:
                open(os.path.join(folder, "lock"), "w").close()
            for path, target in inside:  # (a path in the folder, what a link there points to)
                os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
                if target is None:
                    open(os.path.join(folder, path), "w").close()
                else:
                    os.symlink(target, os.path.join(folder, path))
            if age:
                os.utime(folder, (age, age))
            return folder

        # (name, removed)
        cases = [
            ("killed", True),   # its lock file locked by nobody
            ("held", False),    # locked by an import that runs
            ("old-unlocked", True),  # no lock file, two hours old; links inside are not followed
            ("new-unlocked", False),  # no lock file, just made: an import about to lock it
            ("replacing", False),  # a kit's samples moved aside as the import was replacing it
            ("lock-is-a-link", False),
            ("a-link", False),  # a link to a folder of the user's, not a work folder
        ]
        work_folder("killed", inside=[("source/Kit/kick.wav", None)])
        held = open(os.path.join(work_folder("held"), "lock"))
        fcntl.flock(held, fcntl.LOCK_EX)
        work_folder("old-unlocked", lock=False, age=hours_ago,
                    inside=[("source/link", outside), ("source/keep.wav", outside + "/keep.wav")])
        work_folder("new-unlocked", lock=False)
        work_folder("replacing", inside=[("replaced/Test Kit/kick.wav", None)])
        work_folder("lock-is-a-link", lock=False, inside=[("lock", outside + "/keep.wav")])
        os.symlink(outside, os.path.join(self.target, ".tamboro-import-a-link"))

        result = run("import-kit", self.kit("small-kit"), "--to", self.target)
        self.assertEqual(result.returncode, 0, result.stderr)
        for name, removed in cases:
            with self.subTest(folder=name):
                self.assertEqual(os.path.lexists(
                    os.path.join(self.target, ".tamboro-import-" + name)), not removed)
        self.assertEqual(os.listdir(outside), ["keep.wav"])
        with open(os.path.join(outside, "keep.wav")) as f:
            self.assertEqual(f.read(), "the user's\n")

        held.close()  # its import ended without a trace: the next import removes the folder
        result = run("import-kit", self.kit("other-kit"), "--to", self.target, "--name", "Other")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn(".tamboro-import-held", self.work_folders())

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
