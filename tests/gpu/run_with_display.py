"""Runs one test program under a private Xvfb and passes on its exit status
(77 when the machine lacks what it needs)."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import kestrova_e2e as e2e  # noqa: E402

with e2e.xserver() as server:
    folder = tempfile.mkdtemp(prefix="kestrova-gl-")
    command = [os.path.abspath(sys.argv[1])] + sys.argv[2:]
    try:
        status = subprocess.run(command, cwd=folder, env=server.env(), timeout=240).returncode
    finally:
        shutil.rmtree(folder, ignore_errors=True)
sys.exit(status)
