#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Bitmap files for the tests: a 16-byte header whose first two big-endian
16-bit fields are the width and the height, then the data.

As a program, writes one such file:
    bitmap_file.py <path> <width> <height> <data size> [seed]
"""
import random
import sys

HEADER_SIZE = 16
DATA_LIMIT = 32768


def data(size, seed=0):
    """`size` bytes of data that `seed` decides, every byte value likely."""
    return random.Random(seed).randbytes(size)


def bitmap_file(width, height, body=b"", rest_of_header=b"\0"):
    """The bytes of a file of `width` and `height` followed by `body`; the
    twelve header bytes after them are `rest_of_header` repeated."""
    return (width.to_bytes(2, "big") + height.to_bytes(2, "big") +
            rest_of_header * (HEADER_SIZE - 4) + body)


def main(argv):
    if len(argv) not in (5, 6):
        sys.exit(__doc__.split("\n\n")[1])
    path, width, height, size = argv[1], int(argv[2]), int(argv[3]), int(argv[4])
    seed = int(argv[5]) if len(argv) == 6 else 0
    with open(path, "wb") as out:
        out.write(bitmap_file(width, height, data(size, seed)))


if __name__ == "__main__":
    main(sys.argv)
