#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""vornix-image end to end, over a table of images the test makes itself.

    image_test.py <vornix-image> [--emulator PROGRAM] [--native VORNIX-IMAGE]

Every image is converted into every layout; each bitmap file is read back
here and compared pixel by pixel with the image as PIL decodes it, put
through the layouts' formulas. Then the refused images and arguments, each
with its exact message, its status, and the bitmap file left as it was.
With --emulator the program runs under it (qemu-user, wine); with --native
every conversion is also run by that program and must give the same bytes.
"""
import argparse
import io
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

LAYOUTS = ["mono", "mono-lsb", "mono-pages", "gray8", "rgb565", "rgb565be",
           "rgb888", "rgba8888"]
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


def png_file(width, height, depth, colour, rows, ihdr_extra=b""):
    """A PNG built here, for what PIL does not write."""
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr + ihdr_extra) +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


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
    # Flat 8 x 8 blocks decode exactly in every JPEG decoder: only the DC
    # value of each block is non-zero.
    blocks = Image.new("L", (24, 16))
    blocks.putdata([((x // 8) * 80 + (y // 8) * 40) % 256 for y in range(16) for x in range(24)])
    add("baseline.jpg", image=blocks, quality=100)
    add("progressive.jpg", image=blocks, quality=100, progressive=True)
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

def over(pixel, background):
    a = pixel[3]
    return tuple((c * a + bg * (255 - a) + 127) // 255 for c, bg in zip(pixel[:3], background))


def luminance(r, g, b):
    return (299 * r + 587 * g + 114 * b + 500) // 1000


def expected_value(pixel, layout, threshold, invert, background):
    if layout == "rgba8888":
        return tuple(pixel)
    r, g, b = over(pixel, background)
    if layout.startswith("mono"):
        ink = pixel[3] >= 128 and luminance(r, g, b) < threshold
        return int(ink != invert)
    if layout == "gray8":
        return luminance(r, g, b)
    if layout.startswith("rgb565"):
        return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)
    return (r, g, b)


def data_size(layout, width, height):
    if layout in ("mono", "mono-lsb"):
        return (width + 7) // 8 * height
    if layout == "mono-pages":
        return (height + 7) // 8 * width
    return width * height * {"gray8": 1, "rgb565": 2, "rgb565be": 2,
                              "rgb888": 3, "rgba8888": 4}[layout]


def read_back(data, layout, width, height):
    """The pixels of a bitmap file's data, and the padding bits that are set."""
    pixels = {}
    padding = 0
    if layout in ("mono", "mono-lsb"):
        row_bytes = (width + 7) // 8
        for y in range(height):
            for x in range(row_bytes * 8):
                byte = data[y * row_bytes + x // 8]
                bit = byte >> (7 - x % 8) & 1 if layout == "mono" else byte >> (x % 8) & 1
                if x < width:
                    pixels[x, y] = bit
                else:
                    padding += bit
    elif layout == "mono-pages":
        for page in range((height + 7) // 8):
            for x in range(width):
                for bit in range(8):
                    value = data[page * width + x] >> bit & 1
                    if page * 8 + bit < height:
                        pixels[x, page * 8 + bit] = value
                    else:
                        padding += value
    else:
        size = data_size(layout, 1, 1)
        for y in range(height):
            for x in range(width):
                at = (y * width + x) * size
                chunk = data[at:at + size]
                if layout == "gray8":
                    pixels[x, y] = chunk[0]
                elif layout == "rgb565":
                    pixels[x, y] = chunk[0] | chunk[1] << 8
                elif layout == "rgb565be":
                    pixels[x, y] = chunk[0] << 8 | chunk[1]
                else:
                    pixels[x, y] = tuple(chunk)
    return pixels, padding


# ------------------------------------------------------------- running

class Program:
    def __init__(self, path, emulator, native):
        self.command = ([emulator] if emulator else []) + [path]
        self.native = native

    def run(self, args, cwd):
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


NO_INK = ("no pixel is ink (each is as light as the threshold or lighter, or "
          "transparent); try a higher --threshold, --invert, or an image whose ink "
          "is opaque")
ALL_INK = ("every pixel is ink (each is darker than the threshold and opaque); try a "
           "lower --threshold, --invert, or an image whose background is transparent")


def ink_warning(path, rows, layout, threshold, invert, background):
    """The warning of a mono conversion whose pixels are all ink or all paper."""
    if not layout.startswith("mono") or not rows or not rows[0]:
        return ""
    inks = {expected_value(pixel, layout, threshold, invert, background) != invert
            for row in rows for pixel in row}
    if len(inks) == 2:
        return ""
    return "vornix-image: %s: warning: %s\n" % (path, ALL_INK if True in inks else NO_INK)


def check_conversion(program, work, name, path, rows, layout, extra, threshold=128,
                     invert=False, background=(255, 255, 255)):
    label = "%s %s %s" % (name, layout, " ".join(extra))
    output = os.path.join(work, "out.bin")
    if os.path.exists(output):
        os.remove(output)
    status, stdout, stderr = program.run(["--format", layout] + extra + [path, output], work)
    if status != 0 or stdout or stderr != ink_warning(path, rows, layout, threshold, invert,
                                                      background):
        fail("%s: status %d, stdout %r, stderr %r" % (label, status, stdout, stderr))
        return
    with open(output, "rb") as data_file:
        data = data_file.read()
    width, height = len(rows[0]), len(rows)
    if data[:16] != struct.pack(">HH", width, height) + bytes(12):
        fail("%s: header %s, expected %d x %d" % (label, data[:16].hex(), width, height))
        return
    if len(data) != 16 + data_size(layout, width, height):
        fail("%s: %d bytes of data, expected %d" % (label, len(data) - 16,
                                                      data_size(layout, width, height)))
        return
    pixels, padding = read_back(data[16:], layout, width, height)
    if padding:
        fail("%s: %d padding bits set" % (label, padding))
    for y in range(height):
        for x in range(width):
            want = expected_value(rows[y][x], layout, threshold, invert, background)
            if pixels[x, y] != want:
                fail("%s: pixel (%d, %d) of %s is %r, expected %r" %
                     (label, x, y, rows[y][x], pixels[x, y], want))
                return
    if program.native:
        native_output = os.path.join(work, "native.bin")
        subprocess.run([program.native, "--format", layout] + extra + [path, native_output],
                       cwd=work, check=True)
        with open(native_output, "rb") as native_file:
            if native_file.read() != data:
                fail("%s: differs from the native program's bitmap file" % label)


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
    left = [entry for entry in os.listdir(work) if entry.startswith("out.bin.")]
    if left:
        fail("%s: left %s" % (label, left))


USAGE = ("usage: vornix-image [--format LAYOUT] [--threshold N] [--invert]\n"
         "                    [--background RRGGBB] IMAGE BITMAP\n"
         "LAYOUT: mono (default), mono-lsb, mono-pages, gray8, rgb565, rgb565be,\n"
         "        rgb888, rgba8888\n")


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
    with open(cases["transparent.gif"][0], "rb") as gif_in:
        gif = gif_in.read()
    with open(cases["bits24.bmp"][0], "rb") as bmp_in:
        bmp = bmp_in.read()
    with open(cases["baseline.jpg"][0], "rb") as jpeg_in:
        jpeg = jpeg_in.read()

    # The baseline JPEG without its Huffman tables.
    no_tables, at = jpeg[:2], 2
    while jpeg[at + 1] != 0xda:
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        if jpeg[at + 1] != 0xc4:
            no_tables += jpeg[at:at + 2 + length]
        at += 2 + length
    sos_at = len(no_tables) + 2
    no_tables += jpeg[at:]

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
        (["rgb.png", "no/such/dir/out.bin"], 3,
         "vornix-image: no/such/dir/out.bin: cannot be written\n"),
    ]
    # A file larger than any image taken is refused without being decoded.
    with open(os.path.join(work, "large.pgm"), "wb") as large:
        large.write(b"P5 1 1 255\n")
        large.truncate(16 * 1024 * 1024 + 1)
    table.append((["large.pgm", "out.bin"], 2,
                  "vornix-image: large.pgm: larger than 16777216 bytes, the most an image "
                  "file may have\n"))
    return table


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--emulator")
    parser.add_argument("--native")
    args = parser.parse_args()
    program = Program(os.path.abspath(args.program), args.emulator,
                      args.native and os.path.abspath(args.native))

    with tempfile.TemporaryDirectory() as work:
        cases = make_cases(work)
        for name, (path, rows) in cases.items():
            for layout in LAYOUTS:
                check_conversion(program, work, name, path, rows, layout, [])
        # The options, over images with soft alpha, hard alpha and none.
        for name in ("rgba_soft.png", "rgba_hard.png", "grey8.png", "transparent.gif"):
            path, rows = cases[name]
            for layout in LAYOUTS:
                check_conversion(program, work, name, path, rows, layout,
                                 ["--background", "3366cc"], background=(0x33, 0x66, 0xcc))
                check_conversion(program, work, name, path, rows, layout,
                                 ["--background=#000000"], background=(0, 0, 0))
            for layout in ("mono", "mono-lsb", "mono-pages"):
                for threshold in (0, 1, 200, 256):
                    check_conversion(program, work, name, path, rows, layout,
                                     ["--threshold", str(threshold)], threshold=threshold)
                check_conversion(program, work, name, path, rows, layout, ["--invert"],
                                 invert=True)
                check_conversion(program, work, name, path, rows, layout,
                                 ["--invert", "--threshold=60", "--background", "000000"],
                                 threshold=60, invert=True, background=(0, 0, 0))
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

        for arguments, status, stderr in refusals(work, cases):
            check_refusal(program, work, arguments, status, stderr)
        check_refusal(program, work, ["--help"], 0, "", USAGE)

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("all image conversions and refusals as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
