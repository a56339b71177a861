"""scripts/install-deps.sh against stand-in system tools: what it does as root,
as a user with sudo, and as a user without sudo when packages are missing
(a message naming them and saying how to run it, exit status 1, nothing
installed)."""
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]
SCRIPT = os.path.join(SOURCE, "scripts", "install-deps.sh")

TOOLS = {
    # Every package is installed except those named in $MISSING.
    "dpkg-query": '''case " $MISSING " in *" ${@: -1} "*) exit 1;; esac
echo "install ok installed"''',
    "id": 'echo "$FAKE_UID"',
    "apt-get": 'echo "apt-get $*" >> "$CALLS"',
    "sudo": 'echo "sudo $*" >> "$CALLS"; "$@"',
}


def run(uid, missing, with_sudo):
    folder = tempfile.mkdtemp(prefix="kestrova-deps-")
    try:
        bin_dir = os.path.join(folder, "bin")
        os.mkdir(bin_dir)
        for name, body in TOOLS.items():
            if name == "sudo" and not with_sudo:
                continue
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write("#!/bin/bash\n" + body + "\n")
            os.chmod(path, 0o755)
        os.symlink(shutil.which("grep"), os.path.join(bin_dir, "grep"))
        calls = os.path.join(folder, "calls")
        env = {"PATH": bin_dir, "MISSING": " ".join(missing), "FAKE_UID": str(uid), "CALLS": calls}
        result = subprocess.run(["/bin/bash", SCRIPT], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        made = open(calls).read().splitlines() if os.path.exists(calls) else []
        return result.returncode, result.stdout.decode(), result.stderr.decode(), made
    finally:
        shutil.rmtree(folder)


INSTALL = "apt-get install -y -qq --no-install-recommends "
cases = [
    # (label, uid, missing, sudo present, exit status, calls made, words on stdout, words on stderr)
    ("nothing missing, no sudo", 1000, [], False, 0, [], ["all packages present"], []),
    ("root installs what is missing", 0, ["llvm-14", "xdotool"], False, 0,
     ["apt-get update -qq", INSTALL + "xdotool llvm-14"], ["installing xdotool llvm-14"], []),
    ("a user with sudo installs through it", 1000, ["llvm-14"], True, 0,
     ["sudo apt-get update -qq", "apt-get update -qq", "sudo " + INSTALL + "llvm-14", INSTALL + "llvm-14"],
     [], []),
    ("a user without sudo is told what is missing and how to run it", 1000, ["llvm-14", "xdotool"], False, 1,
     [], [], ["missing packages: xdotool llvm-14", "as root", "with sudo"]),
]

failures = []
for label, uid, missing, with_sudo, status, calls, out_words, err_words in cases:
    outcome = run(uid, missing, with_sudo)
    got_status, out, err, made = outcome
    if (got_status != status or made != calls or not all(w in out for w in out_words)
            or not all(w in err for w in err_words) or "command not found" in err):
        failures.append("%s: status %d, stdout %r, stderr %r, calls %r" % ((label,) + outcome))

for failure in failures:
    print("FAIL: " + failure)
sys.exit(1 if failures else 0)
