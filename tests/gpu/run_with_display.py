"""Runs one test program under a private Xvfb and passes on its exit status
(77 when the machine lacks what it needs). With "--wine WINE64" first, the
program is a Windows one, run through that Wine."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import kestrova_e2e as e2e  # noqa: E402

argv = sys.argv[1:]
if argv[:1] == ["--wine"]:
    e2e.WINE = argv[1]
    e2e.WINE_PREFIX = os.environ.get("KESTROVA_WINEPREFIX", "")
    argv = argv[2:]

with e2e.xserver() as server:
    folder = tempfile.mkdtemp(prefix="kestrova-gl-")
    command = ([e2e.WINE] if e2e.WINE else []) + [os.path.abspath(argv[0])] + argv[1:]
    try:
        status = subprocess.run(command, cwd=folder, env=server.env(), timeout=240).returncode
    finally:
        shutil.rmtree(folder, ignore_errors=True)
sys.exit(status)
