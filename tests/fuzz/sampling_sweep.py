#!/usr/bin/env python3
"""Decodes a small baseline JPEG with every sampling layout (each of 1 or 3
components h, v in 1..4) through SOIL under valgrind, and prints the layouts
for which the decoder reads outside its buffers or fails to decode. SOIL is
a prebuilt library, so the fuzzers cannot see its out-of-bounds reads; this
sweep is how the guard's sampling rule was checked, and can be again.

    python3 tests/fuzz/sampling_sweep.py [JOBS]

Needs valgrind and a C++ compiler with libsoil-dev; takes a few minutes."""
import concurrent.futures
import itertools
import os
import struct
import subprocess
import sys
import tempfile

DECODER = r"""
#include <SOIL/SOIL.h>
#include <cstdio>
int main(int, char** argv) {
    int w, h, c;
    unsigned char* p = SOIL_load_image(argv[1], &w, &h, &c, SOIL_LOAD_AUTO);
    if (!p) { std::printf("no decode\n"); return 3; }
    SOIL_free_image_data(p);
    return 0;
}
"""


def seg(marker, body):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body


def jpeg(width, height, sampling):
    """Flat grey, every block 'DC diff 0, end of block', for any layout."""
    n = len(sampling)
    out = b"\xff\xd8" + seg(0xDB, b"\x00" + b"\x01" * 64)
    sof = b"\x08" + struct.pack(">HHB", height, width, n)
    sof += b"".join(bytes([c + 1, sampling[c], 0]) for c in range(n))
    out += seg(0xC0, sof)
    out += seg(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    out += seg(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\x00")
    out += seg(0xDA, bytes([n]) + b"".join(bytes([c + 1, 0]) for c in range(n)) + b"\x00\x3f\x00")
    h_max = max(s >> 4 for s in sampling)
    v_max = max(s & 15 for s in sampling)
    if n == 1:
        blocks = -(-width // 8) * -(-height // 8)
    else:
        mcus = -(-width // (8 * h_max)) * -(-height // (8 * v_max))
        blocks = mcus * sum((s >> 4) * (s & 15) for s in sampling)
    return out + b"\x00" * ((2 * blocks + 7) // 8) + b"\xff\xd9"


def divides(sampling):
    h_max = max(s >> 4 for s in sampling)
    v_max = max(s & 15 for s in sampling)
    return all(h_max % (s >> 4) == 0 and v_max % (s & 15) == 0 for s in sampling)


def check(work, decoder, sampling):
    path = os.path.join(work, "%s.jpg" % "-".join("%02x" % s for s in sampling))
    with open(path, "wb") as f:
        f.write(jpeg(200, 120, sampling))
    result = subprocess.run(["valgrind", "-q", "--error-exitcode=9", decoder, path],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    os.remove(path)
    if result.returncode == 9:
        return "reads outside its buffers"
    if result.returncode != 0:
        return "does not decode (status %d)" % result.returncode
    return None


def main():
    jobs = int(sys.argv[1]) if len(sys.argv) > 1 else 4
    factors = [h << 4 | v for h in range(1, 5) for v in range(1, 5)]
    layouts = [(f,) for f in factors] + list(itertools.product(factors, repeat=3))
    with tempfile.TemporaryDirectory() as work:
        decoder = os.path.join(work, "decode")
        source = os.path.join(work, "decode.cpp")
        with open(source, "w") as f:
            f.write(DECODER)
        subprocess.run(["c++", "-O1", "-o", decoder, source, "-lSOIL"], check=True)
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            results = list(pool.map(lambda s: (s, check(work, decoder, s)), layouts))
    bad = [(s, r) for s, r in results if r]
    for s, r in bad:
        print("%-12s %-28s ratios %s" % (",".join("%x" % f for f in s), r,
                                         "whole" if divides(s) else "not whole"))
    # The guard refuses every layout whose ratios are not whole: it must not
    # let through one that faults here. (Those not whole that show no fault
    # are refused all the same: the decoder upsamples them by the ratio
    # rounded down, to the wrong width.)
    let_through = [s for s, r in results if r and divides(s)]
    refused = sum(1 for s in layouts if not divides(s))
    print("%d layouts, %d mishandled, %d refused by the whole-ratio rule; %d mishandled ones it lets through" %
          (len(results), len(bad), refused, len(let_through)))
    return 1 if let_through else 0


if __name__ == "__main__":
    sys.exit(main())
