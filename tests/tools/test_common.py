"""What the three commands share: a file that appears at the output's name
while a command runs is never replaced without --force, also where the file
system has no hard links; and a python3 without the packages a command needs
gets one line saying which, while bench-report needs none."""
import errno
import shutil
import os
import subprocess
import sys
from unittest import mock

import tool_test

sys.path.insert(0, tool_test.tools_dir())
from kestrova_tools import common  # noqa: E402

import test_video  # noqa: E402  (its recording fixture)

INTRUDER = b"written by someone else meanwhile"
PUT_INTRUDER = "open(%r, 'wb').write(%r)"


def bench_log(folder):
    with open(os.path.join(folder, "bench.txt"), "w") as f:
        for i, ms in enumerate([200.0, 1.0, 1.1, 0.9, 1.0]):
            f.write("%d\t64x48\t\t%.2f\t%.5f\t%.3f\n" % (i, 1000.0 / ms, ms, ms * 1e6 / 3072))


def pixel_map(folder):
    tool_test.write_map(os.path.join(folder, "pixelbench.ppm"), 4, 2, [200, 200, 150, 150, 100, 100, 0, 255])


# Each command with what it reads and the output it writes.
COMMANDS = [
    ("video", lambda d: test_video.recording(d, [0, 1, 2]), [], "recording.mp4"),
    ("heatmap", pixel_map, [], "pixelbench.png"),
    ("bench-report", bench_log, ["--plot", "bench.png"], "bench.png"),
]


class output_files(tool_test.case):
    def test_a_file_that_appears_meanwhile_is_kept(self):
        for command, make, args, output in COMMANDS:
            if command == "video" and not test_video.have_ffmpeg():
                continue
            with self.subTest(command):
                folder = tool_test.scratch()
                try:
                    make(folder)
                    before = tool_test.files(folder)
                    # The file comes once the command has checked the name
                    # and begun to write under a temporary one.
                    put = PUT_INTRUDER % (output, INTRUDER)
                    result = tool_test.run_hooked(command, args, folder, "temporary_beside", put)
                    self.assert_one_line_error(result, "%s' appeared" % output, "--force")
                    with open(os.path.join(folder, output), "rb") as f:
                        self.assertEqual(f.read(), INTRUDER)
                    self.assertEqual(tool_test.files(folder), sorted(before + [output]))
                    # Asked to replace, it does.
                    status, out, err = tool_test.run_hooked(command, args + ["--force"], folder,
                                                            "temporary_beside", put)
                    self.assertEqual(status, 0, err)
                    with open(os.path.join(folder, output), "rb") as f:
                        self.assertNotEqual(f.read(), INTRUDER)
                    self.assertEqual(tool_test.files(folder), sorted(before + [output]))
                    # Not even --force puts a file in place of a folder.
                    os.remove(os.path.join(folder, output))
                    result = tool_test.run_hooked(command, args + ["--force"], folder, "temporary_beside",
                                                  "os.mkdir(%r)" % output)
                    self.assert_one_line_error(result, "cannot write", output)
                    self.assertEqual(tool_test.files(folder), sorted(before + [output]))
                    self.assertTrue(os.path.isdir(os.path.join(folder, output)))
                finally:
                    shutil.rmtree(folder)

    def test_without_hard_links_the_name_is_still_never_replaced(self):
        temporary = self.path(".kestrova-1.png")
        output = self.path("out.png")

        def no_links(source, target):
            raise OSError(errno.EPERM, "Operation not permitted")

        with mock.patch.object(os, "link", no_links):
            with open(temporary, "wb") as f:
                f.write(b"picture")
            common.finish_output(temporary, output, False)
            with open(output, "rb") as f:
                self.assertEqual(f.read(), b"picture")
            self.assertEqual(tool_test.files(self.folder), ["out.png"])
            with open(temporary, "wb") as f:
                f.write(b"second picture")
            with self.assertRaises(common.tool_error) as caught:
                common.finish_output(temporary, output, False)
            self.assertIn("appeared", str(caught.exception))
            with open(output, "rb") as f:
                self.assertEqual(f.read(), b"picture")


class missing_packages(tool_test.case):
    def run_bare(self, command, args):
        """The command under this python3 without its site packages (-S): a
        python3 that has none of numpy, PIL and matplotlib."""
        env = dict(os.environ, PYTHONPATH=tool_test.tools_dir())
        result = subprocess.run([sys.executable, "-S", "-m", "kestrova_tools", command] + args,
                                cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def setUp(self):
        super().setUp()
        probe = subprocess.run([sys.executable, "-S", "-c", "import numpy"], stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            self.skipTest("numpy imports even without the site packages")

    def test_one_line_names_the_packages_and_bench_report_runs_without(self):
        pixel_map(self.folder)
        bench_log(self.folder)
        test_video.recording(self.folder, [0, 1])
        cases = [
            ("video", [], ["numpy and PIL", "python3-numpy python3-pil", "/usr/bin/python3"]),
            ("heatmap", [], ["numpy and PIL and matplotlib", "/usr/bin/python3"]),
            ("bench-report", ["--plot", "bench.png"], ["matplotlib", "python3-matplotlib",
                                                       "/usr/bin/python3"]),
        ]
        before = tool_test.files(self.folder)
        for command, args, words in cases:
            with self.subTest(command):
                self.assert_one_line_error(self.run_bare(command, args), command + ": ", *words)
                self.assertEqual(tool_test.files(self.folder), before)
        status, out, err = self.run_bare("bench-report", [])
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines()[0], "bench.txt: 1 run")
        self.assertEqual(out.split("\n")[2].split()[:5], ["1", "1-5", "64x48", "5.00", "1000.00"])

    def test_each_module_run_on_its_own_says_the_same(self):
        env = dict(os.environ, PYTHONPATH=tool_test.tools_dir())
        for module in ("video", "heatmap"):
            with self.subTest(module):
                result = subprocess.run([sys.executable, "-S", "-m", "kestrova_tools." + module],
                                        cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
                self.assert_one_line_error((result.returncode, result.stdout.decode(),
                                            result.stderr.decode()), module + ": ", "numpy")


if __name__ == "__main__":
    tool_test.main()
