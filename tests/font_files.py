#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Small TrueType fonts made byte by byte, for the font tests and the fuzz
seeds, with switches for the damage the reader must refuse.

    font_files.py <directory>    writes the fuzz seeds there

The font has 1000 units an em and five glyphs: 0 (.notdef, empty), 1 a
square ('A'), 2 a triangle with a curved side ('B'), 3 a composite of 1 and
2, shifted and scaled ('C'), 4 empty (' '); a kern table pairs 1 and 2.
"""
import os
import struct
import sys

UNITS_PER_EM = 1000


def simple_glyph(contours):
    """contours: lists of (x, y, on_curve); coordinates as absolute values."""
    points = [p for contour in contours for p in contour]
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    data = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for contour in contours:
        end += len(contour)
        data += struct.pack(">H", end)
    data += struct.pack(">H", 0)  # no instructions
    data += bytes(1 if p[2] else 0 for p in points)  # flags: words for x and y
    x = y = 0
    for p in points:
        data += struct.pack(">h", p[0] - x)
        x = p[0]
    for p in points:
        data += struct.pack(">h", p[1] - y)
        y = p[1]
    return data


def composite_glyph(parts, flags_extra=0):
    """parts: (glyph, dx, dy, scale or None)."""
    data = struct.pack(">hhhhh", -1, 0, 0, 0, 0)
    for i, (glyph, dx, dy, scale) in enumerate(parts):
        flags = 0x0001 | 0x0002 | flags_extra  # word arguments, x and y values
        if scale is not None:
            flags |= 0x0008
        if i + 1 < len(parts):
            flags |= 0x0020
        data += struct.pack(">HHhh", flags, glyph, dx, dy)
        if scale is not None:
            data += struct.pack(">h", int(scale * 16384))
    return data


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def cmap_format4(mapping):
    """mapping: code -> glyph, codes below 0xFFFF; one segment a code."""
    codes = sorted(mapping)
    segments = [(c, c, (mapping[c] - c) & 0xFFFF) for c in codes] + [(0xFFFF, 0xFFFF, 1)]
    n = len(segments)
    body = struct.pack(">HHHH", 2 * n, 0, 0, 0)
    body += b"".join(struct.pack(">H", s[1]) for s in segments) + b"\0\0"
    body += b"".join(struct.pack(">H", s[0]) for s in segments)
    body += b"".join(struct.pack(">H", s[2]) for s in segments)
    body += b"\0\0" * n
    subtable = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + subtable


def make_font(glyphs=None, mapping=None, kern=True, loca_short=False,
              drop=(), table_damage=None, magic=b"\0\1\0\0", kern_pairs=None):
    if glyphs is None:
        glyphs = default_glyphs()
    if mapping is None:
        mapping = {0x41: 1, 0x42: 2, 0x43: 3, 0x20: 4}
    glyf = b""
    offsets = []
    for g in glyphs:
        offsets.append(len(glyf))
        glyf += pad4(g)
    offsets.append(len(glyf))
    if loca_short:
        loca = b"".join(struct.pack(">H", o // 2) for o in offsets)
    else:
        loca = b"".join(struct.pack(">I", o) for o in offsets)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0,
                       UNITS_PER_EM, 0, 0, 0, -200, 1000, 800, 0, 8, 2,
                       0 if loca_short else 1, 0)
    count = len(glyphs)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 90, 1000, 0, 0,
                       1000, 1, 0, 0, 0, 0, 0, 0, 0, count)
    maxp = struct.pack(">IH", 0x00005000, count)
    hmtx = b"".join(struct.pack(">Hh", 600 + 50 * i, 0) for i in range(count))
    tables = {b"cmap": cmap_format4(mapping), b"glyf": glyf, b"head": head,
              b"hhea": hhea, b"hmtx": hmtx, b"loca": loca, b"maxp": maxp}
    if kern:
        pairs = kern_pairs if kern_pairs is not None else [(1, 2, -100), (2, 1, -40)]
        subtable = struct.pack(">HHHHHHH", 0, 14 + 6 * len(pairs), 0x0001, len(pairs), 0, 0, 0)
        subtable += b"".join(struct.pack(">HHh", *p) for p in pairs)
        tables[b"kern"] = struct.pack(">HH", 0, 1) + subtable
    for tag in drop:
        del tables[tag]
    tags = sorted(tables)
    offset = 12 + 16 * len(tags)
    directory = magic + struct.pack(">HHHH", len(tags), 0, 0, 0)
    data = b""
    for tag in tags:
        length = len(tables[tag])
        if table_damage and table_damage[0] == tag:
            length += table_damage[1]
        directory += tag + struct.pack(">III", 0, offset + len(data), length)
        data += pad4(tables[tag])
    return directory + data


def default_glyphs():
    square = simple_glyph([[(100, 0, True), (100, 700, True), (500, 700, True),
                            (500, 0, True)]])
    triangle = simple_glyph([[(50, 0, True), (300, 800, False), (550, 0, True)]])
    return [b"", square, triangle, composite_glyph([(1, 0, 0, None), (2, 400, 100, 0.5)]), b""]


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    seeds = {
        "ttf_small": make_font(),
        "ttf_short_offsets": make_font(loca_short=True, kern=False),
    }
    for name, data in seeds.items():
        # The fuzz target takes a byte of options first.
        with open(os.path.join(directory, name), "wb") as out:
            out.write(b"\x21" + data)


if __name__ == "__main__":
    main()
