#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""vornix-font end to end, in a temporary directory.

    font_test.py <vornix-font> <source dir> [--emulator PROGRAM] [--native VORNIX-FONT]

- golden bytes: the SHA-256 of bitmap.inc and font.h for DejaVu Sans at a
  few sizes and layouts and for tests/data/fonts/tiny.bdf, the same on every
  platform (Windows' CRLF line ends taken out first);
- every glyph read back through font.h's table from bitmap.inc, each layout
  against gray8 put through the layout's formula, and the BDF glyphs against
  the font's own BITMAP rows;
- against FreeType through PIL (an independent reader and renderer): the
  line metrics exactly, every advance within 1 pixel (FreeType hints, which
  widens a few), and the coverage within the tolerance below;
- font.h compiled with every C and C++ compiler found, its lookup and
  kerning functions run; the GFX form compiled against GFXfont and GFXglyph
  as their documentation declares them, drawn by a small renderer, and
  compared with the mono glyph bitmaps;
- the refusals, each with its exact message and status, nothing written;
- the examples of vornix-font(1), verbatim.
With --emulator the program runs under it (qemu-user, wine); with --native
every golden case is also run by that program and must give the same bytes.
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import font_files  # noqa: E402

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
LAYOUTS = {"mono": (1, False), "gray2": (2, False), "gray4": (4, False),
           "gray8": (8, False), "alpha1": (1, True), "alpha2": (2, True),
           "alpha4": (4, True), "alpha8": (8, True)}
# FreeType hints, stb_truetype does not: over a size's printable ASCII the
# summed absolute difference of coverage is at most this share of the summed
# coverage, and each glyph's ink lies within a pixel of FreeType's (its
# centre of mass) with between 70% and 140% of its amount, from 12 pixels
# on (below, hinting snaps whole stems to pixels: the metrics alone are
# compared there).
COVERAGE_TOLERANCE = 0.25
failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


class Program:
    def __init__(self, path, emulator, native):
        self.command = ([emulator] if emulator else []) + [path]
        self.windows = bool(emulator) and "wine" in emulator
        self.native = native

    def run(self, args, cwd, native=False):
        command = [self.native] if native else self.command
        # wine itself now and then fails to start a process ("failed to map
        # the shared user data"), or ends one with status 1 and nothing
        # printed, which vornix-font never does: under an emulator such a
        # run is tried again, twice at most, so that only a failure that
        # repeats counts.
        for _ in range(3):
            done = subprocess.run(command + args, cwd=cwd, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
            if native or command == [self.native] or len(command) == 1 or \
                    done.returncode == 0 or not (
                        b"failed to map the shared user data" in done.stderr or
                        (done.stdout == b"" and done.stderr == b"")):
                return done
        return done

    def text(self, data):
        """A text file's bytes as on POSIX."""
        if self.windows:
            if data.count(b"\n") != data.count(b"\r\n"):
                fail("a text file without CRLF line ends on Windows")
            return data.replace(b"\r\n", b"\n")
        return data


def read_outputs(directory, program, names=("bitmap.inc", "font.h")):
    result = {}
    for name in names:
        with open(os.path.join(directory, name), "rb") as f:
            result[name] = program.text(f.read())
    return result


def convert(program, work, name, args):
    """Runs vornix-font into a new directory; returns its outputs or None."""
    out = os.path.join(work, name)
    os.makedirs(out)
    done = program.run(args + [out], work)
    if done.returncode != 0 or done.stderr:
        fail("%s: status %d: %s" % (name, done.returncode, done.stderr.decode()))
        return None
    return out


# ---------------------------------------------------------------- reading

def parse_inc(text):
    blocks = re.findall(r"BYTE bitmap([0-9a-f]+)\[(\d+)\] =\n\{(.*?)\};", text, re.S)
    result = []
    for index, size, body in blocks:
        data = bytes(int(v, 16) for v in re.findall(r"0x([0-9a-f]{2})", body))
        if int(index, 16) != len(result) or len(data) != int(size):
            fail("bitmap.inc: block %s out of order or of the wrong size" % index)
        result.append(data)
    return result


def parse_header(text):
    glyphs = []
    for m in re.finditer(r"^  \{0x([0-9A-F]+), (\d+), (\d+), (\d+), (\d+), (-?\d+), "
                         r"(-?\d+), (-?\d+)\}, /\*", text, re.M):
        values = [int(m.group(1), 16)] + [int(v) for v in m.groups()[1:]]
        glyphs.append(dict(zip(["code", "bitmap", "offset", "width", "height", "x", "y",
                                "advance"], values)))
    metrics = {key: int(re.search(r"#define VORNIX_FONT_%s (\d+)" % key, text).group(1))
               for key in ("LINE_HEIGHT", "ASCENT", "DESCENT", "BITS")}
    return glyphs, metrics


def glyph_pixels(glyph, bitmaps, bits):
    """{(x, y) from the pen: value} of the non-zero pixels."""
    data = bitmaps[glyph["bitmap"]]
    row_bytes = (glyph["width"] * bits + 7) // 8
    pixels = {}
    for row in range(glyph["height"]):
        for column in range(glyph["width"]):
            bit = column * bits
            byte = data[glyph["offset"] + row * row_bytes + bit // 8]
            value = byte >> (8 - bits - bit % 8) & ((1 << bits) - 1)
            if value:
                pixels[(glyph["x"] + column, glyph["y"] + row)] = value
    return pixels


def layout_value(layout, coverage):
    bits, alpha = LAYOUTS[layout]
    return coverage >> (8 - bits) if alpha else (coverage * ((1 << bits) - 1) + 127) // 255


def read_font(directory):
    with open(os.path.join(directory, "bitmap.inc"), "rb") as f:
        bitmaps = parse_inc(f.read().replace(b"\r\n", b"\n").decode())
    with open(os.path.join(directory, "font.h"), "rb") as f:
        glyphs, metrics = parse_header(f.read().replace(b"\r\n", b"\n").decode())
    for g in glyphs:
        size = ((g["width"] * metrics["BITS"] + 7) // 8) * g["height"]
        if g["bitmap"] >= len(bitmaps) or g["offset"] + size > len(bitmaps[g["bitmap"]]):
            fail("U+%04X lies outside its bitmap" % g["code"])
            g["width"] = g["height"] = 0
    return bitmaps, glyphs, metrics


# ---------------------------------------------------------------- golden bytes

# (name, arguments, SHA-256 of bitmap.inc, of font.h)
GOLDEN = [
    ("dejavu8_mono", [DEJAVU, "--size", "8"],
     "f7cd572f635d685b122ac9ad86511822429774d6791ea5e837748db5e0be25d2",
     "b86421239767fdf991b8f23abe89b23d989edbbfb2b223db1372a568a64dc8a6"),
    ("dejavu16_gray4", [DEJAVU, "--size", "16", "--format", "gray4"],
     "0180a27f3757c8a0345ecd3daaaf4ac1b438eb6f434d40579afb910c20176a6d",
     "d350353bda172d8ad0c14d135d14c642aa41d9913913d1010498e069a08b1fd5"),
    ("dejavu24_alpha8_latin1", [DEJAVU, "--size", "24", "--format", "alpha8",
                                "--range", "0x20-0x7E,0xA0-0xFF"],
     "8827e7a6f3764434eef806180e0d1819240df040f965f1dfcb1233fb57848f51",
     "7bab0184ca353e5f4ba1c92843d0996bafa99d8915cf15644470e5eb26e3836a"),
    ("dejavu40_gray2_some", [DEJAVU, "--size=40", "--format=gray2",
                             "--range=0x41-0x5A,0x2022,0x20AC"],
     "6db5cc6e208e0ce81df5841b6a81534d701eebb5be60e01119ae92c00d309e6c",
     "98c4c8d2c9b785db3a2240a5e3d64be75e4b736f9429a27a38daf159ff6c9e9a"),
    ("tiny_bdf_gray8", ["TINY", "--format", "gray8", "--range", "32,33,65,103,176"],
     "2252630d34de81a60a9e7ee62e3d772a9c81a59eff8252529d00b9ac295268c1",
     "364f86363c368232772e98a038888a43b36bd42cc4b39099d3e7385d0c0b23b6"),
]


def golden_cases(program, work, source, update):
    tiny = os.path.join(source, "tests", "data", "fonts", "tiny.bdf")
    for name, args, inc_sum, header_sum in GOLDEN:
        args = [tiny if a == "TINY" else a for a in args]
        out = convert(program, work, name, args)
        if out is None:
            continue
        files = read_outputs(out, program)
        sums = [hashlib.sha256(files[n]).hexdigest() for n in ("bitmap.inc", "font.h")]
        if update:
            print('    ("%s", ..., "%s", "%s"),' % (name, sums[0], sums[1]))
        elif [inc_sum, header_sum] != sums:
            fail("%s: bytes differ from the golden ones: %s" % (name, sums))
        if program.native:
            native_dir = os.path.join(work, name + ".native")
            os.makedirs(native_dir)
            subprocess.run([program.native] + args + [native_dir], check=True)
            if read_outputs(native_dir, Program(program.native, None, None)) != files:
                fail("%s: differs from the native program's files" % name)


# ---------------------------------------------------------------- layouts

def layout_cases(program, work):
    """Each layout's pixels are gray8's through the layout's formula."""
    args = [DEJAVU, "--size", "13", "--range", "0x20-0x7E,0xE9"]
    reference = convert(program, work, "reference_gray8", args + ["--format", "gray8"])
    if reference is None:
        return
    bitmaps, glyphs, _ = read_font(reference)
    expected_by_code = {g["code"]: glyph_pixels(g, bitmaps, 8) for g in glyphs}
    for layout in LAYOUTS:
        out = convert(program, work, "layout_" + layout, args + ["--format", layout])
        if out is None:
            continue
        bitmaps, glyphs, metrics = read_font(out)
        if metrics["BITS"] != LAYOUTS[layout][0]:
            fail("%s: VORNIX_FONT_BITS %d" % (layout, metrics["BITS"]))
        for g in glyphs:
            got = glyph_pixels(g, bitmaps, LAYOUTS[layout][0])
            want = {p: layout_value(layout, c) for p, c in expected_by_code[g["code"]].items()}
            want = {p: v for p, v in want.items() if v}
            if got != want:
                fail("%s: U+%04X differs from gray8 through the formula" % (layout, g["code"]))
                break
            if got and (min(x for x, _ in got) != g["x"] or min(y for _, y in got) != g["y"]
                        or max(x for x, _ in got) != g["x"] + g["width"] - 1
                        or max(y for _, y in got) != g["y"] + g["height"] - 1):
                fail("%s: U+%04X is not cropped to its ink" % (layout, g["code"]))


def bdf_glyphs(path):
    """{code: (advance, {(x, y): 255})} from the BDF font's own rows."""
    glyphs = {}
    lines = open(path).read().splitlines()
    i = 0
    while i < len(lines):
        words = lines[i].split()
        if words and words[0] == "ENCODING":
            code = int(words[1])
        elif words and words[0] == "DWIDTH":
            advance = int(words[1])
        elif words and words[0] == "BBX":
            w, h, bx, by = map(int, words[1:])
        elif words and words[0] == "BITMAP":
            pixels = {}
            for row in range(h):
                value = int(lines[i + 1 + row], 16)
                digits = len(lines[i + 1 + row])
                for column in range(w):
                    if value >> (digits * 4 - 1 - column) & 1:
                        pixels[(bx + column, -(by + h) + row)] = 255
            glyphs[code] = (advance, pixels)
        i += 1
    return glyphs


def bdf_cases(program, work, source):
    tiny = os.path.join(source, "tests", "data", "fonts", "tiny.bdf")
    out = convert(program, work, "bdf_mono", [tiny, "--range", "32,33,65,103,176", "--size", "8"])
    if out is None:
        return
    bitmaps, glyphs, metrics = read_font(out)
    expected = bdf_glyphs(tiny)
    if (metrics["ASCENT"], metrics["DESCENT"], metrics["LINE_HEIGHT"]) != (6, 2, 8):
        fail("tiny.bdf: line metrics %s" % metrics)
    if [g["code"] for g in glyphs] != [32, 33, 65, 103, 176]:
        fail("tiny.bdf: glyphs %s" % [g["code"] for g in glyphs])
    for g in glyphs:
        advance, pixels = expected[g["code"]]
        got = {p: 255 for p in glyph_pixels(g, bitmaps, 1)}
        if g["advance"] != advance or got != pixels:
            fail("tiny.bdf: U+%04X differs from the font's rows" % g["code"])


# ---------------------------------------------------------------- FreeType

def freetype_cases(program, work):
    from PIL import Image, ImageDraw, ImageFont
    for size in (8, 12, 16, 24, 32):
        out = convert(program, work, "freetype_%d" % size,
                      [DEJAVU, "--size", str(size), "--format", "gray8"])
        if out is None:
            continue
        bitmaps, glyphs, metrics = read_font(out)
        font = ImageFont.truetype(DEJAVU, size, layout_engine=ImageFont.Layout.BASIC)
        ascent, descent = font.getmetrics()
        if (metrics["ASCENT"], metrics["DESCENT"], metrics["LINE_HEIGHT"]) != \
                (ascent, descent, font.font.height):
            fail("%d px: line metrics %s, FreeType's %s" %
                 (size, metrics, (ascent, descent, font.font.height)))
        difference = total = 0
        side = size * 3
        for g in glyphs:
            character = chr(g["code"])
            if abs(font.getlength(character) - g["advance"]) > 1:
                fail("%d px: U+%04X advances %d, FreeType %s" %
                     (size, g["code"], g["advance"], font.getlength(character)))
            theirs = Image.new("L", (side, side))
            ImageDraw.Draw(theirs).text((size, 2 * size), character, font=font, fill=255,
                                        anchor="ls")
            mine = Image.new("L", (side, side))
            for (x, y), value in glyph_pixels(g, bitmaps, 8).items():
                mine.putpixel((size + x, 2 * size + y), value)
            a = theirs.tobytes()
            b = mine.tobytes()
            difference += sum(abs(p - q) for p, q in zip(a, b))
            total += max(sum(a), sum(b))
            if sum(a) == 0 and sum(b) == 0:
                continue
            if size < 12:
                continue
            if sum(a) == 0 or sum(b) == 0 or not 0.7 <= sum(b) / sum(a) <= 1.4:
                fail("%d px: U+%04X has %d of ink, FreeType %d" % (size, g["code"], sum(b), sum(a)))
                continue
            for axis in (0, 1):
                def centre(data):
                    return sum((i // side if axis else i % side) * v
                               for i, v in enumerate(data)) / sum(data)
                if abs(centre(a) - centre(b)) > 1:
                    fail("%d px: U+%04X lies %.2f pixels off FreeType's" %
                         (size, g["code"], centre(b) - centre(a)))
        if size >= 12 and difference > COVERAGE_TOLERANCE * total:
            fail("%d px: coverage differs from FreeType's by %.3f" % (size, difference / total))


# ---------------------------------------------------------------- compiled

LOOKUP_PROGRAM = r"""
#include <stdio.h>
#define BYTE static const unsigned char
#include "bitmap.inc"
#include "font.h"
int main(void) {
  const char* text = TEXT;
  int pen = 0;
  for (const char* c = text; *c; ++c) {
    const VornixFontGlyph* g = vornix_font_find((uint32_t)(unsigned char)*c);
    const VornixFontGlyph* next = c[1] ? vornix_font_find((uint32_t)(unsigned char)c[1]) : 0;
    const unsigned char* rows = VORNIX_FONT_ROWS(g);
    printf("%c %u %d %d %d\n", *c, (unsigned)g->code_point, pen, rows[0],
           next ? vornix_font_kerning_of(g, next) : 0);
    pen += g->advance + (next ? vornix_font_kerning_of(g, next) : 0);
  }
  printf("%d %d %d\n", vornix_font_find(0x7F) == 0, vornix_font_find(0x1F) == 0,
         VORNIX_FONT_LINE_HEIGHT);
  return 0;
}
"""


def compilers():
    found = []
    for name, language, flags in [("gcc", "c", ["-std=c99"]), ("clang", "c", ["-std=c99"]),
                                  ("g++", "c++", ["-std=c++11"]), ("clang++", "c++", ["-std=c++11"]),
                                  ("tcc", "c", [])]:
        path = shutil.which(name)
        if path:
            strict = [] if name == "tcc" else ["-Wall", "-Wextra", "-pedantic", "-Werror"]
            found.append((name, [path, "-x", language] + flags + strict if name != "tcc"
                          else [path] + flags))
    return found


def expected_lookup(directory, text):
    bitmaps, glyphs, metrics = read_font(directory)
    by_code = {g["code"]: (i, g) for i, g in enumerate(glyphs)}
    with open(os.path.join(directory, "font.h")) as f:
        pairs = re.findall(r"^  \{(\d+), (\d+), (-?\d+)\},$", f.read(), re.M)
    kerning = {(int(l), int(r)): int(a) for l, r, a in pairs}
    lines = []
    pen = 0
    for n, c in enumerate(text):
        i, g = by_code[ord(c)]
        k = kerning.get((i, by_code[ord(text[n + 1])][0]), 0) if n + 1 < len(text) else 0
        first = bitmaps[g["bitmap"]][g["offset"]] if g["offset"] < len(bitmaps[g["bitmap"]]) else 0
        lines.append("%s %d %d %d %d" % (c, ord(c), pen, first if g["width"] else first, k))
        pen += g["advance"] + k
    lines.append("1 1 %d" % metrics["LINE_HEIGHT"])
    return "\n".join(lines) + "\n"


def compiled_cases(program, work):
    text = "AVATAR To Wave."
    out = convert(program, work, "compiled", [DEJAVU, "--size", "20", "--format", "gray4"])
    if out is None:
        return
    with open(os.path.join(out, "font.h")) as f:
        if "VORNIX_FONT_KERNING_COUNT 0\n" in f.read():
            fail("DejaVu Sans at 20 px: no kerning pairs from its kern table")
    expected = expected_lookup(out, text)
    source = os.path.join(out, "lookup.c")
    with open(source, "w") as f:
        f.write(LOOKUP_PROGRAM.replace("TEXT", '"%s"' % text))
    for name, command in compilers():
        binary = os.path.join(out, "lookup_" + name.replace("+", "x"))
        built = subprocess.run(command + [source, "-o", binary], cwd=out,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if built.returncode != 0:
            fail("font.h with %s: %s" % (name, built.stdout.decode()[:2000]))
            continue
        got = subprocess.run([binary], stdout=subprocess.PIPE).stdout.decode()
        if got != expected:
            fail("font.h with %s: the lookup gave\n%s, expected\n%s" % (name, got, expected))
    sdcc = shutil.which("sdcc")
    if sdcc:
        # sdcc has no printf of this kind to run here: compiling is the check.
        with open(os.path.join(out, "small.c"), "w") as f:
            f.write('#define BYTE const unsigned char\n#include "bitmap.inc"\n#include "font.h"\n'
                    "int main(void) { return vornix_font_find(65)->width; }\n")
        built = subprocess.run([sdcc, "--std-c99", "-c", "small.c"], cwd=out,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if built.returncode != 0:
            fail("font.h with sdcc: %s" % built.stdout.decode()[:2000])


# GFXfont and GFXglyph as Adafruit GFX's documentation declares them.
GFX_RENDERER = r"""
#include <stdint.h>
#include <stdio.h>
typedef struct {
  uint16_t bitmapOffset;
  uint8_t width;
  uint8_t height;
  uint8_t xAdvance;
  int8_t xOffset;
  int8_t yOffset;
} GFXglyph;
typedef struct {
  uint8_t *bitmap;
  GFXglyph *glyph;
  uint16_t first;
  uint16_t last;
  uint8_t yAdvance;
} GFXfont;
#include "NAME.h"
/* Draws as the library does: bit by bit, row after row, from the glyph's
   offset; prints each pixel set, relative to the pen. */
int main(void) {
  const GFXfont* font = &NAME;
  printf("%u %u %u\n", font->first, font->last, font->yAdvance);
  for (unsigned c = font->first; c <= font->last; ++c) {
    const GFXglyph* g = &font->glyph[c - font->first];
    const uint8_t* bits = font->bitmap + g->bitmapOffset;
    unsigned bit = 0;
    printf("%u %u\n", c, g->xAdvance);
    for (int y = 0; y < g->height; ++y) {
      for (int x = 0; x < g->width; ++x, ++bit) {
        if (bits[bit / 8] & (0x80 >> (bit % 8))) {
          printf(" %d,%d", g->xOffset + x, g->yOffset + y);
        }
      }
    }
    printf("\n");
  }
  return 0;
}
"""


def gfx_cases(program, work, source):
    tiny = os.path.join(source, "tests", "data", "fonts", "tiny.bdf")
    cases = [("gfx_dejavu", [DEJAVU, "--size", "18", "--format", "mono", "--gfx", "Sans18"], "Sans18"),
             ("gfx_tiny", [tiny, "--range", "32,33,65,103,176", "--gfx", "Tiny"], "Tiny")]
    compiler = shutil.which("gcc") or shutil.which("cc")
    for case, args, name in cases:
        out = convert(program, work, case, args)
        if out is None:
            continue
        bitmaps, glyphs, metrics = read_font(out)
        with open(os.path.join(out, name + ".h"), "rb") as f:
            program.text(f.read())
        expected = ["%d %d %d" % (glyphs[0]["code"], glyphs[-1]["code"], metrics["LINE_HEIGHT"])]
        by_code = {g["code"]: g for g in glyphs}
        for code in range(glyphs[0]["code"], glyphs[-1]["code"] + 1):
            g = by_code.get(code)
            pixels = sorted(glyph_pixels(g, bitmaps, 1), key=lambda p: (p[1], p[0])) if g else []
            expected.append("%d %d" % (code, g["advance"] if g else 0))
            expected.append("".join(" %d,%d" % p for p in pixels))
        renderer = os.path.join(out, "render.c")
        with open(renderer, "w") as f:
            f.write(GFX_RENDERER.replace("NAME", name))
        binary = os.path.join(out, "render")
        built = subprocess.run([compiler, "-std=c99", "-Wall", "-Wextra", "-Werror", renderer,
                                "-o", binary], cwd=out, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
        if built.returncode != 0:
            fail("%s: the GFX form does not compile: %s" % (case, built.stdout.decode()[:2000]))
            continue
        got = subprocess.run([binary], stdout=subprocess.PIPE).stdout.decode()
        if got != "\n".join(expected) + "\n":
            fail("%s: the GFX form draws other pixels than the mono bitmaps" % case)


# ---------------------------------------------------------------- refusals

def refusal_cases(program, work, source):
    tiny = os.path.join(source, "tests", "data", "fonts", "tiny.bdf")
    files = {
        "not_a_font.ttf": b"GIF89a and more bytes",
        "cff.otf": b"OTTO" + bytes(60),
        "collection.ttc": b"ttcf" + bytes(60),
        "cut_directory.ttf": font_files.make_font()[:40],
        "table_past_end.ttf": font_files.make_font(table_damage=(b"glyf", 4000)),
        "no_glyf.ttf": font_files.make_font(drop=(b"glyf",)),
        "glyph_cut_short.ttf": font_files.make_font(glyphs=[
            b"", font_files.default_glyphs()[1][:20], b"", b"", b""]),
        "self_composite.ttf": font_files.make_font(glyphs=[
            b"", font_files.composite_glyph([(1, 0, 0, None)]), b"", b"", b""]),
        "small.ttf": font_files.make_font(),
    }
    with open(tiny) as f:
        bdf = f.read()
    bdf_damage = {
        "bad_bbx.bdf": (bdf.replace("BBX 5 6 0 0", "BBX 5 x 0 0"), 44),
        "short_row.bdf": (bdf.replace("F8\n88\n88", "F\n88\n88"), 49),
        "no_endchar.bdf": (bdf.replace("78\n08\n70\nENDCHAR", "78\n08\n70\nSTARTCHAR x"), 67),
        "bad_hex.bdf": (bdf.replace("60\n90\n90", "60\nZ0\n90"), 75),
        "no_endfont.bdf": (bdf.replace("ENDFONT\n", ""), 86),
        "no_dwidth.bdf": (bdf.replace("DWIDTH 6 0\nBBX 5 6 0 0", "BBX 5 6 0 0"), 44),
        "encoding_outside.bdf": (bdf.replace("ENCODING 65", "ENCODING 1114112"), 41),
    }
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    bdf_damage_whole = {
        "no_box.bdf": bdf.replace("FONTBOUNDINGBOX 6 8 0 -2\n", ""),
        "two_a.bdf": bdf.replace("ENCODING 103", "ENCODING 65"),
    }
    for name, text in bdf_damage_whole.items():
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
    for name, (text, _) in bdf_damage.items():
        with open(os.path.join(work, name), "w") as f:
            f.write(text)
    lines = {name: line for name, (_, line) in bdf_damage.items()}
    usage_tail = "usage: vornix-font FONT"
    cases = [
        # (arguments, status, standard error's first line)
        (["not_a_font.ttf", "--size", "9"], 2,
         "vornix-font: not_a_font.ttf: is not a font: neither TrueType, OpenType nor BDF"),
        (["cff.otf", "--size", "9"], 2,
         "vornix-font: cff.otf: is an OpenType font with CFF outlines; only TrueType "
         "(glyf) outlines are taken"),
        (["collection.ttc", "--size", "9"], 2,
         "vornix-font: collection.ttc: is a font collection; only single fonts are taken"),
        (["cut_directory.ttf", "--size", "9"], 2,
         "vornix-font: cut_directory.ttf: is cut short in its table directory (8 tables)"),
        (["table_past_end.ttf", "--size", "9"], 2,
         "vornix-font: table_past_end.ttf: has a table 'glyf' that runs past the end of the file"),
        (["no_glyf.ttf", "--size", "9"], 2,
         "vornix-font: no_glyf.ttf: has no 'glyf' table: only TrueType (glyf) outlines are taken"),
        (["glyph_cut_short.ttf", "--size", "9", "--range", "0x41"], 2,
         "vornix-font: glyph_cut_short.ttf: has a glyph cut short (U+0041, glyph 1)"),
        (["self_composite.ttf", "--size", "9", "--range", "0x41"], 2,
         "vornix-font: self_composite.ttf: has glyphs nested too deep (U+0041, glyph 1)"),
        (["small.ttf", "--size", "9"], 2,
         "vornix-font: small.ttf: has no glyph for U+0021-U+0040 U+0044-U+007E "
         "(--missing skip leaves them out)"),
        (["small.ttf", "--range", "0x41"], 2,
         "vornix-font: small.ttf: is an outline font: --size gives its size in pixels"),
        ([DEJAVU, "--size", "1024", "--format", "gray8", "--range", "0x57"], 2,
         "vornix-font: %s: the glyph of U+0057 takes " % DEJAVU),
        ([DEJAVU, "--size", "219", "--range", "0x57", "--gfx", "Big"], 2,
         "vornix-font: %s: the GFX form cannot hold U+0057: its y offset -160 does not fit"
         % DEJAVU),
        ([DEJAVU, "--size", "170", "--range", "0x2031", "--gfx", "Big"], 2,
         "vornix-font: %s: the GFX form cannot hold U+2031: its width " % DEJAVU),
        ([DEJAVU, "--size", "220", "--range", "0x57", "--gfx", "Big"], 2,
         "vornix-font: %s: the GFX form cannot hold the line height 256 (0 to 255)" % DEJAVU),
        ([DEJAVU, "--size", "9", "--range", "0x41,0x10000", "--gfx", "Far"], 2,
         "vornix-font: %s: has no glyph for U+10000 (--missing skip leaves them out)" % DEJAVU),
        (["no_box.bdf"], 2, "vornix-font: no_box.bdf: has no FONTBOUNDINGBOX"),
        (["two_a.bdf", "--range", "65"], 2, "vornix-font: two_a.bdf: has two glyphs for U+0041"),
        (["tiny.bdf", "--size", "12"], 2,
         "vornix-font: tiny.bdf: is a bitmap font of 8 pixels: --size must be 8 or left out"),
        (["missing.ttf", "--size", "9"], 2, "vornix-font: missing.ttf: cannot be opened: "),
        (["small.ttf", "--size", "0"], 1,
         "vornix-font: the size is a whole number of pixels from 1 to 1024, not 0"),
        (["small.ttf", "--size", "9", "--range", "0x42-0x41"], 1,
         "vornix-font: a range is code points and A-B ranges separated by commas, each "
         "decimal, 0xHEX or U+HEX, not 0x42-0x41"),
        (["small.ttf", "--size", "9", "--range", "0x110000"], 1,
         "vornix-font: a range is code points and A-B ranges separated by commas, each "
         "decimal, 0xHEX or U+HEX, not 0x110000"),
        (["small.ttf", "--format", "rgb565"], 1, "vornix-font: unknown layout rgb565"),
        (["small.ttf", "--missing", "maybe"], 1, "vornix-font: --missing is error or skip, not maybe"),
        (["small.ttf", "--gfx", "9lives"], 1,
         "vornix-font: the GFX font's name is a C identifier, not 9lives"),
        (["small.ttf", "--gfx", "font"], 1,
         "vornix-font: the GFX font's name gives its file's, and font.h is taken: font"),
        (["small.ttf", "--gfx", "FONT"], 1,
         "vornix-font: the GFX font's name gives its file's, and font.h is taken: FONT"),
        (["small.ttf", "--compile", ""], 1,
         "vornix-font: a compiled font needs a prefix for its names and files"),
        (["small.ttf", "--compile", "2x_"], 1,
         "vornix-font: the prefix '2x_' cannot start a C identifier"),
        (["small.ttf", "--compile", "a__b"], 1,
         "vornix-font: the prefix 'a__b' makes names reserved to the compiler"),
        (["small.ttf", "--compile", "s_", "--source-suffix", ".H"], 1,
         "vornix-font: the source's suffix gives no file of its own beside the header and "
         "the .inc; give one such as .c or .cpp, not .H"),
        (["small.ttf", "--compile", "s_", "--source-suffix", ".inc"], 1,
         "vornix-font: the source's suffix gives no file of its own beside the header and "
         "the .inc; give one such as .c or .cpp, not .inc"),
        (["small.ttf", "--compile", "s_", "--source-suffix", "/x.c"], 1,
         "vornix-font: the source's suffix gives no file of its own beside the header and "
         "the .inc; give one such as .c or .cpp, not /x.c"),
        (["small.ttf", "--source-suffix", ".cpp"], 1,
         "vornix-font: --source-suffix goes with --compile"),
        (["small.ttf", "--compile", "s_", "--gfx", "S_Font"], 1,
         "vornix-font: the GFX font's name gives its file's, and s_font.h is taken: S_Font"),
        (["small.ttf", "--size"], 1, "vornix-font: a value must follow --size", False),
        (["small.ttf", "--bold"], 1, "vornix-font: unknown option --bold"),
        (["small.ttf"], 1, "vornix-font: a font and an output directory are needed", False),
        (["small.ttf", ""], 1, "vornix-font: the output directory is empty", False),
    ] + [([name], 2, "vornix-font: %s: line %d: " % (name, line)) for name, line in lines.items()]
    shutil.copy(tiny, os.path.join(work, "tiny.bdf"))
    for case in cases:
        args, status, first_line = case[:3]
        with_output = len(case) == 3
        out = os.path.join(work, "refused")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        # An older output that must stay as it was.
        with open(os.path.join(out, "bitmap.inc"), "wb") as f:
            f.write(b"older\n")
        done = program.run(args + ([out] if with_output else []), work)
        stderr = program.text(done.stderr).decode()
        label = " ".join(args)
        if done.returncode != status:
            fail("%s: status %d, expected %d (%s)" % (label, done.returncode, status, stderr))
        if not stderr.startswith(first_line):
            fail("%s: standard error %r, expected %r" % (label, stderr, first_line))
        if status == 2 and stderr.count("\n") != 1:
            fail("%s: more than one line: %r" % (label, stderr))
        if status == 1 and usage_tail not in stderr:
            fail("%s: no usage text" % label)
        if done.stdout:
            fail("%s: standard output %r" % (label, done.stdout))
        if sorted(os.listdir(out)) != ["bitmap.inc"] or \
                open(os.path.join(out, "bitmap.inc"), "rb").read() != b"older\n":
            fail("%s: wrote something: %s" % (label, os.listdir(out)))
    # A long list of missing code points is cut short within the one line.
    done = program.run(["tiny.bdf", "--range", ",".join(str(c) for c in range(1, 302, 2)),
                        os.path.join(work, "refused")], work)
    line = program.text(done.stderr).decode()
    if not (line.startswith("vornix-font: tiny.bdf: has no glyph for U+0001 U+0003 U+0005 ")
            and line.endswith(" and more (--missing skip leaves them out)\n")
            and line.count("\n") == 1 and len(line) < 600):
        fail("a long list of missing code points: %r" % line)
    # --missing skip leaves them out.
    out = convert(program, work, "skip", ["small.ttf", "--size", "9", "--missing", "skip"])
    if out is not None:
        _, glyphs, _ = read_font(out)
        if [g["code"] for g in glyphs] != [0x20, 0x41, 0x42, 0x43]:
            fail("--missing skip: glyphs %s" % [g["code"] for g in glyphs])
    # One output cannot be replaced (a directory holds its name): none is.
    out = os.path.join(work, "one_blocked")
    os.makedirs(os.path.join(out, "font.h"))
    with open(os.path.join(out, "bitmap.inc"), "wb") as f:
        f.write(b"older\n")
    done = program.run(["small.ttf", "--size", "9", "--range", "0x41", out], work)
    if done.returncode != 3 or "font.h: cannot be written" not in \
            program.text(done.stderr).decode():
        fail("font.h blocked: status %d: %s" % (done.returncode, done.stderr))
    if open(os.path.join(out, "bitmap.inc"), "rb").read() != b"older\n" or \
            sorted(os.listdir(out)) != ["bitmap.inc", "font.h"]:
        fail("font.h blocked: bitmap.inc was replaced, or a file was left: %s" %
             os.listdir(out))
    # The output directory cannot be written: status 3, naming the file.
    done = program.run(["small.ttf", "--size", "9", "--range", "0x41", "no/such/dir"], work)
    if done.returncode != 3 or "no/such/dir/bitmap.inc: cannot be written: No such file " \
            "or directory" not in program.text(done.stderr).decode():
        fail("an unwritable output: status %d: %s" % (done.returncode, done.stderr))


# ---------------------------------------------------------------- manual

def manual_examples(program, work, source):
    with open(os.path.join(source, "doc", "vornix-font.1")) as f:
        page = f.read()
    section = page.split(".SH EXAMPLES", 1)[1].split("\n.SH ", 1)[0]
    blocks = re.findall(r"^\.nf\n(.*?)^\.fi$", section, re.M | re.S)
    if not blocks:
        fail("vornix-font(1) shows no examples")
    directory = os.path.join(work, "manual")
    os.makedirs(directory)
    for block in blocks:
        for line in block.replace("\\-", "-").splitlines():
            words = line.split()
            if words[0] == "mkdir":
                for name in words[2:]:
                    os.makedirs(os.path.join(directory, name), exist_ok=True)
                continue
            if words[0] != "vornix-font":
                fail("vornix-font(1): an example that is not vornix-font: %s" % line)
                continue
            done = program.run(words[1:], directory)
            if done.returncode != 0:
                fail("vornix-font(1): %s: status %d: %s" % (line, done.returncode, done.stderr))
    for name in ("sans16/bitmap.inc", "sans16/font.h", "latin/font.h", "latin/Sans12.h",
                 "fonts/small_font.c", "fonts/big_font.h", "fonts/big_font.inc"):
        if not os.path.isfile(os.path.join(directory, name)):
            fail("vornix-font(1)'s examples made no %s" % name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("source")
    parser.add_argument("--emulator")
    parser.add_argument("--native")
    parser.add_argument("--update", action="store_true",
                        help="print the golden sums instead of checking them")
    args = parser.parse_args()
    args.source = os.path.abspath(args.source)
    program = Program(os.path.abspath(args.program), args.emulator,
                      args.native and os.path.abspath(args.native))
    if not os.path.isfile(DEJAVU):
        print("needs %s (Debian: fonts-dejavu-core)" % DEJAVU)
        return 1
    with tempfile.TemporaryDirectory() as work:
        golden_cases(program, work, args.source, args.update)
        layout_cases(program, work)
        bdf_cases(program, work, args.source)
        refusal_cases(program, work, args.source)
        manual_examples(program, work, args.source)
        freetype_cases(program, work)
        compiled_cases(program, work)
        gfx_cases(program, work, args.source)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("all font checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
