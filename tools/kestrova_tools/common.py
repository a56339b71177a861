"""What the three commands share: a parser whose errors fit on one line, the
one-line failure, and output files that are never replaced without --force
and never half-written.
"""
import argparse
import os
import sys
import tempfile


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


def finish_output(temporary, path):
    os.chmod(temporary, 0o644 & ~current_umask())
    os.replace(temporary, path)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def remove_quietly(path):
    try:
        os.remove(path)
    except OSError:
        pass
