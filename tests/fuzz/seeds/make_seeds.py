#!/usr/bin/env python3
"""Writes the starting inputs of the fuzz targets into corpus/<target>/:
small well-formed textures, shader folders and argument lists, and the
joystick reports of the documentation. Run once; the fuzzers add the rest."""
import os
import shutil
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "..", "corpus")
tex_dir = sys.argv[1] if len(sys.argv) > 1 else None


def put(target, name, data):
    os.makedirs(os.path.join(corpus, target), exist_ok=True)
    with open(os.path.join(corpus, target, "seed_" + name), "wb") as f:
        f.write(data)


def seg(marker, body):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body


def jpeg(width, height, components, subsampled=True):
    # Without subsampling the chroma uses a second quantisation table, as the
    # texture generator writes it.
    out = b"\xff\xd8" + seg(0xDB, b"\x00" + b"\x01" * 64 + b"\x01" + b"\x02" * 64)
    sof = b"\x08" + struct.pack(">HHB", height, width, components)
    for c in range(components):
        if subsampled:
            sof += bytes([c + 1, 0x22 if c == 0 and components == 3 else 0x11, 0])
        else:
            sof += bytes([c + 1, 0x11, 0 if c == 0 else 1])
    out += seg(0xC0, sof)
    out += seg(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    out += seg(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\x00")
    sos = bytes([components]) + b"".join(bytes([c + 1, 0]) for c in range(components)) + b"\x00\x3f\x00"
    if subsampled:
        blocks = ((width + 15) // 16) * ((height + 15) // 16) * (6 if components == 3 else 4)
    else:
        blocks = ((width + 7) // 8) * ((height + 7) // 8) * components
    return out + seg(0xDA, sos) + b"\x00" * ((blocks * 2 + 7) // 8) + b"\xff\xd9"


def bmp(width, height, bits, header_size=40, compression=0):
    palette = (4 << bits) if bits <= 8 else 0
    masks = b""
    if header_size == 40 and compression == 3:
        masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    offset = 14 + header_size + len(masks) + palette
    row = (width * bits + 31) // 32 * 4
    data = bytes((i * 37) & 255 for i in range(row * abs(height)))
    info = struct.pack("<IiiHHI", header_size, width, height, 1, bits, compression) + b"\x00" * 20
    if header_size == 108:
        info += struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    info = info.ljust(header_size, b"\x00")
    pal = bytes(i & 255 for i in range(palette))
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + masks + pal + data


put("fuzz_texture", "grey_8x8.jpg", jpeg(8, 8, 1))
put("fuzz_texture", "colour_20x12.jpg", jpeg(20, 12, 3))
put("fuzz_texture", "colour_444_16x8.jpg", jpeg(16, 8, 3, subsampled=False))
put("fuzz_texture", "rgb_3x5.bmp", bmp(3, 5, 24))
put("fuzz_texture", "palette_4x4.bmp", bmp(4, 4, 8))
put("fuzz_texture", "nibble_5x3.bmp", bmp(5, 3, 4))
put("fuzz_texture", "rgba_top_down.bmp", bmp(2, -3, 32, 108))
put("fuzz_texture", "bitfields_16.bmp", bmp(3, 2, 16, 40, 3))
if tex_dir:
    for name in ("aurora.jpg", "aurora_distance.jpg", "deposition.bmp"):
        shutil.copy(os.path.join(tex_dir, name), os.path.join(corpus, "fuzz_texture", "seed_" + name))

shader_dir = os.path.join(here, "..", "..", "..", "shaders")
with open(os.path.join(shader_dir, "raytrace.txt"), "rb") as f:
    fragment = f.read()
with open(os.path.join(shader_dir, "planet_common.txt"), "rb") as f:
    common = f.read()
put("fuzz_shader_include", "project", fragment.replace(b'"planet_common.txt"', b'"b"') + b"\x00" + common)
put("fuzz_shader_include", "chain", b'#include "b"\nx\x00#include "c"\x00#include "d"\x00last')
put("fuzz_shader_include", "cycle", b'a\n#include "b"\x00#include "a"\n')
put("fuzz_shader_include", "self", b'#include"a" trailing\n')
put("fuzz_shader_include", "bad", b'one\n#include <b>\ntwo\x00')
put("fuzz_shader_include", "folder_and_missing", b'#include "dir"\n#include "nope"\n#include ""\n')
put("fuzz_shader_include", "crlf_no_end", b"line\r\n  #include \"b\"\r\nend\x00lone\rcr")

for i, args in enumerate([[b"-bench"], [b"-pixelbench", b"-bench"], [b"800x600"], [b"1024x768junk"],
                          [b"-Bench", b"foo", b"x600"], [b"800"], [b"-5x-5", b"0x0"],
                          [b"99999999999x1"]]):
    put("fuzz_arguments", "args%d" % i, b"\x00".join(args))

for name, report in [("centre", b"\x07\x01\x80\x80\x80\x80\x41\x00"),
                     ("extremes", b"\x07\x01\x00\xff\x40\xc0\x00\x00"),
                     ("long", b"\x0e\x01\x10\x20\x30\x40\xff\x00" + bytes(7)),
                     ("other_id", b"\x07\x02\x80\x80\x80\x80\xff\x00"),
                     ("failed", b"\x00")]:
    put("fuzz_hid_report", name, report)
