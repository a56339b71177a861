"""The Debian mirror the fresh-machine check bootstraps from, as it reads it
from apt source folders: one-line and deb822 files, options, comments,
disabled entries, source-only and other-suite entries."""
import os
import shutil
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(sys.argv[1], "scripts", "check-fresh-machine.sh")

cases = [
    # (label, {file under the apt folder: text}, mirror expected)
    ("one-line entry with options",
     {"sources.list": "# deb http://commented/debian bookworm main\n"
                      "deb [arch=amd64 signed-by=/k.gpg] http://one/debian bookworm main\n"},
     "http://one/debian"),
    ("sources.list before sources.list.d",
     {"sources.list": "deb http://first/debian bookworm main\n",
      "sources.list.d/b.list": "deb http://second/debian bookworm main\n"},
     "http://first/debian"),
    ("deb822, the suite last of several, deb among the types",
     {"sources.list.d/debian.sources":
      "Types: deb-src\nURIs: http://src/debian\nSuites: bookworm\nComponents: main\n\n"
      "Types: deb deb-src\nURIs: http://mirror/debian\nSuites: bookworm-updates bookworm\nComponents: main\n"},
     "http://mirror/debian"),
    ("disabled stanza and disabled file",
     {"sources.list.d/off.sources": "Enabled: no\nTypes: deb\nURIs: http://off/debian\nSuites: bookworm\n",
      "sources.list.d/x.list.disabled": "deb http://off2/debian bookworm main\n",
      "sources.list.d/on.sources": "Types: deb\nURIs: https://on/debian\nSuites: bookworm\n"},
     "https://on/debian"),
    ("only other suites, sources and non-http mirrors",
     {"sources.list": "deb-src http://src/debian bookworm main\n"
                      "deb http://security/debian-security bookworm-security main\n"
                      "deb cdrom:[Debian 12]/ bookworm main\n",
      "sources.list.d/g.list": "deb https://packages.example/apt cloud-bookworm main\n"},
     ""),
]

failures = []
for label, files, expected in cases:
    folder = tempfile.mkdtemp(prefix="kestrova-apt-")
    try:
        os.mkdir(os.path.join(folder, "sources.list.d"))
        for name, text in files.items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        result = subprocess.run(["bash", SCRIPT, "--mirror", folder], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=30)
        got = result.stdout.decode().strip()
        if result.returncode != 0 or got != expected:
            failures.append("%s: status %d, mirror %r (expected %r), stderr %r"
                            % (label, result.returncode, got, expected, result.stderr.decode()))
    finally:
        shutil.rmtree(folder)

for failure in failures:
    print("FAIL: " + failure)
sys.exit(1 if failures else 0)
