#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""vornix-image end to end, over a table of images the test makes itself.

    image_test.py <vornix-image> [--emulator PROGRAM] [--native VORNIX-IMAGE]
                  [--memcheck VALGRIND --bitmaps VORNIX-BITMAPS]

Every image is converted into every layout; each bitmap file is read back
here and compared pixel by pixel with the image as PIL decodes it, put
through the layouts' formulas. Then the refused images and arguments, each
with its exact message, its status, and the bitmap file left as it was.
With --emulator the program runs under it (qemu-user, wine); with --native
every conversion is also run by that program and must give the same bytes.
With --memcheck every image is converted once and every refusal run under
valgrind's memcheck, which must find no error; and vornix-bitmaps converts
all the images in one run under it, which must give the bytes of a run
without it (no pixel from memory a decoder did not write, nor from the
image before).
"""
import argparse
import io
import random
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

DATA_LIMIT = 32768
failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


# ---------------------------------------------------------------- images

def gradient(width, height, mode):
    """An image whose every pixel differs from its neighbours."""
    image = Image.new(mode, (width, height))
    bands = len(mode)
    pixels = []
    for y in range(height):
        for x in range(width):
            values = [(x * 37 + y * 11 + band * 71) % 256 for band in range(bands)]
            if mode == "RGBA":
                values[3] = (x * 53 + y * 29) % 256
            pixels.append(tuple(values) if bands > 1 else values[0])
    image.putdata(pixels)
    return image


def save(image, path, **options):
    image.save(path, **options)


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))


def png_file(width, height, depth, colour, rows, ihdr_extra=b"", chunks=b""):
    """A PNG built here, for what PIL does not write; `chunks` go between
    IHDR and IDAT."""
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr + ihdr_extra) +
            chunks + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


class deflate_bits:
    """Bits of a deflate stream, least significant first; code() puts a
    Huffman code, most significant bit first."""
    def __init__(self):
        self.value = 0
        self.count = 0
    def put(self, value, count):
        self.value |= value << self.count
        self.count += count
    def code(self, code, count):
        self.put(int(format(code, "0%db" % count)[::-1], 2), count)
    def align(self):
        self.count = (self.count + 7) // 8 * 8
    def data(self):
        return self.value.to_bytes(self.count // 8, "little")


def bmp_file(width, height, bits, pixels, palette=(), colours_used=0, header=40,
             compression=0, masks=(), top_down=False, gap=0):
    """A BMP built here from rows of pixel values (palette indices, or packed
    16- and 32-bit values, or (R, G, B) for 24 bits), rows top to bottom."""
    rows = []
    for row in pixels:
        if bits == 24:
            data = b"".join(bytes((b, g, r)) for r, g, b in row)
        elif bits in (16, 32):
            data = b"".join(struct.pack("<H" if bits == 16 else "<I", v) for v in row)
        else:
            value = 0
            for v in row:
                value = value << bits | v
            value <<= -len(row) * bits % 8
            data = value.to_bytes((len(row) * bits + 7) // 8, "big")
        rows.append(data + bytes(-len(data) % 4))
    if not top_down:
        rows.reverse()
    info = struct.pack("<iiHHIIiiII", width, -height if top_down else height, 1, bits,
                       compression, sum(map(len, rows)), 2835, 2835, colours_used, 0)
    # Bit fields follow a 40-byte header; a larger one holds them.
    fields = b"".join(struct.pack("<I", m) for m in masks)
    if header == 40:
        info = struct.pack("<I", header) + info + fields
    else:
        info += fields
        info = struct.pack("<I", header) + info + bytes(header - 4 - len(info))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + len(info) + len(table) + gap
    pixel_data = b"".join(rows)
    return (b"BM" + struct.pack("<IHHI", offset + len(pixel_data), 0, 0, offset) + info +
            table + b"\xee" * gap + pixel_data)


def lzw(indices, minimum):
    """GIF LZW data for colour indices: every index a code of its own, a
    clear code first and whenever the table is nearly full, an end code."""
    clear = 1 << minimum
    codes = [(clear, minimum + 1)]
    width, next_code, previous = minimum + 1, clear + 2, None
    for index in indices:
        codes.append((index, width))
        if previous is not None:
            next_code += 1
            if next_code == 1 << width and width < 12:
                width += 1
        previous = index
        if next_code >= 4000:
            codes.append((clear, width))
            width, next_code, previous = minimum + 1, clear + 2, None
    codes.append((clear + 1, width))
    value = count = 0
    data = bytearray()
    for code, bits in codes:
        value |= code << count
        count += bits
        while count >= 8:
            data.append(value & 255)
            value >>= 8
            count -= 8
    if count:
        data.append(value)
    return bytes(data)


def gif_file(screen, frame, palette, data, minimum=2, background=0, local=False):
    """A GIF of one image: screen (width, height), frame (x, y, width,
    height), the palette global or local, LZW data put in sub-blocks."""
    size = len(palette).bit_length() - 2
    table = b"".join(bytes(c) for c in palette)
    sub_blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                          for i in range(0, len(data), 255)) + b"\0"
    flags = 0x80 | size
    return (b"GIF89a" + struct.pack("<HHBBB", *screen, 0 if local else flags, background, 0) +
            (b"" if local else table) + b"," + struct.pack("<HHHHB", *frame, flags if local else 0) +
            (table if local else b"") + bytes([minimum]) + sub_blocks + b";")


def jpeg_segments(jpeg):
    """(marker, start, end) of each segment of a JPEG up to its first scan's
    header; the entropy-coded data is not walked."""
    segments, at = [], 2
    while True:
        marker = jpeg[at + 1]
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        segments.append((marker, at, at + 2 + length))
        if marker == 0xda:
            return segments
        at += 2 + length


def jpeg_scans(jpeg):
    """(header, data, end) of each scan of a JPEG: where its header's length
    starts, where its entropy-coded data starts and where it ends."""
    scans, at = [], 2
    while jpeg[at + 1] != 0xd9:
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        end = at + 2 + length
        if jpeg[at + 1] == 0xda:
            data = end
            while not (jpeg[end] == 0xff and jpeg[end + 1] not in (0, *range(0xd0, 0xd8))):
                end += 1
            scans.append((at + 2, data, end))
        at = end
    return scans


def progressive_restarts(markers=True):
    """A grey progressive JPEG of 8 x 16 pixels, both blocks flat at 128,
    its DC scan and its AC scan with a restart marker between the blocks
    (or none)."""
    dqt = b"\xff\xdb\x00\x43\x00" + bytes([1] * 64)
    sof = b"\xff\xc2\x00\x0b\x08\x00\x10\x00\x08\x01\x01\x11\x00"
    dri = b"\xff\xdd\x00\x04\x00\x01"
    dht = (b"\xff\xc4\x00\x14\x00" + bytes([1] + [0] * 15) + b"\x00" +
           b"\xff\xc4\x00\x14\x10" + bytes([1] + [0] * 15) + b"\x00")
    data = b"\x7f" + (b"\xff\xd0" if markers else b"") + b"\x7f"
    dc = b"\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00" + data
    ac = b"\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00" + data
    return b"\xff\xd8" + dqt + sof + dri + dht + dc + ac + b"\xff\xd9"


def jpeg_restarts(blocks, markers=True):
    """A grey baseline JPEG of `blocks` 8 x 8 blocks in a row, each only a
    DC difference of 0 and an end of block, with a restart marker after
    every block (RST0 to RST7, then RST0 again) or none: 128 everywhere."""
    one_code = bytes([1] + [0] * 15) + b"\0"
    data = b"".join(b"\x3f" + (bytes([0xff, 0xd0 + i % 8]) if markers and i < blocks - 1 else b"")
                    for i in range(blocks))
    return (b"\xff\xd8\xff\xdb\x00\x43\x00" + bytes([1] * 64) +
            b"\xff\xc0\x00\x0b\x08" + struct.pack(">HH", 8, 8 * blocks) + b"\x01\x01\x11\x00" +
            b"\xff\xc4\x00\x14\x00" + one_code + b"\xff\xc4\x00\x14\x10" + one_code +
            b"\xff\xdd\x00\x04\x00\x01" + b"\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00" +
            data + b"\xff\xd9")


def netpbm(command, data):
    return subprocess.run(command, input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=True).stdout


def pnm_samples(width, height, channels, maxval):
    return [[(x * 7 + y * 13 + c * 5) * maxval // (7 * width + 13 * height + 10)
             for x in range(width) for c in range(channels)]
            for y in range(height)]


def pnm_file(kind, width, height, maxval, samples):
    """A netpbm file: P1/P4 from 0/1 samples, the others from `samples`."""
    header = b"P%d\n# made by the test\n%d %d\n" % (kind, width, height)
    if kind in (1, 4):
        if kind == 1:
            return header + b"\n".join(b"".join(b"%d" % v for v in row) for row in samples) + b"\n"
        out = b""
        for row in samples:
            row = row + [0] * (-len(row) % 8)
            out += bytes(sum(row[i + b] << (7 - b) for b in range(8)) for i in range(0, len(row), 8))
        return header + out
    header += b"%d\n" % maxval
    if kind in (2, 3):
        return header + b"\n".join(b" ".join(b"%d" % v for v in row) for row in samples) + b"\n"
    size = ">H" if maxval > 255 else ">B"
    return header + b"".join(struct.pack(size, v) for row in samples for v in row)


def pnm_expected(width, height, channels, maxval, samples, bits=False):
    """RGBA rows from PNM samples: 1 is black in a bitmap; maxval 255 as is,
    65535 the high byte, any other scaled to 255 and rounded."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if bits:
                v = 0 if samples[y][x] else 255
                row.append((v, v, v, 255))
                continue
            values = samples[y][x * channels:(x + 1) * channels]
            if maxval == 255:
                values = list(values)
            elif maxval == 65535:
                values = [v >> 8 for v in values]
            else:
                values = [(v * 255 + maxval // 2) // maxval for v in values]
            if channels == 1:
                values = values * 3
            row.append((*values, 255))
        rows.append(row)
    return rows


def decoded(path):
    """RGBA rows of the image file as PIL decodes it; 16-bit grey ("I")
    gives its high byte."""
    image = Image.open(path)
    image.load()
    if image.mode in ("I", "I;16", "I;16B"):
        values = list(image.getdata())
        width, height = image.size
        return [[(v >> 8,) * 3 + (255,) for v in values[y * width:(y + 1) * width]]
                for y in range(height)]
    rgba = image.convert("RGBA")
    width, height = rgba.size
    values = list(rgba.getdata())
    return [values[y * width:(y + 1) * width] for y in range(height)]


def make_cases(directory):
    """The table: name -> (file name, RGBA rows expected). Sizes that are no
    multiple of 8 give padding bits in rows and in pages."""
    cases = {}

    def add(name, data=None, expected=None, image=None, **options):
        path = os.path.join(directory, name)
        if image is not None:
            save(image, path, **options)
        else:
            with open(path, "wb") as out:
                out.write(data)
        cases[name] = (path, expected if expected is not None else decoded(path))

    add("rgb.png", image=gradient(13, 11, "RGB"))
    add("rgba_soft.png", image=gradient(13, 11, "RGBA"))
    hard = gradient(12, 9, "RGBA")
    hard.putdata([(r, g, b, 255 if (r + g) % 3 else 0) for r, g, b, _ in hard.getdata()])
    add("rgba_hard.png", image=hard)
    add("grey_alpha.png", image=gradient(9, 10, "LA"))
    add("grey8.png", image=gradient(17, 5, "L"))
    add("grey1.png", image=gradient(19, 3, "L").point(lambda v: 255 if v > 127 else 0).convert("1"))
    palette = gradient(10, 10, "RGB").quantize(12)
    add("palette.png", image=palette)
    add("palette_trns.png", image=palette, transparency=bytes(range(0, 240, 20)))
    rgb_trns = gradient(8, 8, "RGB")
    add("rgb_trns.png", image=rgb_trns, transparency=rgb_trns.getpixel((3, 2)))
    for depth in (2, 4):
        maxval = (1 << depth) - 1
        pgm = pnm_file(5, 11, 7, maxval, pnm_samples(11, 7, 1, maxval))
        add("grey%d.png" % depth, data=netpbm(["pnmtopng"], pgm))
    grey16 = pnm_file(5, 9, 6, 65535, pnm_samples(9, 6, 1, 65535))
    add("grey16.png", data=netpbm(["pnmtopng"], grey16))
    rgb16 = pnm_file(6, 7, 5, 65535, pnm_samples(7, 5, 3, 65535))
    add("rgb16.png", data=netpbm(["pnmtopng"], rgb16))
    add("interlaced.png", data=netpbm(["pnmtopng", "-interlace"],
                                      pnm_file(6, 21, 19, 255, pnm_samples(21, 19, 3, 255))))
    gif = gradient(14, 9, "RGB").quantize(16)
    add("transparent.gif", image=gif, transparency=3)
    # GIF gives a transparent pixel no colour: it is 0, 0, 0, 0 (where PIL
    # gives the colour its palette entry happens to hold).
    path, rows = cases["transparent.gif"]
    cases["transparent.gif"] = (path, [[p if p[3] else (0, 0, 0, 0) for p in row]
                                       for row in rows])
    add("bits1.bmp", image=gradient(21, 6, "L").point(lambda v: 255 if v > 100 else 0).convert("1"))
    add("bits4.bmp", data=netpbm(["ppmtobmp", "-bpp", "4"],
                                 netpbm(["pnmquant", "10"],
                                        pnm_file(6, 11, 7, 255, pnm_samples(11, 7, 3, 255)))))
    add("bits8.bmp", image=gradient(10, 7, "L"))
    add("bits24.bmp", image=gradient(10, 7, "RGB"))
    opaque = gradient(10, 7, "RGBA")
    opaque.putalpha(255)
    add("bits32.bmp", image=opaque)
    # Top-down BMPs (negative height), with and without a palette.
    top = gradient(10, 7, "RGB")
    add("top_down.bmp", bmp_file(10, 7, 24, [[top.getpixel((x, y)) for x in range(10)]
                                             for y in range(7)], top_down=True))
    ramp = [[(x + y) % 4 for x in range(9)] for y in range(5)]
    colours = [(200, 10, 10), (10, 200, 10), (10, 10, 200), (250, 250, 0)]
    add("top_down8.bmp", bmp_file(9, 5, 8, ramp, colours, top_down=True),
        [[colours[v] + (255,) for v in row] for row in ramp])
    # 16 bits, 5 a channel, widened by repeating their bits (where PIL
    # rounds down v * 255 / 31).
    fields = [[(x * 4 + y) << 10 | (31 - x) << 5 | y * 9 for x in range(7)] for y in range(3)]
    widen = [v << 3 | v >> 2 for v in range(32)]
    add("bits16.bmp", bmp_file(7, 3, 16, fields),
        [[(widen[v >> 10], widen[v >> 5 & 31], widen[v & 31], 255) for v in row]
         for row in fields])
    # 32 bits without bit fields: the fourth byte is no alpha.
    fourth = [[(x * 97 + y * 41) % 256 << 24 | (x * 20) << 16 | (y * 30) << 8 | 7
               for x in range(6)] for y in range(4)]
    add("bits32_rgb.bmp", bmp_file(6, 4, 32, fourth),
        [[(v >> 16 & 255, v >> 8 & 255, v & 255, 255) for v in row] for row in fourth])
    # Pixels after a gap (here a palette for display, allowed in a 24-bit
    # file), and bit fields after a 40-byte header, with a gap after them.
    add("gap.bmp", bmp_file(10, 7, 24, [[top.getpixel((x, y)) for x in range(10)]
                                        for y in range(7)], gap=8))
    add("fields_gap.bmp", bmp_file(6, 4, 32, fourth, compression=3, gap=4,
                                   masks=(0xff0000, 0xff00, 0xff)),
        [[(v >> 16 & 255, v >> 8 & 255, v & 255, 255) for v in row] for row in fourth])
    # A V5 header's bit fields with an alpha mask: alpha taken.
    add("bits32_alpha.bmp", bmp_file(6, 4, 32, fourth, header=124, compression=3,
                                     masks=(0xff0000, 0xff00, 0xff, 0xff000000)),
        [[(v >> 16 & 255, v >> 8 & 255, v & 255, v >> 24) for v in row] for row in fourth])
    # The palette may have fewer entries than the bits can index.
    add("short_palette.png", png_file(5, 3, 8, 3, [bytes((x + y) % 3 for x in range(5))
                                                   for y in range(3)],
                                      chunks=png_chunk(b"PLTE", bytes((9, 8, 7, 0, 0, 0,
                                                                       255, 0, 9)))),
        [[((9, 8, 7), (0, 0, 0), (255, 0, 9))[(x + y) % 3] + (255,) for x in range(5)]
         for y in range(3)])
    # A GIF screen larger than its first image, with a background colour:
    # outside the image it is transparent.
    gif_colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
    inside = [0, 1, 2, 3, 2, 1]
    add("screen.gif", gif_file((6, 5), (2, 1, 3, 2), gif_colours, lzw(inside, 2), background=2),
        [[gif_colours[inside[(y - 1) * 3 + x - 2]] + (255,) if 2 <= x < 5 and 1 <= y < 3
          else (0, 0, 0, 0) for x in range(6)] for y in range(5)])
    # Interlaced (PIL interlaces a GIF of 16 rows and columns or more), and
    # a local colour table.
    add("interlaced.gif", image=gradient(20, 18, "RGB").quantize(32), interlace=True)
    add("local.gif", gif_file((3, 2), (0, 0, 3, 2), gif_colours, lzw(inside, 2), local=True),
        [[gif_colours[inside[y * 3 + x]] + (255,) for x in range(3)] for y in range(2)])
    # The ink rule's edge: alpha 127 is no ink, 128 is, whatever the colour
    # over the background.
    edge = Image.new("RGBA", (6, 1))
    edge.putdata([(0, 0, 0, a) for a in (0, 126, 127, 128, 129, 255)])
    add("alpha_edge.png", image=edge)
    # Flat 8 x 8 blocks decode exactly in every JPEG decoder: only the DC
    # value of each block is non-zero.
    blocks = Image.new("L", (24, 16))
    blocks.putdata([((x // 8) * 80 + (y // 8) * 40) % 256 for y in range(16) for x in range(24)])
    add("baseline.jpg", image=blocks, quality=100)
    add("progressive.jpg", image=blocks, quality=100, progressive=True)
    # A restart marker after every block, RST0 to RST7 and round again.
    add("restart.jpg", jpeg_restarts(10), [[(128, 128, 128, 255)] * 80] * 8)
    # Progressive, 8 x 16 grey, a restart marker after each block of its DC
    # scan and its AC scan; each table one code of one bit (DC difference
    # 0, end of block).
    add("progressive_restart.jpg", progressive_restarts(), [[(128, 128, 128, 255)] * 8] * 16)
    # The same as an extended sequential frame (SOF1), 8 bits a sample.
    with open(cases["baseline.jpg"][0], "rb") as jpeg_in:
        baseline = jpeg_in.read()
    extended = bytearray(baseline)
    extended[next(start for marker, start, end in jpeg_segments(baseline) if marker == 0xc0) + 1] = 0xc1
    add("extended.jpg", bytes(extended), cases["baseline.jpg"][1])
    # Without its DC scan, a damaged file: the coefficients no scan reaches
    # are zero, so the flat blocks are all 128, after the level shift.
    with open(cases["progressive.jpg"][0], "rb") as jpeg_in:
        progressive = jpeg_in.read()
    first_scan, data = jpeg_segments(progressive)[-1][1:]
    while not (progressive[data] == 0xff and progressive[data + 1] != 0):
        data += 1
    add("no_dc_scan.jpg", progressive[:first_scan] + progressive[data:],
        [[(128, 128, 128, 255)] * 24 for y in range(16)])
    bits = [[(x * y + x) % 3 == 0 and 1 or 0 for x in range(13)] for y in range(5)]
    add("plain.pbm", pnm_file(1, 13, 5, 1, bits), pnm_expected(13, 5, 1, 1, bits, True))
    add("raw.pbm", pnm_file(4, 13, 5, 1, bits), pnm_expected(13, 5, 1, 1, bits, True))
    for kind, channels, maxval, name in ((2, 1, 255, "plain.pgm"), (3, 3, 1000, "plain.ppm"),
                                         (5, 1, 15, "raw.pgm"), (5, 1, 65535, "raw16.pgm"),
                                         (6, 3, 255, "raw.ppm"), (6, 3, 65535, "raw16.ppm")):
        samples = pnm_samples(9, 7, channels, maxval)
        add(name, pnm_file(kind, 9, 7, maxval, samples),
            pnm_expected(9, 7, channels, maxval, samples))
    return cases


# --------------------------------------------------- layouts, read back
# Written from vornix-image(1), not from the program: each layout's bits a
# pixel, how its pixels are packed, and what a pixel's value is.

LAYOUTS = {
    "mono": (1, "msb", "ink"), "mono-lsb": (1, "lsb", "ink"),
    "mono-pages": (1, "pages", "ink"),
    "gray2": (2, "msb", "grey"), "gray2-lsb": (2, "lsb", "grey"),
    "gray4": (4, "msb", "grey"), "gray4-lsb": (4, "lsb", "grey"),
    "gray8": (8, "bytes", "grey"),
    "alpha1": (1, "msb", "alpha"), "alpha1-lsb": (1, "lsb", "alpha"),
    "alpha2": (2, "msb", "alpha"), "alpha2-lsb": (2, "lsb", "alpha"),
    "alpha4": (4, "msb", "alpha"), "alpha4-lsb": (4, "lsb", "alpha"),
    "alpha8": (8, "bytes", "alpha"),
    "rgb332": (8, "bytes", "rgb332"), "rgb565": (16, "bytes", "rgb565"),
    "rgb565be": (16, "bytes", "rgb565"), "rgb565a8": (16, "bytes", "rgb565a8"),
    "rgb888": (24, "bytes", "rgb"), "bgr888": (24, "bytes", "rgb"),
    "rgba8888": (32, "bytes", "rgba"), "bgra8888": (32, "bytes", "rgba"),
    "xrgb8888": (32, "bytes", "rgb"),
    "index1": (1, "msb", "index"), "index1-lsb": (1, "lsb", "index"),
    "index2": (2, "msb", "index"), "index2-lsb": (2, "lsb", "index"),
    "index4": (4, "msb", "index"), "index4-lsb": (4, "lsb", "index"),
    "index8": (8, "bytes", "index"),
}
DITHERS = ["none", "floyd-steinberg", "atkinson", "bayer4", "bayer8"]
DITHERED = [name for name, (bits, _, kind) in LAYOUTS.items()
            if kind in ("ink", "rgb332", "rgb565", "rgb565a8", "index") or
            (kind == "grey" and bits < 8)]
ENTRY_BYTES = {"rgb565": 2, "rgb888": 3, "bgra8888": 4}
BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
BAYER8 = [[0, 32, 8, 40, 2, 34, 10, 42], [48, 16, 56, 24, 50, 18, 58, 26],
          [12, 44, 4, 36, 14, 46, 6, 38], [60, 28, 52, 20, 62, 30, 54, 22],
          [3, 35, 11, 43, 1, 33, 9, 41], [51, 19, 59, 27, 49, 17, 57, 25],
          [15, 47, 7, 39, 13, 45, 5, 37], [63, 31, 55, 23, 61, 29, 53, 21]]


class Options:
    def __init__(self, threshold=128, invert=False, background=(255, 255, 255),
                 dither="none", palette_format="bgra8888", palette=None):
        self.threshold, self.invert, self.background = threshold, invert, background
        self.dither, self.palette_format, self.palette = dither, palette_format, palette


def over(pixel, background):
    a = pixel[3]
    return tuple((c * a + bg * (255 - a) + 127) // 255 for c, bg in zip(pixel[:3], background))


def luminance(r, g, b):
    return (299 * r + 587 * g + 114 * b + 500) // 1000


def c_div(a, b):
    """Division truncated towards zero, as C's."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def level(v, levels):
    k = c_div(v * (levels - 1) + 127, 255)
    return min(max(k, 0), levels - 1)


def bayer(dither, x, y, levels):
    n = 4 if dither == "bayer4" else 8
    m = (BAYER4 if n == 4 else BAYER8)[y % n][x % n]
    return c_div((2 * m + 1 - n * n) * 255, 2 * n * n * (levels - 1))


def index_colour(pixel, options):
    if options.palette_format == "bgra8888" and pixel[3] < 128:
        return (0, 0, 0, 0)
    return over(pixel, options.background) + (255,)


def key(colour):
    r, g, b, a = colour
    return a << 24 | r << 16 | g << 8 | b


def median_cut(counts, entries):
    """The manual's median cut over {colour: pixels}."""
    boxes = [sorted(counts, key=key)]
    while len(boxes) < entries:
        best, chosen, axis = 0, None, 0
        for number, box in enumerate(boxes):
            ranges = [max(c[ch] for c in box) - min(c[ch] for c in box) for ch in range(4)]
            longest = ranges.index(max(ranges))  # R, G, B, A on ties
            score = sum(counts[c] for c in box) * ranges[longest]
            if score > best:
                best, chosen, axis = score, number, longest
        if chosen is None:
            break
        box = sorted(boxes[chosen], key=lambda c: (c[axis], key(c)))
        total = sum(counts[c] for c in box)
        counted, split = 0, 0
        while split < len(box):
            counted += counts[box[split]]
            split += 1
            if 2 * counted >= total:
                break
        split = min(split, len(box) - 1)
        boxes[chosen] = box[:split]
        boxes.append(box[split:])
    palette = []
    for box in boxes:
        n = sum(counts[c] for c in box)
        palette.append(tuple((sum(c[ch] * counts[c] for c in box) + n // 2) // n
                             for ch in range(4)))
    return sorted(palette, key=key)


def expected_palette(rows, layout, options):
    entries = 1 << LAYOUTS[layout][0]
    if options.palette:
        return [p if options.palette_format == "bgra8888" else p[:3] + (255,)
                for p in options.palette]
    counts = {}
    for row in rows:
        for pixel in row:
            colour = index_colour(pixel, options)
            counts[colour] = counts.get(colour, 0) + 1
    if len(counts) <= entries:
        return sorted(counts, key=key)
    return median_cut(counts, entries)


def nearest(palette, colour):
    distances = [sum((a - b) ** 2 for a, b in zip(colour, entry)) for entry in palette]
    return distances.index(min(distances))


def expected_values(rows, layout, options, palette):
    """Every pixel's value in `layout`: a number, or a tuple of channels."""
    bits, _, kind = LAYOUTS[layout]
    height, width = len(rows), len(rows[0])
    if kind in ("alpha", "rgba", "rgb") or (kind == "grey" and bits == 8):
        def value(pixel):
            if kind == "alpha":
                return pixel[3] >> (8 - bits)
            if kind == "rgba":
                return tuple(pixel)
            colour = over(pixel, options.background)
            return luminance(*colour) if kind == "grey" else colour
        return [[value(p) for p in row] for row in rows]
    # The dithered rules: channels to aim at, levels of each channel.
    if kind == "ink":
        levels = [2]
        start = [[[luminance(*over(p, options.background)) + 128 - options.threshold]
                  for p in row] for row in rows]
    elif kind == "grey":
        levels = [1 << bits]
        start = [[[luminance(*over(p, options.background))] for p in row] for row in rows]
    elif kind == "index":
        levels = [1 << bits] * 3
        start = [[list(index_colour(p, options)[:3]) for p in row] for row in rows]
    else:
        levels = [8, 8, 4] if kind == "rgb332" else [32, 64, 32]
        start = [[list(p[:3] if kind == "rgb565a8" else over(p, options.background))
                  for p in row] for row in rows]
    still = [[p[3] < 128 for p in row] for row in rows]
    work = [[list(v) for v in row] for row in start]
    out = [[None] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            v = list(work[y][x])
            if options.dither.startswith("bayer") and not still[y][x]:
                v = [c + bayer(options.dither, x, y, n) for c, n in zip(v, levels)]
            if kind == "index":
                alpha = index_colour(rows[y][x], options)[3]
                entry = nearest(palette, tuple(v) + (alpha,))
                out[y][x] = entry
                got = list(palette[entry][:3])
            elif options.dither == "none" and kind not in ("ink", "grey"):
                ks = [c >> (8 - (n.bit_length() - 1)) for c, n in zip(v, levels)]
                out[y][x] = tuple(ks)
                got = [k * 255 // (n - 1) for k, n in zip(ks, levels)]
            else:
                ks = [level(c, n) for c, n in zip(v, levels)]
                got = [k * 255 // (n - 1) for k, n in zip(ks, levels)]
                if kind == "ink":
                    out[y][x] = int((not still[y][x] and ks[0] == 0) != options.invert)
                else:
                    out[y][x] = ks[0] if kind == "grey" else tuple(ks)
            if still[y][x] or options.dither not in ("floyd-steinberg", "atkinson"):
                continue

            def give(dx, dy, ch, share):
                tx, ty = x + dx, y + dy
                if 0 <= tx < width and ty < height and not still[ty][tx]:
                    work[ty][tx][ch] += share

            for ch in range(len(v)):
                e = v[ch] - got[ch]
                if options.dither == "floyd-steinberg":
                    shares = [(7 * e) >> 4, (3 * e) >> 4, (5 * e) >> 4]
                    shares.append(e - sum(shares))
                    for (dx, dy), share in zip(((1, 0), (-1, 1), (0, 1), (1, 1)), shares):
                        give(dx, dy, ch, share)
                else:
                    for dx, dy in ((1, 0), (2, 0), (-1, 1), (0, 1), (1, 1), (0, 2)):
                        give(dx, dy, ch, e >> 3)
    if kind == "rgb565a8":
        out = [[v + (p[3],) for v, p in zip(vs, row)] for vs, row in zip(out, rows)]
    return out


def data_size(layout, width, height, palette_format="bgra8888"):
    bits, packing, kind = LAYOUTS[layout]
    if packing == "pages":
        return (height + 7) // 8 * width
    size = (width * bits + 7) // 8 * height
    if kind == "rgb565a8":
        size += width * height
    if kind == "index":
        size += (1 << bits) * ENTRY_BYTES[palette_format]
    return size


def read_entry(chunk, palette_format):
    if palette_format == "rgb565":
        v = chunk[0] | chunk[1] << 8
        return v
    if palette_format == "rgb888":
        return tuple(chunk)
    return (chunk[2], chunk[1], chunk[0], chunk[3])


def read_back(data, layout, width, height, palette_format="bgra8888"):
    """The values of a bitmap file's pixels, the padding bits that are set,
    and an index layout's palette entries as stored."""
    bits, packing, kind = LAYOUTS[layout]
    pixels = {}
    padding = 0
    entries = []
    if kind == "index":
        size = ENTRY_BYTES[palette_format]
        count = 1 << bits
        entries = [read_entry(data[i * size:(i + 1) * size], palette_format)
                   for i in range(count)]
        data = data[count * size:]
    if packing == "pages":
        for page in range((height + 7) // 8):
            for x in range(width):
                for bit in range(8):
                    value = data[page * width + x] >> bit & 1
                    if page * 8 + bit < height:
                        pixels[x, page * 8 + bit] = value
                    else:
                        padding += value
    elif bits < 8:
        row_bytes = (width * bits + 7) // 8
        per_byte = 8 // bits
        for y in range(height):
            for slot in range(row_bytes * per_byte):
                byte = data[y * row_bytes + slot // per_byte]
                at = slot % per_byte
                shift = 8 - bits * (at + 1) if packing == "msb" else bits * at
                value = byte >> shift & ((1 << bits) - 1)
                if slot < width:
                    pixels[slot, y] = value
                else:
                    padding += value
    else:
        size = bits // 8
        for y in range(height):
            for x in range(width):
                at = (y * width + x) * size
                c = data[at:at + size]
                if layout in ("gray8", "alpha8", "index8"):
                    pixels[x, y] = c[0]
                elif layout == "rgb332":
                    pixels[x, y] = (c[0] >> 5, c[0] >> 2 & 7, c[0] & 3)
                elif layout in ("rgb565", "rgb565a8", "rgb565be"):
                    v = c[0] << 8 | c[1] if layout == "rgb565be" else c[0] | c[1] << 8
                    pixels[x, y] = (v >> 11, v >> 5 & 63, v & 31)
                    if layout == "rgb565a8":
                        pixels[x, y] += (data[width * height * 2 + y * width + x],)
                elif layout == "rgb888":
                    pixels[x, y] = tuple(c)
                elif layout == "bgr888":
                    pixels[x, y] = (c[2], c[1], c[0])
                elif layout == "rgba8888":
                    pixels[x, y] = tuple(c)
                elif layout == "bgra8888":
                    pixels[x, y] = (c[2], c[1], c[0], c[3])
                else:  # xrgb8888
                    if c[3] != 0xff:
                        padding += 1
                    pixels[x, y] = (c[2], c[1], c[0])
    return pixels, padding, entries


def stored_entry(entry, palette_format):
    r, g, b, a = entry
    if palette_format == "rgb565":
        return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)
    if palette_format == "rgb888":
        return (r, g, b)
    return (r, g, b, a)


# ------------------------------------------------- transforms and parts

def image_of(rows):
    image = Image.new("RGBA", (len(rows[0]), len(rows)))
    image.putdata([p for row in rows for p in row])
    return image


def rows_of(image):
    width, height = image.size
    values = list(image.getdata())
    return [values[y * width:(y + 1) * width] for y in range(height)]


def moved(rows, *methods):
    image = image_of(rows)
    for method in methods:
        image = image.transpose(method)
    return rows_of(image)


def cropped(rows, x, y, width, height):
    return [row[x:x + width] for row in rows[y:y + height]]


T = Image.Transpose
# The transforms that move pixels without resampling them: the arguments,
# and the image they must give, from the image as decoded. A resize to the
# image's own size or one that keeps one side's scale resamples nothing
# (Catmull-Rom interpolates), so contain's padding and cover's window are
# exact too.
TRANSFORMS = [
    (["--rotate", "90"], lambda r: moved(r, T.ROTATE_270)),
    (["--rotate", "180"], lambda r: moved(r, T.ROTATE_180)),
    (["--rotate=270"], lambda r: moved(r, T.ROTATE_90)),
    (["--flip", "horizontal"], lambda r: moved(r, T.FLIP_LEFT_RIGHT)),
    (["--flip=vertical"], lambda r: moved(r, T.FLIP_TOP_BOTTOM)),
    (["--flip", "horizontal", "--flip", "vertical"], lambda r: moved(r, T.ROTATE_180)),
    (["--crop", "2,1,7,5"], lambda r: cropped(r, 2, 1, 7, 5)),
    (["--crop=0,0,1,1"], lambda r: cropped(r, 0, 0, 1, 1)),
    # Crop, then turn, then mirror, whatever the order given.
    (["--flip", "vertical", "--rotate", "90", "--crop", "1,2,5,4"],
     lambda r: moved(cropped(r, 1, 2, 5, 4), T.ROTATE_270, T.FLIP_TOP_BOTTOM)),
    (["--resize", "SAME"], lambda r: r),
    (["--resize", "WIDEx40", "--fit", "contain"],
     lambda r: [[(0, 0, 0, 0)] * len(r[0])] * ((40 - len(r)) // 2) + r +
     [[(0, 0, 0, 0)] * len(r[0])] * (40 - len(r) - (40 - len(r)) // 2)),
    (["--resize", "6xHIGH", "--fit=cover"],
     lambda r: cropped(r, (len(r[0]) - 6) // 2, 0, 6, len(r))),
    (["--rotate", "90", "--resize", "HIGHxWIDE", "--fit", "stretch"],
     lambda r: moved(r, T.ROTATE_270)),
]


def sized(arguments, rows):
    size = {"SAME": "%dx%d" % (len(rows[0]), len(rows)), "WIDE": str(len(rows[0])),
            "HIGH": str(len(rows))}
    result = []
    for argument in arguments:
        for word, value in size.items():
            argument = argument.replace(word, value)
        result.append(argument)
    return result


def check_transforms(program, work, cases):
    for name in ("rgba_hard.png", "rgb.png", "transparent.gif"):
        path, rows = cases[name]
        for arguments, expected in TRANSFORMS:
            for layout in ("mono", "gray4", "rgb565", "rgba8888", "index4-lsb"):
                extra = ["--quantize", "median-cut"] if layout.startswith("index") else []
                check_conversion(program, work, name, path, expected(rows), layout,
                                 extra + sized(arguments, rows))


def exif_segment(orientation, big_endian):
    """An APP1 segment whose EXIF block holds one orientation tag."""
    order = ">" if big_endian else "<"
    tiff = ((b"MM" if big_endian else b"II") + struct.pack(order + "HI", 42, 8) +
            struct.pack(order + "H", 1) +
            struct.pack(order + "HHI", 0x0112, 3, 1) +
            struct.pack(order + "H", orientation) + b"\0\0" + struct.pack(order + "I", 0))
    body = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


# Where each EXIF orientation's stored picture must move to be seen upright.
ORIENTATIONS = {
    1: [], 2: [T.FLIP_LEFT_RIGHT], 3: [T.ROTATE_180], 4: [T.FLIP_TOP_BOTTOM],
    5: [T.TRANSPOSE], 6: [T.ROTATE_270], 7: [T.TRANSVERSE], 8: [T.ROTATE_90],
}


def check_orientation(program, work, cases):
    """Every EXIF orientation in both byte orders, applied by --orient and
    before a crop; without --orient the pixels as stored, and a warning."""
    path, rows = cases["baseline.jpg"]
    with open(path, "rb") as jpeg_in:
        jpeg = jpeg_in.read()
    for orientation, methods in ORIENTATIONS.items():
        for big_endian in (False, True):
            name = "exif%d%s.jpg" % (orientation, "mm" if big_endian else "ii")
            with open(os.path.join(work, name), "wb") as out:
                out.write(jpeg[:2] + exif_segment(orientation, big_endian) + jpeg[2:])
            upright = moved(rows, *methods)
            check_conversion(program, work, name, name, upright, "gray8", ["--orient"])
            check_conversion(program, work, name, name, cropped(upright, 3, 2, 9, 7), "gray8",
                             ["--orient", "--crop", "3,2,9,7"])
            warning = ("" if orientation == 1 else
                       "vornix-image: %s: warning: its EXIF orientation (%d) is not "
                       "applied; --orient applies it\n" % (name, orientation))
            check_parts(program, work, name, name, [("out.bin", rows)], "gray8", [],
                        expected_stderr=warning)
    # A tag whose IFD lies past the segment's end, and one of another type,
    # are no orientation at all.
    segment = bytearray(exif_segment(6, False))
    segment[14:18] = struct.pack("<I", 200)
    wrong_type = bytearray(exif_segment(6, True))
    wrong_type[22:24] = struct.pack(">H", 4)
    for name, data in (("far_ifd.jpg", segment), ("long_tag.jpg", wrong_type)):
        with open(os.path.join(work, name), "wb") as out:
            out.write(jpeg[:2] + bytes(data) + jpeg[2:])
        check_conversion(program, work, name, name, rows, "gray8", ["--orient"])


def check_resized(program, work, source, sizes, cover=None):
    """A smooth opaque image of `source` sides resized to each of `sizes`,
    against PIL's bicubic filter; with `cover`, the scaled sides the fit
    gives, of which the middle window of `sizes` must be made."""
    width, height = source
    smooth = Image.new("RGB", source)
    smooth.putdata([(x * 240 // width, y * 240 // height, (x * 120 // width + y * 120 // height))
                    for y in range(height) for x in range(width)])
    smooth.save(os.path.join(work, "smooth.png"))
    for n, size in enumerate(sizes):
        fit = ["--fit", "cover"] if cover else []
        status, _, stderr = program.run(["--format", "rgb888", "--resize", "%dx%d" % size] +
                                        fit + ["smooth.png", "smooth.bin"], work)
        if cover:
            scaled = cover[n]
            x, y = (scaled[0] - size[0]) // 2, (scaled[1] - size[1]) // 2
            want = list(smooth.resize(scaled, Image.BICUBIC).crop(
                (x, y, x + size[0], y + size[1])).getdata())
        else:
            want = list(smooth.resize(size, Image.BICUBIC).getdata())
        with open(os.path.join(work, "smooth.bin"), "rb") as result:
            data = result.read()
        got = [tuple(data[16 + i * 3:19 + i * 3]) for i in range(len(want))]
        worst = max(abs(a - b) for p, q in zip(got, want) for a, b in zip(p, q))
        if status != 0 or data[:4] != struct.pack(">HH", *size) or worst > 3:
            fail("smooth.png resized to %r: %d %r, %d from PIL's" % (size, status, stderr, worst))


def check_resize(program, work):
    """Resampling against PIL's bicubic filter (Catmull-Rom too) on an
    opaque image, and alpha-weighted: a transparent pixel's colour never
    shows in its opaque neighbours."""
    # Sides more than 4 times their target are first averaged over blocks
    # (320 to 16 and 240 to 3: blocks of 5 x 20).
    for source, sizes in (((40, 30), ((20, 15), (64, 48), (40, 10), (7, 30))),
                          ((320, 240), ((16, 12), (64, 3), (160, 60)))):
        check_resized(program, work, source, sizes)
    # Cover resamples the window it keeps alone, however long the scaled
    # side: 40 x 30 scaled to 27 x 20 (window at 3, 0), 3 x 3000 to
    # 10 x 10000 and 4 x 4000 to 4 x 4000 (windows in the middle).
    check_resized(program, work, (40, 30), ((20, 20),), cover=((27, 20),))
    check_resized(program, work, (3, 3000), ((10, 10), (4, 4)),
                  cover=((10, 10000), (4, 4000)))
    halves = Image.new("RGBA", (8, 8))
    halves.putdata([(255, 0, 0, 0) if x < 4 else (0, 0, 255, 255)
                    for y in range(8) for x in range(8)])
    halves.save(os.path.join(work, "halves.png"))
    for size in ("4x4", "12x12", "3x8", "1x1"):
        program.run(["--format", "rgba8888", "--resize", size, "halves.png", "halves.bin"], work)
        with open(os.path.join(work, "halves.bin"), "rb") as result:
            data = result.read()[16:]
        reds = [data[i] for i in range(0, len(data), 4) if data[i + 3] > 0 and data[i] > 0]
        if not data or reds:
            fail("halves.png resized to %s: red of transparent pixels shows: %r" % (size, reds))


def gif_frames(path):
    """The frames of a GIF as PIL composites them, transparent pixels as
    0, 0, 0, 0."""
    image = Image.open(path)
    frames = []
    for n in range(image.n_frames):
        image.seek(n)
        rows = rows_of(image.convert("RGBA"))
        frames.append([[p if p[3] else (0, 0, 0, 0) for p in row] for row in rows])
    return frames


def animation(path, size, palette, disposals, transparency=None, background=0):
    """Frames of one palette (so that the file has a global colour table
    alone), a square moving across a full first frame, the later frames
    cut to what changed."""
    frames = []
    for n in range(len(disposals)):
        frame = Image.new("P", size, 0)
        frame.putpalette(palette)
        for x in range(n * 3, n * 3 + 5):
            for y in range(2, size[1] - 2):
                frame.putpixel((x % size[0], y), 1 + n % 3)
        if transparency is not None and n % 2:
            frame.putpixel((n, 1), transparency)
        frames.append(frame)
    options = {"transparency": transparency} if transparency is not None else {}
    frames[0].save(path, save_all=True, append_images=frames[1:], loop=0,
                   duration=[40 + 10 * n for n in range(len(disposals))],
                   disposal=disposals, background=background, **options)


def gif_descriptors(data):
    """The offsets of a GIF's image descriptors."""
    at = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    found = []

    def skip(at):
        while data[at]:
            at += 1 + data[at]
        return at + 1

    while data[at] != 0x3b:
        if data[at] == 0x21:
            at = skip(at + 2)
            continue
        found.append(at)
        flags = data[at + 9]
        at += 10 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
        at = skip(at + 1)
    return found


def check_frames(program, work):
    """--frames against PIL's compositing: disposal 1, 2 (to transparent
    with a transparent colour, else to the background colour) and 3, each
    frame's delay on standard output, and the transforms on every frame."""
    palette = [200, 30, 30, 30, 200, 30, 10, 10, 200, 250, 250, 0] + [0] * (252 * 3)
    animation(os.path.join(work, "clear.gif"), (20, 12), palette, [0, 1, 2, 3, 2, 1],
              transparency=0)
    animation(os.path.join(work, "opaque.gif"), (16, 10), palette, [2, 2, 3, 1, 2],
              background=3)
    for name in ("clear.gif", "opaque.gif"):
        frames = gif_frames(os.path.join(work, name))
        listing = "".join("%s %d\n" % (os.path.join(work, "out-%d.bin" % n), 40 + 10 * n)
                          for n in range(len(frames)))
        for layout, extra, move in (("rgba8888", [], lambda r: r),
                                    ("rgb565", ["--background", "000000"], lambda r: r),
                                    ("index2", ["--quantize", "median-cut"], lambda r: r),
                                    ("mono", ["--rotate", "90", "--crop", "1,0,8,10"],
                                     lambda r: moved(cropped(r, 1, 0, 8, 10), T.ROTATE_270))):
            options = Options(background=(0, 0, 0)) if "--background" in extra else None
            check_parts(program, work, name, name,
                        [("out-%d.bin" % n, move(rows)) for n, rows in enumerate(frames)],
                        layout, ["--frames"] + extra, options, expected_stdout=listing)


def check_sheets(program, work, cases):
    """--tile cuts row by row; --strips cuts what one bitmap cannot hold."""
    path, rows = cases["rgb.png"]
    sheet = image_of([row[:12] for row in rows[:10]] * 2)
    sheet.save(os.path.join(work, "sheet.png"))
    sheet_rows = rows_of(sheet)
    cells = [cropped(sheet_rows, x * 4, y * 5, 4, 5) for y in range(4) for x in range(3)]
    check_parts(program, work, "sheet.png", "sheet.png",
                [("out-%d.bin" % i, cell) for i, cell in enumerate(cells)], "mono",
                ["--tile", "4x5"])
    check_parts(program, work, "sheet.png", "sheet.png",
                [("out-%d.bin" % i, cells[i]) for i in range(5, 9)], "rgb565",
                ["--tile=4x5", "--tile-first", "5", "--tile-count=4"])
    check_parts(program, work, "sheet.png", "sheet.png",
                [("out-%d.bin" % i, cells[i]) for i in range(10, 12)], "index2",
                ["--tile", "4x5", "--tile-first", "10", "--quantize", "median-cut"])
    # The cells of the sheet turned: the transforms come first.
    turned = moved(sheet_rows, T.ROTATE_270)
    check_parts(program, work, "sheet.png", "sheet.png",
                [("out-%d.bin" % i, cropped(turned, i % 2 * 10, i // 2 * 6, 10, 6))
                 for i in range(4)], "gray2", ["--rotate", "90", "--tile", "10x6"])
    # 300 bytes a row in rgb888: 109 rows a strip; pages of 8 rows and 300
    # bytes in mono-pages: 109 pages, 872 rows.
    for width, height, layout, strip in ((100, 250, "rgb888", 109), (300, 900, "mono-pages", 872),
                                         (13, 11, "rgb888", 11)):
        tall = gradient(width, height, "RGBA")
        tall.save(os.path.join(work, "tall.png"))
        tall_rows = rows_of(tall)
        strips = [("out-%d.bin" % i, tall_rows[y:y + strip])
                  for i, y in enumerate(range(0, height, strip))]
        check_parts(program, work, "tall.png", "tall.png", strips, layout, ["--strips"])
    # The name of each part: "-N" before the extension, or at the end (a
    # name's leading dot starts no extension).
    for output, made in (("dir.x/cell", ["cell-%d" % i for i in range(4)]),
                         ("dir.x/.bin", [".bin-%d" % i for i in range(4)]),
                         ("dir.x/a.b.c", ["a.b-%d.c" % i for i in range(4)])):
        directory = os.path.join(work, "dir.x")
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
        status, _, stderr = program.run(["--tile", "6x10", "sheet.png", output], work)
        if status != 0 or sorted(os.listdir(directory)) != made:
            fail("parts of %s: %d %r %r" % (output, status, stderr, os.listdir(directory)))


def check_compressed_parts(program, work):
    """Each part is compressed on its own and held to the bitmap limit as
    stored: cells of 80000 bytes of RGB565 are taken so, strips stay rows
    that fit uncompressed, and the preview, read back through the decoders,
    is the one of the raw bitmaps."""
    colours = ((200, 100, 50), (0, 0, 255), (255, 255, 255), (10, 200, 10))
    sheet = Image.new("RGB", (400, 200))
    sheet.putdata([colours[(x // 50 + y // 40) % 4] for y in range(200) for x in range(400)])
    sheet.save(os.path.join(work, "bands.png"))
    rows = rows_of(sheet.convert("RGBA"))
    runs = [(["--tile", "200x200"],
             [cropped(rows, x, 0, 200, 200) for x in (0, 200)]),
            (["--crop", "0,0,200,200", "--strips"],
             [cropped(rows, 0, y, 200, min(81, 200 - y)) for y in (0, 81, 162)])]
    for extra, parts in runs:
        for method, (code, decode) in METHODS.items():
            label = "bands.png rgb565 --compress %s %s" % (method, " ".join(extra))
            for entry in os.listdir(work):
                if entry.startswith("out-") or entry.startswith("look"):
                    os.remove(os.path.join(work, entry))
            status, stdout, stderr = program.run(
                ["--format", "rgb565", "--compress", method, "--preview", "look.png"] +
                extra + ["bands.png", "out.bin"], work)
            if status != 0 or stdout or stderr:
                fail("%s: status %d, stdout %r, stderr %r" % (label, status, stdout, stderr))
                continue
            for n, part in enumerate(parts):
                with open(os.path.join(work, "out-%d.bin" % n), "rb") as packed_file:
                    packed = packed_file.read()
                kind, stream_size, raw_size = struct.unpack("<III", packed[16:28])
                if kind != code or stream_size != len(packed) - 28 or len(packed) > 16 + 32768:
                    fail("%s: part %d holds container %d %d in %d bytes" %
                         (label, n, kind, stream_size, len(packed)))
                    continue
                check_bitmap_data("%s: part %d" % (label, n),
                                  packed[:16] + decode(packed[28:], 2), part, "rgb565",
                                  Options())
            # Each preview shows the part's RGB565 colours, enlarged twice.
            for n, part in enumerate(parts):
                name = "look-%d-rgb565-200x%d.png" % (n, len(part))
                picture = Image.open(os.path.join(work, name)).convert("RGB")
                want = [tuple(widen(c >> shift, bits) for c, shift, bits in
                              zip(p[:3], (3, 2, 3), (5, 6, 5))) for row in part for p in row]
                if list(picture.resize((200, len(part)), Image.NEAREST).getdata()) != want:
                    fail("%s: %s does not show part %d" % (label, name, n))
            if "--strips" not in extra:
                continue
            # Strips fit uncompressed too: the previews are those of the raw.
            compressed = {entry: open(os.path.join(work, entry), "rb").read()
                          for entry in os.listdir(work) if entry.startswith("look")}
            for entry in compressed:
                os.remove(os.path.join(work, entry))
            program.run(["--format", "rgb565", "--preview", "look.png"] + extra +
                        ["bands.png"], work)
            raw = {entry: open(os.path.join(work, entry), "rb").read()
                   for entry in os.listdir(work) if entry.startswith("look")}
            if len(raw) != len(parts) or compressed != raw:
                fail("%s: previews %s, not those of the raw bitmaps %s" %
                     (label, sorted(compressed), sorted(raw)))


# --------------------------------------------------------------- preview

def widen(level, bits):
    top = (1 << bits) - 1
    return (level * 255 + top // 2) // top


def shown(value, layout, entries, palette_format):
    """What a pixel's value shows, as R, G, B, A (vornix-image(1))."""
    bits, _, kind = LAYOUTS[layout]
    if kind == "ink":
        return (0, 0, 0, 255 if value else 0)
    if kind == "grey":
        return (widen(value, bits),) * 3 + (255,)
    if kind == "alpha":
        return (0, 0, 0, widen(value, bits))
    if kind == "rgb332":
        return (widen(value[0], 3), widen(value[1], 3), widen(value[2], 2), 255)
    if kind in ("rgb565", "rgb565a8"):
        colour = (widen(value[0], 5), widen(value[1], 6), widen(value[2], 5))
        return colour + (value[3] if kind == "rgb565a8" else 255,)
    if kind == "rgb":
        return tuple(value) + (255,)
    if kind == "rgba":
        return tuple(value)
    entry = entries[value]
    if palette_format == "rgb565":
        return (widen(entry >> 11, 5), widen(entry >> 5 & 63, 6), widen(entry & 31, 5), 255)
    if palette_format == "rgb888":
        return tuple(entry) + (255,)
    return tuple(entry)


def check_previews(program, work, cases):
    """Every layout's preview, decoded, against the layout's own bytes read
    back here: each pixel over the paper grey, enlarged."""
    path, _ = cases["rgba_soft.png"]
    runs = [(layout, [], "out.bin", [("look-%s-13x11.png" % layout, "out.bin")])
            for layout in LAYOUTS]
    runs += [("index4", ["--palette-format", "rgb565"], "out.bin",
              [("look-index4-13x11.png", "out.bin")]),
             ("index2-lsb", ["--palette-format", "rgb888", "--dither", "bayer4"], "out.bin",
              [("look-index2-lsb-13x11.png", "out.bin")]),
             ("rgb565a8", ["--crop", "0,0,6,11", "--tile", "3x11"], "out.bin",
              [("look-0-rgb565a8-3x11.png", "out-0.bin"),
               ("look-1-rgb565a8-3x11.png", "out-1.bin")])]
    for layout, extra, output, previews in runs:
        if LAYOUTS[layout][2] == "index" and "--palette" not in extra:
            extra = extra + ["--quantize", "median-cut"]
        palette_format = extra[extra.index("--palette-format") + 1] \
            if "--palette-format" in extra else "bgra8888"
        label = "preview %s %s" % (layout, " ".join(extra))
        for entry in os.listdir(work):
            if entry.startswith("look"):
                os.remove(os.path.join(work, entry))
        status, stdout, stderr = program.run(["--format", layout, "--preview", "look.PNG"] +
                                             extra + [path, output], work)
        made = sorted(entry for entry in os.listdir(work) if entry.startswith("look"))
        if status != 0 or stdout or stderr or made != sorted(p for p, _ in previews):
            fail("%s: status %d %r %r, made %s" % (label, status, stdout, stderr, made))
            continue
        for preview, bitmap in previews:
            with open(os.path.join(work, bitmap), "rb") as data_file:
                data = data_file.read()
            width, height = struct.unpack(">HH", data[:4])
            values, _, entries = read_back(data[16:], layout, width, height, palette_format)
            picture = Image.open(os.path.join(work, preview))
            scale = max(1, min(8, 512 // max(width, height)))
            if picture.mode != "RGB" or picture.size != (width * scale, height * scale):
                fail("%s: %s is %s %r" % (label, preview, picture.mode, picture.size))
                continue
            got = picture.load()
            for y in range(height * scale):
                for x in range(width * scale):
                    r, g, b, a = shown(values[x // scale, y // scale], layout, entries,
                                       palette_format)
                    want = tuple((c * a + 128 * (255 - a) + 127) // 255 for c in (r, g, b))
                    if got[x, y] != want:
                        fail("%s: %s (%d, %d) is %r, expected %r" %
                             (label, preview, x, y, got[x, y], want))
                        break
                else:
                    continue
                break
    # Large bitmaps are not enlarged; a preview alone needs no bitmap file.
    for entry in os.listdir(work):
        if entry.startswith("out"):
            os.remove(os.path.join(work, entry))
    wide = gradient(600, 20, "L")
    wide.save(os.path.join(work, "wide_preview.png"))
    status, _, stderr = program.run(["--format", "gray8", "--preview", "wide",
                                     "wide_preview.png"], work)
    wide_file = os.path.join(work, "wide-gray8-600x20.png")
    if status != 0 or not os.path.exists(wide_file) or \
            list(Image.open(wide_file).convert("L").getdata()) != list(wide.getdata()):
        fail("preview of a 600 x 20 image: %d %r" % (status, stderr))


# ------------------------------------------------------------- running

MEMCHECK = ["--quiet", "--error-exitcode=99", "--leak-check=full",
            "--errors-for-leak-kinds=definite,indirect,possible"]


class Program:
    def __init__(self, path, emulator, native, memcheck=None):
        self.command = ([emulator] if emulator else []) + [path]
        self.emulated = bool(emulator)
        if memcheck:
            self.command = [memcheck] + MEMCHECK + self.command
        self.native = native

    def run(self, args, cwd):
        # wine itself now and then fails to start a process ("failed to map
        # the shared user data"), or ends one with status 1 and nothing
        # printed, which vornix-image never does: under an emulator such a
        # run is tried again, twice at most, so that only a failure that
        # repeats counts.
        for _ in range(3):
            result = self.run_once(args, cwd)
            if not self.emulated or result[0] == 0 or not (
                    any(line in result[2] for line in WINE_START_FAILURES) or
                    (result[1] == "" and result[2] == "")):
                return result
        return result

    def run_once(self, args, cwd):
        # Files, not pipes: a wine server started by the run keeps its
        # descriptors open after the program has ended.
        with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
            status = subprocess.run(self.command + args, cwd=cwd, stdout=stdout,
                                    stderr=stderr).returncode
            stdout.seek(0)
            stderr.seek(0)
            # Windows writes its text streams with CRLF line ends.
            return (status, stdout.read().replace(b"\r\n", b"\n").decode(),
                    stderr.read().replace(b"\r\n", b"\n").decode())


# What wine prints when it could not start a process at all.
WINE_START_FAILURES = ("err:virtual:virtual_alloc_first_teb",
                       "failed to map the shared user data")


NO_INK = ("no pixel is ink (each is as light as the threshold or lighter, or "
          "transparent); try a higher --threshold, --invert, or an image whose ink "
          "is opaque")
ALL_INK = ("every pixel is ink (each is darker than the threshold and opaque); try a "
           "lower --threshold, --invert, or an image whose background is transparent")


def ink_warning(path, parts, layout, options):
    """The warning of a mono conversion whose pixels all came out paper or
    all ink; of several parts, only when every part did, alike."""
    if LAYOUTS[layout][2] != "ink":
        return ""
    found = set()
    for rows in parts:
        if not rows or not rows[0]:
            return ""
        values = expected_values(rows, layout, options, None)
        inks = {value != options.invert for row in values for value in row}
        if len(inks) == 2:
            return ""
        found |= inks
    if len(found) != 1:
        return ""
    return "vornix-image: %s: warning: %s\n" % (path, ALL_INK if True in found else NO_INK)


def check_conversion(program, work, name, path, rows, layout, extra, options=None):
    """Converts the image with `extra` arguments and reads the bitmap file
    back, pixel by pixel, against `options` (what `extra` asks for)."""
    check_parts(program, work, name, path, [("out.bin", rows)], layout, extra, options)


def check_parts(program, work, name, path, parts, layout, extra, options=None,
                output="out.bin", expected_stderr="", expected_stdout=""):
    """Converts the image into `output` and reads back each bitmap file of
    `parts`, (file name, RGBA rows), as check_conversion() does."""
    options = options or Options()
    label = "%s %s %s" % (name, layout, " ".join(extra))
    for entry in os.listdir(work):
        if entry.startswith(output.split(".")[0]) and entry.endswith(".bin"):
            os.remove(os.path.join(work, entry))
    status, stdout, stderr = program.run(["--format", layout] + extra +
                                         [path, os.path.join(work, output)], work)
    expected_stderr += ink_warning(path, [rows for _, rows in parts], layout, options)
    if status != 0 or stdout != expected_stdout or stderr != expected_stderr:
        fail("%s: status %d, stdout %r, stderr %r" % (label, status, stdout, stderr))
        return
    made = sorted(entry for entry in os.listdir(work)
                  if entry.startswith(output.split(".")[0]) and entry.endswith(".bin"))
    if made != sorted(file for file, _ in parts):
        fail("%s: made %s, expected %s" % (label, made, sorted(f for f, _ in parts)))
        return
    for file, rows in parts:
        with open(os.path.join(work, file), "rb") as data_file:
            data = data_file.read()
        if not check_bitmap_data("%s: %s" % (label, file), data, rows, layout, options):
            return
        if program.native:
            native_dir = os.path.join(work, "native")
            os.makedirs(native_dir, exist_ok=True)
            subprocess.run([program.native, "--format", layout] + extra +
                           [path, os.path.join(native_dir, output)],
                           cwd=work, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            with open(os.path.join(native_dir, file), "rb") as native_file:
                if native_file.read() != data:
                    fail("%s: %s differs from the native program's" % (label, file))
    for file in made:
        os.remove(os.path.join(work, file))


def check_bitmap_data(label, data, rows, layout, options):
    """The bitmap file's bytes against the rows put through the layout."""
    width, height = len(rows[0]), len(rows)
    if data[:16] != struct.pack(">HH", width, height) + bytes(12):
        fail("%s: header %s, expected %d x %d" % (label, data[:16].hex(), width, height))
        return False
    size = data_size(layout, width, height, options.palette_format)
    if len(data) != 16 + size:
        fail("%s: %d bytes of data, expected %d" % (label, len(data) - 16, size))
        return False
    pixels, padding, entries = read_back(data[16:], layout, width, height,
                                         options.palette_format)
    if padding:
        fail("%s: %d padding bits set" % (label, padding))
    palette = None
    if LAYOUTS[layout][2] == "index":
        palette = expected_palette(rows, layout, options)
        zero = read_entry(bytes(ENTRY_BYTES[options.palette_format]), options.palette_format)
        want = [stored_entry(e, options.palette_format) for e in palette]
        want += [zero] * (len(entries) - len(want))
        if entries != want:
            fail("%s: palette %r, expected %r" % (label, entries[:20], want[:20]))
            return False
    values = expected_values(rows, layout, options, palette)
    for y in range(height):
        for x in range(width):
            if pixels[x, y] != values[y][x]:
                fail("%s: pixel (%d, %d) of %s is %r, expected %r" %
                     (label, x, y, rows[y][x], pixels[x, y], values[y][x]))
                return False
    return True


def check_refusal(program, work, args, expected_status, expected_stderr, expected_stdout=""):
    """A run that must fail (or only print), leaving out.bin as it was."""
    output = os.path.join(work, "out.bin")
    with open(output, "wb") as previous:
        previous.write(b"an older bitmap file")
    status, stdout, stderr = program.run(args, work)
    label = " ".join(args)
    if status != expected_status:
        fail("%s: status %d, expected %d" % (label, status, expected_status))
    if stderr != expected_stderr:
        fail("%s: standard error\n%r\nexpected\n%r" % (label, stderr, expected_stderr))
    if stdout != expected_stdout:
        fail("%s: standard output %r" % (label, stdout))
    with open(output, "rb") as after:
        if after.read() != b"an older bitmap file":
            fail("%s: out.bin was changed" % label)
    left = [entry for entry in os.listdir(work)
            if entry.startswith("out.bin.") or entry.startswith("out-")]
    if left:
        fail("%s: left %s" % (label, left))


USAGE = ("usage: vornix-image [OPTION]... IMAGE BITMAP\n"
         "       vornix-image [OPTION]... --preview PNG IMAGE [BITMAP]\n"
         "  [--format LAYOUT] [--threshold N] [--invert] [--background RRGGBB]\n"
         "  [--dither MODE] [--palette-format FORMAT] [--quantize median-cut]\n"
         "  [--palette FILE] [--compress METHOD] [--compress-always] [--orient]\n"
         "  [--crop X,Y,W,H] [--rotate 90|180|270] [--flip horizontal|vertical]\n"
         "  [--resize WxH] [--fit stretch|contain|cover] [--tile WxH] [--tile-count N]\n"
         "  [--tile-first N] [--strips] [--frames]\n"
         "LAYOUT: mono (default), mono-lsb, mono-pages, gray2, gray2-lsb, gray4,\n"
         "        gray4-lsb, gray8, alpha1, alpha1-lsb, alpha2, alpha2-lsb, alpha4,\n"
         "        alpha4-lsb, alpha8, rgb332, rgb565, rgb565be, rgb565a8, rgb888,\n"
         "        bgr888, rgba8888, bgra8888, xrgb8888, index1, index1-lsb, index2,\n"
         "        index2-lsb, index4, index4-lsb, index8\n"
         "MODE: none (default), floyd-steinberg, atkinson, bayer4, bayer8\n"
         "FORMAT: bgra8888 (default), rgb565, rgb888\n"
         "METHOD: rle, lz4\n")



def rle_decode(stream, block):
    """The RLE stream, decoded here independently of the shipped decoder."""
    out, at = bytearray(), 0
    while at < len(stream):
        control, count = stream[at], stream[at] & 0x7f
        at += 1
        if count == 0:
            raise ValueError("a count of 0")
        if control & 0x80:
            out += stream[at:at + count * block]
            at += count * block
        else:
            out += stream[at:at + block] * count
            at += block
    return bytes(out)


def lz4_decode(stream):
    """The LZ4 block, decoded here independently of the shipped decoder."""
    out, at = bytearray(), 0

    def length(value):
        nonlocal at
        if value == 15:
            while True:
                value += stream[at]
                at += 1
                if stream[at - 1] != 255:
                    break
        return value

    while True:
        token = stream[at]
        at += 1
        literals = length(token >> 4)
        out += stream[at:at + literals]
        at += literals
        if at == len(stream):
            return bytes(out)
        offset = stream[at] | stream[at + 1] << 8
        at += 2
        for _ in range(length(token & 15) + 4):
            out.append(out[-offset])


METHODS = {"rle": (1, rle_decode), "lz4": (2, lambda stream, block: lz4_decode(stream))}


def check_compressed(program, work, path, layout, method, raw=None, always=True):
    """The compressed bitmap file holds the container of `raw`'s data (by
    default the bitmap file converted without compression)."""
    label = "%s %s --compress %s" % (path, layout, method)
    raw_path, packed_path = os.path.join(work, "raw.bin"), os.path.join(work, "packed.bin")
    # An index layout takes the colours of any image with a quantizer.
    quantize = ["--quantize", "median-cut"] if LAYOUTS[layout][2] == "index" else []
    if raw is None:
        status, _, stderr = program.run(["--format", layout] + quantize + [path, raw_path],
                                        work)
        if status != 0:
            fail("%s: the raw conversion: status %d, stderr %r" % (label, status, stderr))
            return
        with open(raw_path, "rb") as raw_file:
            raw = raw_file.read()
    args = (["--format", layout, "--compress", method] + quantize +
            (["--compress-always"] if always else []))
    status, stdout, stderr = program.run(args + [path, packed_path], work)
    # An odd number of pixels in rgb565a8 is no whole number of RLE's blocks.
    bits, _, kind = LAYOUTS[layout]
    palette = 16 + ((1 << bits) * ENTRY_BYTES["bgra8888"] if kind == "index" else 0)
    block = max(1, bits // 8)
    if method == "rle" and (len(raw) - palette) % block != 0:
        expected = ("vornix-image: %s: %d bytes of pixel data in %s cannot be compressed "
                    "in blocks of %d\n" % (path, len(raw) - palette, layout, block))
        if status != 2 or stderr != expected:
            fail("%s: status %d, stderr %r, expected %r" % (label, status, stderr, expected))
        return
    if status != 0 or stdout or stderr:
        fail("%s: status %d, stdout %r, stderr %r" % (label, status, stdout, stderr))
        return
    with open(packed_path, "rb") as packed_file:
        packed = packed_file.read()
    if packed[:16] != raw[:16]:
        fail("%s: header %s, expected %s" % (label, packed[:16].hex(), raw[:16].hex()))
    code, decode = METHODS[method]
    # An index layout's palette stays raw, before the container.
    kind, stream_size, raw_size = struct.unpack("<III", packed[palette:palette + 12])
    stream = packed[palette + 12:]
    if packed[16:palette] != raw[16:palette]:
        fail("%s: the palette is not stored as it is" % label)
    elif kind != code or stream_size != len(stream) or raw_size != len(raw) - palette:
        fail("%s: container %d %d %d for %d stream and %d raw bytes" %
             (label, kind, stream_size, raw_size, len(stream), len(raw) - palette))
    elif decode(stream, block) != raw[palette:]:
        fail("%s: the stream does not decode to the raw data" % label)
    elif not always and len(packed) > len(raw):
        fail("%s: stored larger than raw without --compress-always" % label)

# What --help adds: each layout with its line.
LAYOUT_HELP = ("layouts:\n"
               "  mono        1 bit a pixel, 1 for ink, leftmost pixel highest (the default)\n"
               "  mono-lsb    1 bit a pixel, leftmost pixel in the low bit (XBM)\n"
               "  mono-pages  pages of 8 rows, a byte a column, top row in bit 0 (SSD1306)\n"
               "  gray2       2-bit luminance, 4 pixels a byte\n"
               "  gray2-lsb   the same, leftmost pixel in the low bits\n"
               "  gray4       4-bit luminance, 2 pixels a byte (SSD1322, SSD1327)\n"
               "  gray4-lsb   the same, leftmost pixel in the low bits\n"
               "  gray8       a byte a pixel: the luminance\n"
               "  alpha1      1-bit alpha, colour ignored\n"
               "  alpha1-lsb  the same, leftmost pixel in the low bit\n"
               "  alpha2      2-bit alpha\n"
               "  alpha2-lsb  the same, leftmost pixel in the low bits\n"
               "  alpha4      4-bit alpha\n"
               "  alpha4-lsb  the same, leftmost pixel in the low bits\n"
               "  alpha8      a byte a pixel: the alpha\n"
               "  rgb332      a byte a pixel: RRRGGGBB\n"
               "  rgb565      2 bytes a pixel, little-endian\n"
               "  rgb565be    2 bytes a pixel, big-endian\n"
               "  rgb565a8    rgb565 of the colour not composited, then an alpha plane (LVGL)\n"
               "  rgb888      R, G, B\n"
               "  bgr888      B, G, R (LVGL's RGB888)\n"
               "  rgba8888    R, G, B, A, not composited\n"
               "  bgra8888    B, G, R, A, not composited (LVGL's ARGB8888)\n"
               "  xrgb8888    B, G, R, 0xFF (LVGL's XRGB8888)\n"
               "  index1      2-entry palette, then 1-bit indices\n"
               "  index1-lsb  the same, leftmost pixel in the low bit\n"
               "  index2      4-entry palette, then 2-bit indices\n"
               "  index2-lsb  the same, leftmost pixel in the low bits\n"
               "  index4      16-entry palette, then 4-bit indices\n"
               "  index4-lsb  the same, leftmost pixel in the low bits\n"
               "  index8      256-entry palette, then a byte a pixel\n")



def refusals(work, cases):
    """(arguments, status, standard error): the bad arguments and images."""
    def write(name, data):
        with open(os.path.join(work, name), "wb") as out:
            out.write(data)
        return name

    with open(cases["rgb.png"][0], "rb") as png_in:
        png = png_in.read()
    idat = png.index(b"IDAT")
    bad_crc = bytearray(png)
    bad_crc[idat + 6] ^= 0x01
    # Damaged compressed data under correct checksums.
    bad_zlib = png_file(4, 4, 8, 0, [b"\0" * 4] * 4)
    at = bad_zlib.index(b"IDAT")
    length = struct.unpack(">I", bad_zlib[at - 4:at])[0]
    body = bytearray(bad_zlib[at + 4:at + 4 + length])
    body[0] = 0x79
    bad_zlib = (bad_zlib[:at - 4] + png_chunk(b"IDAT", bytes(body)) +
                bad_zlib[at + 8 + length:])
    # 64 x 64 grey whose data inflates to 40 MB of zeros.
    bomb_rows = b"\0" * (40 * 1024 * 1024)
    bomb = (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 64, 8, 0, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(bomb_rows, 9)) + png_chunk(b"IEND", b""))
    huge = b"\x89PNG\r\n\x1a\n" + png_chunk(
        b"IHDR", struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0)) + \
        png_chunk(b"IDAT", zlib.compress(b"\0" * 64)) + png_chunk(b"IEND", b"")
    wide = png_file(70000, 1, 1, 0, [b"\0" * 8750])
    big_rgb = io.BytesIO()
    Image.new("RGB", (200, 200), (1, 2, 3)).save(big_rgb, "PNG")
    seventeen_image = Image.new("RGB", (17, 1))
    seventeen_image.putdata([(i * 15, 255 - i * 15, 7) for i in range(17)])
    seventeen_io = io.BytesIO()
    seventeen_image.save(seventeen_io, "PNG")
    seventeen = seventeen_io.getvalue()
    with open(cases["transparent.gif"][0], "rb") as gif_in:
        gif = gif_in.read()
    with open(cases["bits24.bmp"][0], "rb") as bmp_in:
        bmp = bmp_in.read()
    with open(cases["baseline.jpg"][0], "rb") as jpeg_in:
        jpeg = jpeg_in.read()

    palette = [200, 30, 30, 30, 200, 30, 10, 10, 200] + [0] * (253 * 3)
    animation(os.path.join(work, "animated.gif"), (20, 12), palette, [1, 2, 3, 1])
    with open(os.path.join(work, "animated.gif"), "rb") as gif_in:
        animated = gif_in.read()
    descriptors = gif_descriptors(animated)
    outside = bytearray(animated)
    at = descriptors[1]
    outside[at + 1:at + 3] = struct.pack("<H", 21 - struct.unpack("<H", outside[at + 5:at + 7])[0])
    outside_rect = tuple(struct.unpack("<HH", outside[at + 5:at + 9])) + \
        tuple(struct.unpack("<HH", outside[at + 1:at + 5]))

    # The baseline JPEG without its Huffman tables.
    no_tables, at = jpeg[:2], 2
    while jpeg[at + 1] != 0xda:
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        if jpeg[at + 1] != 0xc4:
            no_tables += jpeg[at:at + 2 + length]
        at += 2 + length
    sos_at = len(no_tables) + 2
    no_tables += jpeg[at:]

    # Made-up pixels: indices past the palette.
    pal_past = png_file(4, 1, 8, 3, [bytes((0, 1, 7, 200))],
                        chunks=png_chunk(b"PLTE", bytes((255, 0, 0, 0, 0, 255))))
    bmp_past = bmp_file(4, 1, 8, [[0, 1, 7, 200]], [(255, 0, 0), (0, 0, 255)], colours_used=2)
    colours4 = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
    gif_past = gif_file((2, 1), (0, 0, 2, 1), colours4, lzw([1, 5], 3), minimum=3)
    # LZW data that ends after 10 of 64 pixels; a 1 x 1 image whose data
    # goes on for 20000 codes; a local colour table cut.
    gif_short = gif_file((8, 8), (0, 0, 8, 8), colours4, lzw([1] * 10, 2))
    gif_long = gif_file((1, 1), (0, 0, 1, 1), colours4, lzw([0] * 20000, 2))
    gif_local = gif_file((8, 8), (0, 0, 8, 8), colours4, lzw([1] * 64, 2), local=True)
    gif_local_cut = gif_local[:gif_local.index(b",") + 10 + 7]
    gif_outside = gif_file((4, 4), (2, 2, 3, 3), colours4, lzw([1] * 9, 2))
    # Animations whose second frame is gif_short's or gif_long's image: every
    # frame's LZW data is walked as the first image's is.
    gif_whole = gif_file((8, 8), (0, 0, 8, 8), colours4, lzw([1] * 64, 2))
    frames_short = gif_whole[:-1] + gif_short[gif_short.index(b","):]
    frames_long = (gif_file((1, 1), (0, 0, 1, 1), colours4, lzw([0], 2))[:-1] +
                   gif_long[gif_long.index(b","):])
    # 1 x 1 grey with 100 KB of compressed data: empty stored blocks.
    png_long = png_file(1, 1, 8, 0, [b"\0"])
    at = png_long.index(b"IDAT")
    png_long = (png_long[:at - 4] + png_chunk(b"IDAT", b"\x78\x01" + b"\0\0\0\xff\xff" * 20000 +
                                              zlib.compress(b"\0\0")[2:]) +
                png_chunk(b"IEND", b""))
    # 1 x 1 grey after 5000 empty blocks of fixed codes (10 bits each).
    png_blocks = png_file(1, 1, 8, 0, [b"\0"])
    at = png_blocks.index(b"IDAT")
    empty_blocks = sum(0b010 << (10 * i) for i in range(4)).to_bytes(5, "little") * 1250
    png_blocks = (png_blocks[:at - 4] +
                  png_chunk(b"IDAT", b"\x78\x01" + empty_blocks + zlib.compress(b"\0\0")[2:]) +
                  png_chunk(b"IEND", b""))
    # The same blocks after a block with codes of its own, whose end code
    # (1 bit) leaves whole bytes read ahead, and an empty stored block: the
    # stored block's length starts at the first byte not yet read.
    ahead = deflate_bits()
    ahead.put(0, 1); ahead.put(2, 2)
    ahead.put(0, 5); ahead.put(0, 5); ahead.put(14, 4)
    code_lengths = {18: 1, 0: 2, 1: 2}
    for symbol in [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1]:
        ahead.put(code_lengths.get(symbol, 0), 3)
    # Literal 0 and the end code of 1 bit each, 255 zeros between them, no
    # distance code; then three literals and the end.
    ahead.code(3, 2); ahead.code(0, 1); ahead.put(127, 7); ahead.code(0, 1); ahead.put(106, 7)
    ahead.code(3, 2); ahead.code(2, 2)
    for _ in range(3):
        ahead.code(0, 1)
    ahead.code(1, 1)
    ahead.put(0, 3); ahead.align(); ahead.put(0xffff0000, 32)
    png_stored_blocks = (png_blocks[:at - 4] +
                         png_chunk(b"IDAT", b"\x78\x01" + ahead.data() + empty_blocks +
                                   zlib.compress(b"\0\0")[2:]) +
                         png_chunk(b"IEND", b""))
    # BMP forms not taken, as their headers give them.
    bits8 = bmp_file(4, 2, 8, [[0, 1, 1, 0]] * 2, [(0, 0, 0), (255, 255, 255)])
    def bmp_as(compression=None, bits=None):
        data = bytearray(bits8)
        if compression is not None:
            data[30:34] = struct.pack("<I", compression)
        if bits is not None:
            data[28:30] = struct.pack("<H", bits)
        return bytes(data)
    # The baseline JPEG as other kinds of frame, and without its
    # quantization tables; the progressive one with 300 scans more.
    segments = jpeg_segments(jpeg)
    sof = next(start for marker, start, end in segments if marker == 0xc0)
    def jpeg_as(marker=None, precision=None):
        data = bytearray(jpeg)
        if marker is not None:
            data[sof + 1] = marker
        if precision is not None:
            data[sof + 4] = precision
        return bytes(data)
    no_dqt = (jpeg[:2] + b"".join(jpeg[start:end] for marker, start, end in segments
                                  if marker != 0xdb) + jpeg[segments[-1][2]:])
    no_dqt_sos = len(no_dqt) - (len(jpeg) - segments[-1][1]) + 2
    with open(cases["progressive.jpg"][0], "rb") as jpeg_in:
        progressive = jpeg_in.read()
    # Each a DC refinement of its 6 blocks, a bit apiece.
    empty_scan = b"\xff\xda\x00\x08\x01\x01\x00\x00\x00\x10\x00"
    many_scans = progressive[:-2] + empty_scan * 300 + b"\xff\xd9"
    scan_101 = (len(progressive) - 2 + (101 - 1 - progressive.count(b"\xff\xda")) *
                len(empty_scan) + 2)

    # A progressive colour JPEG as PIL writes it (10 scans): a scan of each
    # kind cut, the rest of the file after it; a scan whose codes break
    # (16 one bits, which no table of codes has); the file itself cut.
    noise = Image.new("RGB", (40, 24))
    noise.putdata([((x * 37 + y * 11) % 256, (x * y * 5) % 256, (x * 3 + y * 91) % 256)
                   for y in range(24) for x in range(40)])
    colour = io.BytesIO()
    noise.save(colour, "JPEG", quality=90, progressive=True)
    colour = colour.getvalue()
    colour_scans = jpeg_scans(colour)
    def colour_cut(scan, keep):
        header, data, end = colour_scans[scan]
        return colour[:data + keep] + colour[end:]
    # A scan's band and bit positions as no decoder takes them.
    def colour_band(scan, band):
        header = colour_scans[scan][0]
        at = header + 3 + 2 * colour[header + 2]
        return colour[:at] + bytes(band) + colour[at + 3:]
    bad_bands = ((6, (0, 0, 0x20), "a refinement of other than one bit"),
                 (1, (5, 1, 0x02), "a band of coefficients out of order"),
                 (1, (1, 64, 0x00), "a band of coefficients out of order"),
                 (1, (1, 5, 0x0e), "a bit position past 13"),
                 (6, (0, 5, 0x10), "DC and AC coefficients in one scan"),
                 (6, (1, 5, 0x00), "AC coefficients of more than one component"))
    # The interleaved DC scan's components (1, 2, 3 with their tables)
    # swapped and one twice.
    def colour_components(order):
        header = colour_scans[0][0]
        tables = {colour[header + 3 + 2 * i]: colour[header + 4 + 2 * i] for i in range(3)}
        return (colour[:header + 3] + b"".join(bytes((c, tables[c])) for c in order) +
                colour[header + 9:])
    bad_orders = ((2, 1, 3), (1, 1, 3), (1, 3, 3))
    # The file cut inside its first and its last scan, those bands and
    # those components:
    # PIL refuses them too ("image file is truncated"); the scans cut with
    # the rest after them it decodes, libjpeg reading zeros on.
    for scan, data in ([(scan, colour[:colour_scans[scan][1] + 10])
                        for scan in (0, len(colour_scans) - 1)] +
                       [(scan, colour_band(scan, band)) for scan, band, why in bad_bands] +
                       [(0, colour_components(order)) for order in bad_orders]):
        try:
            Image.open(io.BytesIO(data)).load()
            raise SystemExit("PIL decodes a damaged JPEG, scan %d" % scan)
        except OSError:
            pass
    # Refinement scans whose EOB runs cross blocks with coefficients
    # already non-zero, each a correction bit: whole, it converts.
    rng = random.Random(7)
    refined = Image.new("L", (64, 48))
    refined.putdata([(x + y + int(rng.random() * 60)) % 256 for y in range(48) for x in range(64)])
    refined_jpeg = io.BytesIO()
    refined.save(refined_jpeg, "JPEG", quality=50, progressive=True)
    broken = bytearray(colour)
    broken[colour_scans[1][1]:colour_scans[1][1] + 4] = b"\xff\x00\xff\x00"

    table = [
        ([], 1, "vornix-image: an image and a bitmap file are needed\n" + USAGE),
        (["only.png"], 1, "vornix-image: an image and a bitmap file are needed\n" + USAGE),
        (["a.png", "b.bin", "c.bin"], 1,
         "vornix-image: one image and one bitmap file, not more: c.bin\n" + USAGE),
        (["--colour", "a.png", "out.bin"], 1, "vornix-image: unknown option --colour\n" + USAGE),
        (["--invert=yes", "a.png", "out.bin"], 1,
         "vornix-image: no value goes with --invert\n" + USAGE),
        (["--formats=mono", "a.png", "out.bin"], 1,
         "vornix-image: unknown option --formats=mono\n" + USAGE),
        (["--format", "rgb555", "a.png", "out.bin"], 1,
         "vornix-image: unknown layout rgb555\n" + USAGE),
        (["--format"], 1, "vornix-image: a value must follow --format\n" + USAGE),
        (["--threshold", "257", "a.png", "out.bin"], 1,
         "vornix-image: the threshold is a whole number from 0 to 256, not 257\n" + USAGE),
        (["--threshold=12x", "a.png", "out.bin"], 1,
         "vornix-image: the threshold is a whole number from 0 to 256, not 12x\n" + USAGE),
        (["--background", "fff", "a.png", "out.bin"], 1,
         "vornix-image: the background is RRGGBB in hexadecimal, not fff\n" + USAGE),
        (["--background=#12345g", "a.png", "out.bin"], 1,
         "vornix-image: the background is RRGGBB in hexadecimal, not #12345g\n" + USAGE),
        (["missing.png", "out.bin"], 2,
         "vornix-image: missing.png: cannot be opened: No such file or directory\n"),
        ([write("empty.png", b""), "out.bin"], 2,
         "vornix-image: empty.png: not an image in a format taken (PNG, GIF, BMP, JPEG, PNM)\n"),
        ([write("text.png", b"P7 is no netpbm format this reads\n"), "out.bin"], 2,
         "vornix-image: text.png: not an image in a format taken (PNG, GIF, BMP, JPEG, PNM)\n"),
        ([write("truncated.png", png[:len(png) // 2]), "out.bin"], 2,
         "vornix-image: truncated.png: truncated PNG file: it ends before its IEND chunk\n"),
        ([write("bad_crc.png", bytes(bad_crc)), "out.bin"], 2,
         "vornix-image: bad_crc.png: damaged PNG file: bad checksum in the IDAT chunk "
         "at byte %d\n" % (idat - 4)),
        ([write("bad_zlib.png", bad_zlib), "out.bin"], 2,
         "vornix-image: bad_zlib.png: damaged PNG file: bad zlib header\n"),
        ([write("bomb.png", bomb), "out.bin"], 2,
         "vornix-image: bomb.png: damaged PNG file: decoding it needs more memory than "
         "64 x 64 pixels call for\n"),
        ([write("huge.png", huge), "out.bin"], 2,
         "vornix-image: huge.png: 100000 x 100000 pixels: a bitmap's width and height are "
         "at most 65535\n"),
        ([write("wide.png", wide), "out.bin"], 2,
         "vornix-image: wide.png: 70000 x 1 pixels: a bitmap's width and height are at "
         "most 65535\n"),
        (["--format", "rgb565", write("big.png", big_rgb.getvalue()), "out.bin"], 2,
         "vornix-image: big.png: 200 x 200 pixels are 80000 bytes in rgb565, more than the "
         "32768 bytes a bitmap holds\n"),
        ([write("big.pbm", b"P4\n600 500\n"), "out.bin"], 2,
         "vornix-image: big.pbm: 600 x 500 pixels are 37500 bytes in mono, more than the "
         "32768 bytes a bitmap holds\n"),
        ([write("truncated.gif", gif[:len(gif) - 20]), "out.bin"], 2,
         "vornix-image: truncated.gif: truncated GIF file: it ends inside its first image\n"),
        ([write("truncated.bmp", bmp[:-5]), "out.bin"], 2,
         "vornix-image: truncated.bmp: truncated BMP file: %d bytes, its pixels need %d\n"
         % (len(bmp) - 5, len(bmp))),
        ([write("truncated.jpg", jpeg[:len(jpeg) - 40]), "out.bin"], 2,
         "vornix-image: truncated.jpg: truncated JPEG file: it ends before its "
         "end-of-image marker\n"),
        # stb_image 2.27 writes past its tables for such a table.
        ([write("huffman.jpg", b"\xff\xd8\xff\xc4" + struct.pack(">H", 2 + 17 + 257) +
                b"\x00" + bytes([255, 2] + [0] * 14) + bytes(257) + b"\xff\xd9"), "out.bin"], 2,
         "vornix-image: huffman.jpg: damaged JPEG file: a Huffman table of more than 256 "
         "codes at byte 4\n"),
        ([write("no_tables.jpg", no_tables), "out.bin"], 2,
         "vornix-image: no_tables.jpg: damaged JPEG file: a scan with an undefined Huffman "
         "table at byte %d\n" % sos_at),
        ([write("pal_past.png", pal_past), "out.bin"], 2,
         "vornix-image: pal_past.png: damaged PNG file: pixel 2, 0 has a palette index past "
         "the 2 entries of its PLTE chunk\n"),
        ([write("bmp_past.bmp", bmp_past), "out.bin"], 2,
         "vornix-image: bmp_past.bmp: damaged BMP file: pixel value 7 at 2, 0 is past its "
         "palette of 2 colours\n"),
        ([write("gif_past.gif", gif_past), "out.bin"], 2,
         "vornix-image: gif_past.gif: damaged GIF file: colour index 5 past its colour table "
         "of 4 entries\n"),
        ([write("gif_short.gif", gif_short), "out.bin"], 2,
         "vornix-image: gif_short.gif: truncated GIF file: its image data ends after 10 of "
         "its 64 pixels\n"),
        ([write("gif_long.gif", gif_long), "out.bin"], 2,
         "vornix-image: gif_long.gif: damaged GIF file: its LZW data goes on past its last "
         "pixel (more than 4098 codes or pixels for 1 pixels)\n"),
        (["--frames", write("frames_short.gif", frames_short), "out.bin"], 2,
         "vornix-image: frames_short.gif: frame 1: truncated GIF file: its image data ends "
         "after 10 of its 64 pixels\n"),
        (["--frames", write("frames_long.gif", frames_long), "out.bin"], 2,
         "vornix-image: frames_long.gif: frame 1: damaged GIF file: its LZW data goes on past "
         "its last pixel (more than 4098 codes or pixels for 1 pixels)\n"),
        ([write("gif_local_cut.gif", gif_local_cut), "out.bin"], 2,
         "vornix-image: gif_local_cut.gif: truncated GIF file: it ends inside its first "
         "image\n"),
        ([write("gif_outside.gif", gif_outside), "out.bin"], 2,
         "vornix-image: gif_outside.gif: damaged GIF file: its first image, 3 x 3 pixels at "
         "2, 2, lies outside its 4 x 4 screen\n"),
        ([write("png_long.png", png_long), "out.bin"], 2,
         "vornix-image: png_long.png: damaged PNG file: more than 65538 bytes of compressed "
         "data for 1 x 1 pixels\n"),
        ([write("png_blocks.png", png_blocks), "out.bin"], 2,
         "vornix-image: png_blocks.png: damaged PNG file: more than 4097 deflate blocks with "
         "Huffman codes for 1 x 1 pixels\n"),
        ([write("png_stored_blocks.png", png_stored_blocks), "out.bin"], 2,
         "vornix-image: png_stored_blocks.png: damaged PNG file: more than 4097 deflate "
         "blocks with Huffman codes for 1 x 1 pixels\n"),
        ([write("rle8.bmp", bmp_as(compression=1)), "out.bin"], 2,
         "vornix-image: rle8.bmp: RLE8-compressed BMP file: not supported\n"),
        ([write("rle4.bmp", bmp_as(compression=2, bits=4)), "out.bin"], 2,
         "vornix-image: rle4.bmp: RLE4-compressed BMP file: not supported\n"),
        ([write("jpeg.bmp", bmp_as(compression=4, bits=0)), "out.bin"], 2,
         "vornix-image: jpeg.bmp: BMP file holding a JPEG image: not supported\n"),
        ([write("bits2.bmp", bmp_as(bits=2)), "out.bin"], 2,
         "vornix-image: bits2.bmp: 2-bit BMP file: not supported\n"),
        ([write("offset.bmp", bits8[:10] + struct.pack("<I", 50) + bits8[14:]), "out.bin"], 2,
         "vornix-image: offset.bmp: damaged BMP file: pixels inside its header, at byte 50\n"),
        ([write("colours.bmp", bits8[:46] + struct.pack("<I", 300) + bits8[50:]), "out.bin"], 2,
         "vornix-image: colours.bmp: damaged BMP file: palette colours for its bits a pixel: "
         "300\n"),
        ([write("gif_control.gif", gif_short[:25] + b"!\xf9\x05" + bytes(5) + b"\0" +
                gif_short[25:]), "out.bin"], 2,
         "vornix-image: gif_control.gif: damaged GIF file: a graphic control extension of 5 "
         "bytes at byte 25\n"),
        ([write("planes.bmp", bits8[:26] + b"\x02\x00" + bits8[28:]), "out.bin"], 2,
         "vornix-image: planes.bmp: damaged BMP file: planes: 2\n"),
        ([write("gif_empty.gif", gif_file((4, 4), (0, 0, 0, 3), colours4, lzw([], 2))),
          "out.bin"], 2,
         "vornix-image: gif_empty.gif: damaged GIF file: its first image has no pixels\n"),
        ([write("negative.bmp", bits8[:18] + struct.pack("<i", -4) + bits8[22:]), "out.bin"], 2,
         "vornix-image: negative.bmp: damaged BMP file: a width of -4\n"),
        ([write("bits7.bmp", bmp_as(bits=7)), "out.bin"], 2,
         "vornix-image: bits7.bmp: damaged BMP file: bits a pixel: 7\n"),
        ([write("cut_scan.jpg", jpeg[:segments[-1][2]] + b"\xff\xd9"), "out.bin"], 2,
         "vornix-image: cut_scan.jpg: truncated JPEG file: the scan at byte %d ends after 0 "
         "of its 6 blocks\n" % (segments[-1][1] + 2)),
        # Half of each kind of scan's data: DC first (interleaved), AC
        # first, AC refinement, DC refinement; an AC scan cut to nothing.
        *[([write("cut_scan%d.jpg" % scan, colour_cut(scan, keep)), "out.bin"], 2,
           "vornix-image: cut_scan%d.jpg: truncated JPEG file: the scan at byte %d ends after "
           "%s\n" % (scan, colour_scans[scan][0], units))
          for scan, keep, units in ((0, 11, "2 of its 6 MCUs"), (1, 23, "6 of its 15 blocks"),
                                    (5, 76, "7 of its 15 blocks"), (6, 3, "2 of its 6 MCUs"),
                                    (7, 0, "0 of its 6 blocks"))],
        ([write("broken_codes.jpg", bytes(broken)), "out.bin"], 2,
         "vornix-image: broken_codes.jpg: damaged JPEG file: a bad Huffman code in the scan at "
         "byte %d\n" % colour_scans[1][0]),
        *[([write("band%d.jpg" % i, colour_band(scan, band)), "out.bin"], 2,
           "vornix-image: band%d.jpg: damaged JPEG file: %s in the scan at byte %d\n" %
           (i, why, colour_scans[scan][0])) for i, (scan, band, why) in enumerate(bad_bands)],
        *[([write("order%d.jpg" % i, colour_components(order)), "out.bin"], 2,
           "vornix-image: order%d.jpg: damaged JPEG file: components out of the frame's order "
           "in the scan at byte %d\n" % (i, colour_scans[0][0]))
          for i, order in enumerate(bad_orders)],
        ([write("refined.jpg", refined_jpeg.getvalue()), "refined.bin"], 0, ""),
        *[([write("cut_file%d.jpg" % scan, colour[:colour_scans[scan][1] + 10]), "out.bin"], 2,
           "vornix-image: cut_file%d.jpg: truncated JPEG file: it ends before its end-of-image "
           "marker\n" % scan) for scan in (0, len(colour_scans) - 1)],
        ([write("no_restart_progressive.jpg", progressive_restarts(markers=False)), "out.bin"],
         2, "vornix-image: no_restart_progressive.jpg: damaged JPEG file: a restart marker "
         "missing in the scan at byte %d\n" %
         (progressive_restarts(markers=False).index(b"\xff\xda") + 2)),
        ([write("no_restart.jpg", jpeg_restarts(3, markers=False)), "out.bin"], 2,
         "vornix-image: no_restart.jpg: damaged JPEG file: a restart marker missing in the "
         "scan at byte %d\n" % (jpeg_restarts(3, markers=False).index(b"\xff\xda") + 2)),
        ([write("arithmetic.jpg", jpeg_as(marker=0xc9)), "out.bin"], 2,
         "vornix-image: arithmetic.jpg: arithmetic-coded JPEG file: not supported\n"),
        ([write("lossless.jpg", jpeg_as(marker=0xc3)), "out.bin"], 2,
         "vornix-image: lossless.jpg: lossless JPEG file: not supported\n"),
        ([write("two.jpg", jpeg[:sof + 9] + b"\x02" + jpeg[sof + 10:]), "out.bin"], 2,
         "vornix-image: two.jpg: 2-component JPEG file: not supported\n"),
        ([write("bits12.jpg", jpeg_as(marker=0xc1, precision=12)), "out.bin"], 2,
         "vornix-image: bits12.jpg: 12-bit JPEG file: not supported\n"),
        ([write("no_dqt.jpg", no_dqt), "out.bin"], 2,
         "vornix-image: no_dqt.jpg: damaged JPEG file: a scan with an undefined quantization "
         "table at byte %d\n" % no_dqt_sos),
        # A frame and its tables but no scan: the library would make it grey.
        ([write("no_scan.jpg", progressive[:jpeg_segments(progressive)[-1][1]] + b"\xff\xd9"),
          "out.bin"], 2,
         "vornix-image: no_scan.jpg: damaged JPEG file: an end-of-image marker before any scan "
         "at byte %d\n" % jpeg_segments(progressive)[-1][1]),
        ([write("many_scans.jpg", many_scans), "out.bin"], 2,
         "vornix-image: many_scans.jpg: damaged JPEG file: more than 100 scans for its 1 "
         "components at byte %d\n" % scan_101),
        ([write("huge.pgm", b"P5 99999999999999999999999 1 255\n"), "out.bin"], 2,
         "vornix-image: huge.pgm: 99999999999999999999999 x 1 pixels: a bitmap's width and "
         "height are at most 65535\n"),
        ([write("truncated.pgm", b"P5 4 4 255\n" + bytes(15)), "out.bin"], 2,
         "vornix-image: truncated.pgm: truncated PNM file: 15 of 16 bytes of pixels\n"),
        ([write("short.ppm", b"P3 2 1 255\n1 2 3 4 5\n"), "out.bin"], 2,
         "vornix-image: short.ppm: truncated PNM file\n"),
        ([write("above.pgm", b"P2 2 1 100\n1 101\n"), "out.bin"], 2,
         "vornix-image: above.pgm: damaged PNM file: sample 101 above maxval 100\n"),
        ([write("maxval.pgm", b"P5 1 1 70000\n\0\0"), "out.bin"], 2,
         "vornix-image: maxval.pgm: damaged PNM header: its maxval is not 1 to 65535\n"),
        ([write("letters.pbm", b"P1 3 1\n0 2 1\n"), "out.bin"], 2,
         "vornix-image: letters.pbm: damaged PNM file: a PBM pixel that is not 0 or 1\n"),
        ([write("empty.pbm", b"P4 0 3\n"), "out.bin"], 2,
         "vornix-image: empty.pbm: the image has no pixels (0 x 3)\n"),
        ([write("nosize.pgm", b"P5\n# no sizes\n"), "out.bin"], 2,
         "vornix-image: nosize.pgm: damaged PNM header\n"),
        # The layouts' own options and refusals.
        (["--format", "index4", write("seventeen.png", seventeen), "out.bin"], 2,
         "vornix-image: seventeen.png: 17 colours, more than the 16 an index4 palette "
         "holds (give --quantize median-cut or --palette FILE)\n"),
        (["--format", "index8", write("big8.png", big_rgb.getvalue()), "out.bin"], 2,
         "vornix-image: big8.png: 200 x 200 pixels are 41024 bytes in index8, more than the "
         "32768 bytes a bitmap holds\n"),
        (["--format", "rgb888", "--dither", "atkinson", "a.png", "out.bin"], 1,
         "vornix-image: --dither is for the layouts with fewer than 8 bits a channel, not "
         "rgb888\n" + USAGE),
        (["--format", "alpha4", "--dither=bayer4", "a.png", "out.bin"], 1,
         "vornix-image: --dither is for the layouts with fewer than 8 bits a channel, not "
         "alpha4\n" + USAGE),
        (["--dither", "sideways", "a.png", "out.bin"], 1,
         "vornix-image: unknown dither mode sideways\n" + USAGE),
        (["--palette-format", "rgb555", "a.png", "out.bin"], 1,
         "vornix-image: unknown palette format rgb555\n" + USAGE),
        (["--quantize", "octree", "a.png", "out.bin"], 1,
         "vornix-image: unknown quantizer octree; the one there is is median-cut\n" + USAGE),
        (["--quantize", "median-cut", "a.png", "out.bin"], 1,
         "vornix-image: --quantize is for the index layouts, not mono\n" + USAGE),
        (["--format", "rgb565", "--palette", write("two.txt", b"000000\nffffff\n"),
          "a.png", "out.bin"], 1,
         "vornix-image: --palette is for the index layouts, not rgb565\n" + USAGE),
        (["--format", "index4", "--palette", "two.txt", "--quantize", "median-cut",
          "a.png", "out.bin"], 1,
         "vornix-image: --quantize and --palette both choose the palette: give one\n" + USAGE),
        (["--format", "index1", "--palette", write("three.txt", b"000000\n#ffffff\nff0000\n"),
          "a.png", "out.bin"], 1,
         "vornix-image: three.txt: 3 palette entries, more than the 2 an index1 palette "
         "holds\n" + USAGE),
        (["--format", "index4", "--palette", write("bad.txt", b"000000\n 12345 \n"),
          "a.png", "out.bin"], 1,
         "vornix-image: bad.txt: line 2: a palette entry is RRGGBB or RRGGBBAA in "
         "hexadecimal, not 12345\n" + USAGE),
        (["--format", "index4", "--palette", write("blank.txt", b"\n  \n"),
          "a.png", "out.bin"], 1,
         "vornix-image: blank.txt: no palette entries\n" + USAGE),
        (["--format", "index4", "--palette", "missing.txt", "a.png", "out.bin"], 1,
         "vornix-image: missing.txt: cannot open the palette: No such file or directory\n"
         + USAGE),
        (["rgb.png", ""], 1,
         "vornix-image: the bitmap file's name is empty\n" + USAGE),
        # The image and the bitmap file one file: the image is kept.
        (["--format", "rgb565", write("same.png", png), "./same.png"], 1,
         "vornix-image: ./same.png: is the image itself; give the bitmap file another "
         "name\n" + USAGE),
        (["rgb.png", "no/such/dir/out.bin"], 3,
         "vornix-image: no/such/dir/out.bin: cannot be written: No such file or directory\n"),
        # Transforms and parts: values, combinations, and images whose
        # parts do not fit, all refused before any file is written.
        (["--rotate", "45", "a.png", "out.bin"], 1,
         "vornix-image: --rotate takes 90|180|270, not 45\n" + USAGE),
        (["--flip", "diagonal", "a.png", "out.bin"], 1,
         "vornix-image: --flip takes horizontal|vertical, not diagonal\n" + USAGE),
        (["--crop", "1,2,3", "a.png", "out.bin"], 1,
         "vornix-image: --crop takes X,Y,W,H, not 1,2,3\n" + USAGE),
        (["--crop", "0,0,0,4", "a.png", "out.bin"], 1,
         "vornix-image: --crop takes X,Y,W,H, not 0,0,0,4\n" + USAGE),
        (["--resize", "10x", "a.png", "out.bin"], 1,
         "vornix-image: --resize takes WxH, not 10x\n" + USAGE),
        (["--resize", "65536x1", "a.png", "out.bin"], 1,
         "vornix-image: --resize takes WxH, not 65536x1\n" + USAGE),
        (["--resize", "8x8", "--fit", "fill", "a.png", "out.bin"], 1,
         "vornix-image: --fit takes stretch|contain|cover, not fill\n" + USAGE),
        (["--fit", "cover", "a.png", "out.bin"], 1,
         "vornix-image: --fit is for --resize, which is not given\n" + USAGE),
        (["--tile", "0x8", "a.png", "out.bin"], 1,
         "vornix-image: --tile takes WxH, not 0x8\n" + USAGE),
        (["--tile-count", "3", "a.png", "out.bin"], 1,
         "vornix-image: --tile-count is for --tile, which is not given\n" + USAGE),
        (["--strips", "--tile-first", "3", "a.png", "out.bin"], 1,
         "vornix-image: --tile-first is for --tile, which is not given\n" + USAGE),
        (["--tile", "4x4", "--tile-count", "0", "a.png", "out.bin"], 1,
         "vornix-image: --tile-count takes N, not 0\n" + USAGE),
        (["--tile", "4x4", "--strips", "a.png", "out.bin"], 1,
         "vornix-image: --tile, --strips and --frames each cut the image: give one\n" + USAGE),
        (["--strips", "--tile", "4x4", "a.png", "out.bin"], 1,
         "vornix-image: --tile, --strips and --frames each cut the image: give one\n" + USAGE),
        (["--frames", "rgb.png", "out.bin"], 2,
         "vornix-image: rgb.png: --frames is for GIF files, and this is PNG\n"),
        (["--frames", write("cut.gif", animated[:descriptors[2] + 14]), "out.bin"], 2,
         "vornix-image: cut.gif: truncated GIF file: it ends inside frame 2\n"),
        (["--frames", write("outside.gif", outside), "out.bin"], 2,
         "vornix-image: outside.gif: damaged GIF file: frame 1, %d x %d at %d,%d, does not "
         "lie within its 20 x 12 screen\n" % outside_rect),
        (["--frames", "--strips", "a.gif", "out.bin"], 1,
         "vornix-image: --tile, --strips and --frames each cut the image: give one\n" + USAGE),
        (["--crop", "10,0,4,11", "rgb.png", "out.bin"], 2,
         "vornix-image: rgb.png: the crop 10,0,4,11 does not lie within its 13 x 11 "
         "pixels\n"),
        (["--crop", "0,0,11,13", "rgb.png", "out.bin"], 2,
         "vornix-image: rgb.png: the crop 0,0,11,13 does not lie within its 13 x 11 "
         "pixels\n"),
        (["--tile", "4x5", "rgb.png", "out.bin"], 2,
         "vornix-image: rgb.png: 13 x 11 pixels are not a whole number of 4 x 5 cells\n"),
        (["--tile", "1x1", "--tile-first", "140", "--tile-count", "4", "rgb.png", "out.bin"],
         2, "vornix-image: rgb.png: cells 140 to 143 asked for, but the sheet has 143 "
         "(0 to 142)\n"),
        (["--tile", "1x1", "--tile-first", "143", "rgb.png", "out.bin"], 2,
         "vornix-image: rgb.png: cells 143 to 143 asked for, but the sheet has 143 "
         "(0 to 142)\n"),
        (["--format", "rgb888", "--tile", "200x100", "big.png", "out.bin"], 2,
         "vornix-image: big.png: a cell of 200 x 100 pixels are 60000 bytes in rgb888, "
         "more than the 32768 bytes a bitmap holds\n"),
        (["--format", "mono-lsb", "--tile", "1x1", "big.png", "out.bin"], 2,
         "vornix-image: big.png: 40000 cells, more than the 4096 bitmaps one image may "
         "give\n"),
        (["--format", "rgb888", "--strips", write("long.png", png_file(11000, 1, 1, 0,
                                                                      [b"\0" * 1375])),
          "out.bin"], 2,
         "vornix-image: long.png: a strip of 11000 x 1 pixels are 33000 bytes in rgb888, "
         "more than the 32768 bytes a bitmap holds\n"),
        (["--resize", "240x240", "--fit", "cover",
          write("needle.png", png_file(1, 60000, 8, 0, [b"\x80"] * 60000)), "out.bin"], 2,
         "vornix-image: needle.png: --fit cover scales its 1 x 60000 pixels to "
         "240 x 14400000, a side longer than 4194304\n"),
        (["--resize", "10x10", "huge.png", "out.bin"], 2,
         "vornix-image: huge.png: 100000 x 100000 pixels, more than the 67108864 an image "
         "may have\n"),
        (["--strips", "huge.png", "out.bin"], 2,
         "vornix-image: huge.png: a strip of 100000 x 1 pixels: a bitmap's width and "
         "height are at most 65535\n"),
    ]
    noise = io.BytesIO()
    Image.frombytes("RGB", (10, 10), bytes((i * 97) % 251 for i in range(300))).save(
        noise, "PNG")
    big_noise = io.BytesIO()
    Image.frombytes("RGB", (200, 100), random.Random(1).randbytes(60000)).save(
        big_noise, "PNG")
    beyond = png_file(2048, 2049, 1, 0, [b"\0" * 256] * 2049)
    table += [
        (["--compress", "zip", "a.png", "out.bin"], 1,
         "vornix-image: unknown compression zip\n" + USAGE),
        (["--compress-always", "a.png", "out.bin"], 1,
         "vornix-image: --compress-always needs --compress\n" + USAGE),
        (["--format", "rgb888", "--compress", "rle", write("noise.png", noise.getvalue()),
          "out.bin"], 2,
         "vornix-image: noise.png: 300 bytes of pixel data in rgb888 are 313 bytes "
         "compressed with rle, more than raw (--compress-always stores them so)\n"),
        (["--format", "rgb565", "--compress=lz4", "--compress-always",
          write("big_noise.png", big_noise.getvalue()), "out.bin"], 2,
         "vornix-image: big_noise.png: 40000 bytes of pixel data in rgb565 are 40170 bytes "
         "compressed with lz4, more than the 32768 bytes a bitmap holds\n"),
        (["--format", "rgb565", "--compress", "lz4", write("beyond.png", beyond),
          "out.bin"], 2,
         "vornix-image: beyond.png: 2048 x 2049 pixels are 8392704 bytes in rgb565, more "
         "than the 8388608 bytes taken for compression\n"),
    ]
    # A file larger than any image taken is refused without being decoded.
    with open(os.path.join(work, "large.pgm"), "wb") as large:
        large.write(b"P5 1 1 255\n")
        large.truncate(16 * 1024 * 1024 + 1)
    table.append((["large.pgm", "out.bin"], 2,
                  "vornix-image: large.pgm: larger than 16777216 bytes, the most an image "
                  "file may have\n"))
    return table


# A ramp of grey, 16 x 4, in every dither mode: the bytes as they must stay
# on every platform.
RAMP = ([x * 17 for x in range(16)] + [255 - x * 17 for x in range(16)] +
        [x * 16 for x in range(16)] + [x * 13 + 40 for x in range(16)])
GOLDEN = [
    ("mono", "none", "ff0000ffff00fe00"),
    ("mono", "floyd-steinberg", "fd4002bffd40ea90"),
    ("mono", "atkinson", "fe4001fffe00f680"),
    ("mono", "bayer4", "fea8055ffaaa5500"),
    ("mono", "bayer8", "fea8055ffaaa5500"),
    ("gray2", "none", "0155aabffeaa55400155aaaf1556aaaf"),
    ("gray2", "floyd-steinberg", "0155aabffeaa55400155aabf15566aae"),
    ("gray2", "atkinson", "0155aabffeaa554001556aaf1556aabf"),
    ("gray2", "bayer4", "01166abbfeaa9544011566bb5599aaef"),
    ("gray2", "bayer8", "01166abbfeaa9544011566bb5599aaef"),
    ("gray4", "none", "0123456789abcdeffedcba987654321001234567889abcde2345567889abccde"),
    ("gray4", "floyd-steinberg",
     "0123456789abcdeffedcba98765432100123446688aabcde2344667889abccde"),
    ("gray4", "atkinson", "0123456789abcdeffedcba987654321001234566889abcde2344567889abbcde"),
    ("gray4", "bayer4", "0123456789abcdeffedcba987654321001234557799abcde3345667899abccde"),
    ("gray4", "bayer8", "0123456789abcdeffedcba987654321001134557799abcde3344667899abccde"),
]


# The ramp resized, as the bytes must stay on every platform: the resampler
# computes in float, built the same way everywhere.
RESIZED = [
    (["--format", "gray8", "--resize", "7x3"], "4f5f708090a0b087837f7b77736f1a3e6185a8ccef"),
    (["--format", "gray8", "--resize", "3x1"], "5880a9"),
    (["--format", "gray8", "--resize", "1x1"], "81"),
    (["--format", "gray8", "--resize", "9x9", "--fit", "contain", "--background", "000000"],
     "000000000000000000000000000000000000000000000000000000"
     "6e72767a7e82868b8f35485b6e8194a7bbcd000000000000000000"
     "000000000000000000000000000000000000000000000000000000"),
]


def check_golden(program, work):
    ramp = Image.new("L", (16, 4))
    ramp.putdata(RAMP)
    ramp.save(os.path.join(work, "ramp.pgm"))
    for layout, dither, expected in GOLDEN:
        status, _, stderr = program.run(["--format", layout, "--dither", dither,
                                         "ramp.pgm", "ramp.bin"], work)
        with open(os.path.join(work, "ramp.bin"), "rb") as result:
            data = result.read()[16:].hex()
        if status != 0 or data != expected:
            fail("ramp in %s, %s: %d %r %s, expected %s" % (layout, dither, status, stderr,
                                                            data, expected))
    for arguments, expected in RESIZED:
        status, _, stderr = program.run(arguments + ["ramp.pgm", "ramp.bin"], work)
        with open(os.path.join(work, "ramp.bin"), "rb") as result:
            data = result.read()[16:].hex()
        if status != 0 or data != expected:
            fail("ramp %s: %d %r %s, expected %s" % (" ".join(arguments), status, stderr,
                                                     data, expected))


def check_shuffled_palette(program, work):
    """The palette depends on the colours and their counts alone: the
    image's pixels shuffled give the same palette, and every pixel keeps
    its colour's index."""
    colours = [((i * 47) % 256, (i * 91) % 256, (i * 13) % 256, 255 if i % 5 else 0)
               for i in range(40)]
    pixels = [colours[(i * i) % 40] for i in range(9 * 7)]
    order = sorted(range(len(pixels)), key=lambda i: (i * 29) % len(pixels))
    images = {"straight.png": pixels, "shuffled.png": [pixels[i] for i in order]}
    for name, data in images.items():
        image = Image.new("RGBA", (9, 7))
        image.putdata(data)
        image.save(os.path.join(work, name))
    for layout, extra in (("index8", []), ("index4", ["--quantize", "median-cut"]),
                          ("index2-lsb", ["--quantize", "median-cut"])):
        results = {}
        for name in images:
            status, _, stderr = program.run(["--format", layout] + extra +
                                            [name, name + ".bin"], work)
            with open(os.path.join(work, name + ".bin"), "rb") as result:
                data = result.read()[16:]
            results[name] = read_back(data, layout, 9, 7)
            if status != 0:
                fail("%s %s: %d %r" % (name, layout, status, stderr))
                return
        straight, shuffled = results["straight.png"], results["shuffled.png"]
        if straight[2] != shuffled[2]:
            fail("%s: the palette changed when the pixels were shuffled" % layout)
        for to, source in enumerate(order):
            if shuffled[0][to % 9, to // 9] != straight[0][source % 9, source // 9]:
                fail("%s: pixel %d has another index once shuffled" % (layout, source))
                break


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--emulator")
    parser.add_argument("--native")
    parser.add_argument("--memcheck")
    parser.add_argument("--bitmaps")
    args = parser.parse_args()
    program = Program(os.path.abspath(args.program), args.emulator,
                      args.native and os.path.abspath(args.native), args.memcheck)

    with tempfile.TemporaryDirectory() as work:
        cases = make_cases(work)
        if args.memcheck:
            memcheck_run(program, work, cases, args.memcheck, os.path.abspath(args.bitmaps))
            return report()
        # Every image in every layout; the index layouts quantize where the
        # image has more colours than the palette holds.
        for name, (path, rows) in cases.items():
            for layout in LAYOUTS:
                extra = ["--quantize", "median-cut"] if LAYOUTS[layout][2] == "index" else []
                check_conversion(program, work, name, path, rows, layout, extra)
        # Every dither mode in every layout that dithers, over images with
        # soft alpha, hard alpha, colour and grey.
        for name in ("rgba_soft.png", "rgba_hard.png", "rgb.png", "grey8.png",
                     "transparent.gif"):
            path, rows = cases[name]
            for layout in DITHERED:
                extra = ["--quantize", "median-cut"] if LAYOUTS[layout][2] == "index" else []
                for dither in DITHERS[1:]:
                    check_conversion(program, work, name, path, rows, layout,
                                     extra + ["--dither", dither], Options(dither=dither))
        # The palette formats, and a palette file (fewer entries than
        # index4 holds, and one with alpha).
        palette_file = os.path.join(work, "palette.txt")
        with open(palette_file, "w") as out:
            out.write("000000\n  #ffffff  \n\n3366cc80\nff0000\n")
        given = [(0, 0, 0, 255), (255, 255, 255, 255), (0x33, 0x66, 0xcc, 0x80),
                 (255, 0, 0, 255)]
        for name in ("rgba_soft.png", "rgba_hard.png", "palette_trns.png"):
            path, rows = cases[name]
            for layout in ("index2", "index4", "index8"):
                for palette_format in ("rgb565", "rgb888", "bgra8888"):
                    check_conversion(program, work, name, path, rows, layout,
                                     ["--quantize=median-cut", "--palette-format",
                                      palette_format, "--dither", "atkinson"],
                                     Options(palette_format=palette_format, dither="atkinson"))
                    check_conversion(program, work, name, path, rows, layout,
                                     ["--palette", "palette.txt", "--palette-format",
                                      palette_format],
                                     Options(palette_format=palette_format, palette=given))
        # The options, over images with soft alpha, hard alpha and none.
        for name in ("rgba_soft.png", "rgba_hard.png", "grey8.png", "transparent.gif",
                     "alpha_edge.png"):
            path, rows = cases[name]
            for layout in LAYOUTS:
                extra = ["--quantize", "median-cut"] if LAYOUTS[layout][2] == "index" else []
                check_conversion(program, work, name, path, rows, layout,
                                 extra + ["--background", "3366cc"],
                                 Options(background=(0x33, 0x66, 0xcc)))
                check_conversion(program, work, name, path, rows, layout,
                                 extra + ["--background=#000000"], Options(background=(0, 0, 0)))
            for layout in ("mono", "mono-lsb", "mono-pages"):
                for threshold in (0, 1, 200, 256):
                    check_conversion(program, work, name, path, rows, layout,
                                     ["--threshold", str(threshold)],
                                     Options(threshold=threshold))
                    check_conversion(program, work, name, path, rows, layout,
                                     ["--threshold", str(threshold), "--dither", "bayer8"],
                                     Options(threshold=threshold, dither="bayer8"))
                check_conversion(program, work, name, path, rows, layout, ["--invert"],
                                 Options(invert=True))
                check_conversion(program, work, name, path, rows, layout,
                                 ["--invert", "--threshold=60", "--background", "000000",
                                  "--dither", "floyd-steinberg"],
                                 Options(threshold=60, invert=True, background=(0, 0, 0),
                                         dither="floyd-steinberg"))
        # The default layout is mono; "--" ends the options.
        path, rows = cases["rgb.png"]
        os.rename(path, os.path.join(work, "-rgb.png"))
        check_conversion(program, work, "-rgb.png", "-rgb.png", rows, "mono", ["--"])
        os.rename(os.path.join(work, "-rgb.png"), path)
        status, stdout, stderr = program.run([path, "default.bin"], work)
        program.run(["--format", "mono", path, "mono.bin"], work)
        with open(os.path.join(work, "default.bin"), "rb") as a, \
                open(os.path.join(work, "mono.bin"), "rb") as b:
            if status != 0 or a.read() != b.read():
                fail("the default layout is not mono: %d %r" % (status, stderr))

        # Compressed, every layout and method; a flat 200 x 200 image whose
        # 80000 bytes of RGB565 fit one bitmap only so.
        for name in ("rgba_soft.png", "grey8.png", "transparent.gif"):
            for layout in LAYOUTS:
                for method in METHODS:
                    check_compressed(program, work, cases[name][0], layout, method)
        Image.new("RGB", (200, 200), (200, 100, 50)).save(os.path.join(work, "flat.png"))
        flat = struct.pack(">HH", 200, 200) + bytes(12) + struct.pack(
            "<H", (200 >> 3) << 11 | (100 >> 2) << 5 | 50 >> 3) * 40000
        for method in METHODS:
            check_compressed(program, work, "flat.png", "rgb565", method, flat, always=False)

        check_golden(program, work)
        check_shuffled_palette(program, work)
        check_transforms(program, work, cases)
        check_orientation(program, work, cases)
        check_resize(program, work)
        check_sheets(program, work, cases)
        check_compressed_parts(program, work)
        check_frames(program, work)
        check_previews(program, work, cases)
        for arguments, status, stderr in refusals(work, cases):
            check_refusal(program, work, arguments, status, stderr)
        check_refusal(program, work, ["--help"], 0, "", USAGE + LAYOUT_HELP)

    return report()


def memcheck_run(program, work, cases, valgrind, bitmaps):
    for name, (path, rows) in cases.items():
        check_conversion(program, work, name, path, rows, "rgba8888", [])
    for arguments, status, stderr in refusals(work, cases):
        if status == 2 and not arguments[0].startswith("large"):
            check_refusal(program, work, arguments, status, stderr)
    # Names of their own: plain.pbm and plain.pgm would both be "plain".
    images = []
    for name, (path, rows) in sorted(cases.items()):
        images.append(os.path.join(work, name.replace(".", "_") + os.path.splitext(name)[1]))
        os.link(path, images[-1])
    outputs = []
    for prefix in ([], [valgrind] + MEMCHECK):
        directory = os.path.join(work, "bitmaps%d" % len(outputs))
        os.mkdir(directory)
        run = subprocess.run(prefix + [bitmaps, "-o", directory] + images, cwd=work,
                             stderr=subprocess.PIPE)
        if run.returncode != 0:
            fail("vornix-bitmaps %s: status %d, %r" % (" ".join(prefix), run.returncode,
                                                      run.stderr))
            return
        with open(os.path.join(directory, "bitmap.inc"), "rb") as inc:
            outputs.append(inc.read())
    if outputs[0] != outputs[1]:
        fail("vornix-bitmaps gives other bytes under valgrind")


def report():
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("all image conversions and refusals as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
