"""What the three commands share: a parser whose errors fit on one line, the
one-line failure, the one-line note of missing Python packages, and output
files that are never replaced without --force and never half-written.
"""
import argparse
import errno
import importlib
import os
import shutil
import sys
import tempfile

# The packages a command may need, with the Debian packages that hold them.
DEBIAN_PACKAGES = {"numpy": "python3-numpy", "PIL": "python3-pil", "matplotlib": "python3-matplotlib"}


class tool_error(Exception):
    """Bad input: the message is the one line the user sees."""


class parser(argparse.ArgumentParser):
    """argparse with its usage errors on one line of stderr."""

    def error(self, message):
        sys.stderr.write("%s: %s (see --help)\n" % (self.prog, message))
        sys.exit(2)


def run(prog, main, argv):
    """Runs main(argv); a tool_error becomes one line on stderr and status 1."""
    try:
        return main(argv)
    except tool_error as error:
        sys.stderr.write("%s: %s\n" % (prog, error))
        return 1
    except KeyboardInterrupt:
        sys.stderr.write("%s: interrupted\n" % prog)
        return 130


def missing_packages(names):
    """The names among these Python packages that do not import."""
    missing = []
    for name in names:
        try:
            importlib.import_module(name)
        except ImportError:
            missing.append(name)
    return missing


def packages_note(missing):
    """One line naming missing packages and where they are found."""
    one = len(missing) == 1
    return ("this python3 (%s) lacks the Python package%s %s; Debian's /usr/bin/python3 has "
            "%s (%s, installed by scripts/install-deps.sh): run the command with /usr/bin/python3"
            % (sys.executable or "python3", "" if one else "s", " and ".join(missing),
               "it" if one else "them", " ".join(DEBIAN_PACKAGES.get(m, m) for m in missing)))


def require(names):
    """Stops with one line if any of these packages does not import."""
    missing = missing_packages(names)
    if missing:
        raise tool_error(packages_note(missing))


def require_or_exit(prog, names):
    """require() for a module run on its own, before its imports would fail."""
    missing = missing_packages(names)
    if missing:
        sys.stderr.write("%s: %s\n" % (prog, packages_note(missing)))
        sys.exit(1)


def same_file(a, b):
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def check_output(path, force, inputs=()):
    """Refuses to replace a file unasked, or ever to write over an input."""
    for source in inputs:
        if same_file(path, source):
            raise tool_error("'%s' is also an input; choose another output file" % path)
    if os.path.isdir(path):
        raise tool_error("'%s' is a folder; give a file name" % path)
    if os.path.lexists(path) and not force:
        raise tool_error("'%s' already exists; give --force to replace it" % path)
    folder = os.path.dirname(os.path.abspath(path))
    if not os.path.isdir(folder):
        raise tool_error("cannot write '%s': folder '%s' does not exist" % (path, folder))


def temporary_beside(path, suffix):
    """A fresh file name in the output's folder, so the final rename is atomic."""
    folder = os.path.dirname(os.path.abspath(path))
    handle, name = tempfile.mkstemp(prefix=".kestrova-", suffix=suffix, dir=folder)
    os.close(handle)
    return name


def finish_output(temporary, path, force):
    """Gives the finished temporary the output's name. Without force a file
    that appeared at that name since the check stays as it is: a hard link
    fails where the name exists, where a rename would replace it."""
    os.chmod(temporary, 0o644 & ~current_umask())
    if force:
        try:
            os.replace(temporary, path)
        except OSError as error:  # a folder put there meanwhile, say
            raise tool_error("cannot write '%s': %s" % (path, error.strerror or error))
        return
    try:
        os.link(temporary, path)
    except FileExistsError:
        raise tool_error("'%s' appeared while it was being written; left as it is "
                         "(give --force to replace it)" % path)
    except OSError as error:
        if error.errno not in (errno.EPERM, errno.EOPNOTSUPP, errno.ENOTSUP, errno.EMLINK, errno.ENOSYS):
            raise tool_error("cannot write '%s': %s" % (path, error.strerror or error))
        # No hard links on this file system: create the name exclusively and copy.
        copy_exclusively(temporary, path)
    remove_quietly(temporary)


def copy_exclusively(source, path):
    try:
        target = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644 & ~current_umask())
    except FileExistsError:
        raise tool_error("'%s' appeared while it was being written; left as it is "
                         "(give --force to replace it)" % path)
    except OSError as error:
        raise tool_error("cannot write '%s': %s" % (path, error.strerror or error))
    done = False
    try:
        with os.fdopen(target, "wb") as out, open(source, "rb") as f:
            shutil.copyfileobj(f, out)
        done = True
    except OSError as error:
        raise tool_error("cannot write '%s': %s" % (path, error.strerror or error))
    finally:
        if not done:
            remove_quietly(path)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def remove_quietly(path):
    try:
        os.remove(path)
    except OSError:
        pass
