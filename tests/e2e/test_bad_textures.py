"""Texture files that crash, stall or flood the decoder, or that are not files
at all, leave their texture unit on texture 0: the viewer prints its four
usual progress lines and nothing else about them, keeps drawing, and never
holds the gigabyte such a file asks for."""
import os
import struct

import kestrova_e2e as e2e

TEXTURES = ["nightearth.jpg", "aurora.jpg", "aurora_distance.jpg", "deposition.bmp"]


def seg(marker, body):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body


def jpeg(width, height, frame=0xC0, dc_counts=None):
    out = b"\xff\xd8" + seg(0xDB, b"\x00" + b"\x01" * 64)
    out += seg(frame, b"\x08" + struct.pack(">HH", height, width) + b"\x01\x01\x11\x00")
    counts = dc_counts or [1] + [0] * 15
    out += seg(0xC4, b"\x13" + bytes(counts) + b"\x07" * sum(counts))
    out += seg(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    out += seg(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\x00")
    return out + seg(0xDA, b"\x01\x01\x00\x00\x3f\x00") + b"\x00\xff\xd9"


def colour_jpeg(width, height, sampling, scan_bytes=None):
    """Three components with the given sampling bytes (high nibble across);
    the scan holds two zero bits a block unless scan_bytes says otherwise."""
    out = b"\xff\xd8" + seg(0xDB, b"\x00" + b"\x01" * 64)
    sof = b"\x08" + struct.pack(">HHB", height, width, 3)
    out += seg(0xC0, sof + b"".join(bytes([c + 1, sampling[c], 0]) for c in range(3)))
    out += seg(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    out += seg(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\x00")
    out += seg(0xDA, b"\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00")
    h_max, v_max = max(s >> 4 for s in sampling), max(s & 15 for s in sampling)
    mcus = -(-width // (8 * h_max)) * -(-height // (8 * v_max))
    blocks = mcus * sum((s >> 4) * (s & 15) for s in sampling)
    data = (2 * blocks + 7) // 8 if scan_bytes is None else scan_bytes
    return out + b"\x00" * data + b"\xff\xd9"


def bmp(width, height, bits, pixel_bytes, header_size=40):
    offset = 14 + header_size
    info = struct.pack("<IiiHHI", header_size, width, height, 1, bits, 0).ljust(header_size, b"\x00")
    return b"BM" + struct.pack("<IHHI", offset + pixel_bytes, 0, 0, offset) + info + bytes(pixel_bytes)


def peak_rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) // 1024
    return 0


def put(folder, name, content):
    path = os.path.join(folder, "tex", name)
    if os.path.lexists(path):
        os.remove(path)
    if content == "directory":
        os.mkdir(path)
    elif content == "pipe":
        os.mkfifo(path)
    elif content is not None:
        with open(path, "wb") as f:
            f.write(content)


huffman_1275 = [0] * 11 + [255] * 5
cases = {
    # what crashes or aborts the decoder
    "crash": {"nightearth.jpg": jpeg(8, 8, dc_counts=huffman_1275),
              "aurora.jpg": "directory",
              "aurora_distance.jpg": b"",
              "deposition.bmp": bmp(65536, 65536, 32, 24)},
    # what makes it allocate and work on a gigabyte, or wait forever
    "flood": {"nightearth.jpg": jpeg(32768, 32768),
              "aurora.jpg": jpeg(64, 64, frame=0xC2),
              "aurora_distance.jpg": "pipe",
              "deposition.bmp": bmp(20000, 20000, 24, 16)},
    # layouts and claims the decoder mishandles: sampling 2, 3, 2 across
    # (reads past its planes), a scan far too short for the picture (decoded
    # from zeros, then resampled to 32768 x 16384: gigabytes)
    "layout": {"nightearth.jpg": colour_jpeg(16384, 8192, [0x21, 0x31, 0x21], scan_bytes=16),
               "aurora.jpg": colour_jpeg(16385, 16383, [0x11, 0x11, 0x11], scan_bytes=16),
               "aurora_distance.jpg": colour_jpeg(4096, 2048, [0x21, 0x31, 0x21])},
    # no tex/ folder at all
    "missing": None,
}

args = e2e.options()
with e2e.xserver() as server:
    for name, files in cases.items():
        folder = e2e.scratch(args, textures=files is not None)
        for texture, content in (files or {}).items():
            put(folder, texture, content)
        app = e2e.viewer(server, folder, ["96x64"])
        try:
            e2e.check(app.wait_for("Kestrova: ", 120), name + ": no frame was reported:\n" + app.console())
            peak = peak_rss_mb(app.process.pid)
            alive = app.process.poll() is None
        finally:
            app.stop()
        console = app.console()
        e2e.check(alive, name + ": the viewer ended:\n" + console)
        e2e.quiet(app.errors(), name)  # not a word from the decoders either
        lines = [l for l in console.splitlines() if not l.startswith(("Kestrova: ", "Caprel: ", "Including file"))]
        e2e.check(lines == ["Reading texture 'tex/%s'." % t for t in TEXTURES],
                  name + ": console was:\n" + console)
        e2e.check(peak < 700, name + ": peak resident memory %d MB" % peak)
        print("%s: ok, peak %d MB" % (name, peak))
print("ok")
