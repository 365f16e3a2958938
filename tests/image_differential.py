#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""vornix-image against PIL over a fuzz corpus.

    image_differential.py <vornix-image> DIRECTORY...

Each input of the image fuzz target is three bytes of options and then an
image file; the image is converted into rgba8888 and decoded by PIL. Every
difference must be one of the rules doc/reliability.md gives, else it is a
failure:
  - PIL decodes what vornix-image refuses only where the refusal is one of
    the limits and checks PIL does not have (made-up pixels, work past the
    image, forms not supported, sizes a bitmap cannot hold, LZW codes that
    break the table, a BMP header that contradicts itself, a netpbm sample
    above its maxval or missing);
  - PIL takes a few layouts of BMP bit fields, vornix-image every valid one;
  - of a netpbm file only the first image is read: what follows its last
    sample is not, where PIL refuses tokens it does not take;
  - a netpbm maxval other than 255 and 65535 is scaled to 255 and rounded,
    where PIL's scaling may differ by 1;
  - a transparent GIF pixel is 0, 0, 0, 0, and so is every pixel outside
    the first image of a GIF screen larger than that image;
  - the 5-bit channels of a 16-bit BMP are widened by repeating their bits,
    where PIL rounds v * 255 / 31 down: they may differ by 1;
  - a JPEG's samples may differ by a few levels (the inverse DCT and chroma
    upsampling are the decoder's own, within what the JPEG standard allows).
"""
import io
import os
import subprocess
import sys
import tempfile
import warnings

from PIL import Image

# Refusals of files that PIL decodes all the same, by what their messages say.
STRICTER = ("past its palette", "palette index past", "colour index", "past its last pixel",
            "bytes of compressed data", "deflate blocks", "scans for its", "not supported",
            "width and height are at most", "bytes a bitmap holds", "has no pixels",
            "damaged JPEG file", "damaged PNG file: bad checksum", "LZW code",
            "does not start with a clear code", "palette colours for its bits",
            "pixels inside its header", "above maxval", "truncated PNM file",
            "truncated JPEG file", "it ends inside its first image",
            "a graphic control extension of", "planes:", "tRNS before PLTE")
JPEG_TOLERANCE = 8


def gif_frame(data):
    """x, y, width and height of a GIF's first image."""
    at = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    while data[at] == 0x21:
        at += 2
        while data[at]:
            at += 1 + data[at]
        at += 1
    return [data[at + 1 + i] | data[at + 2 + i] << 8 for i in (0, 2, 4, 6)]


def pil_rgba(data):
    """The pixels as PIL decodes them, or None where it refuses."""
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            image = Image.open(io.BytesIO(data))
            image.load()
    except Exception:  # PIL refuses in many ways, all alike here
        return None
    if image.mode in ("I", "I;16", "I;16B"):
        return image.format, image.size, [(v >> 8,) * 3 + (255,) for v in image.getdata()]
    return image.format, image.size, list(image.convert("RGBA").getdata())


def main():
    program = sys.argv[1]
    inputs = sorted(os.path.join(d, name) for d in sys.argv[2:] for name in os.listdir(d))
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        image_path = os.path.join(work, "image")
        out_path = os.path.join(work, "out.bin")
        for path in inputs:
            with open(path, "rb") as corpus_file:
                data = corpus_file.read()[3:]
            with open(image_path, "wb") as image:
                image.write(data)
            run = subprocess.run([program, "--format", "rgba8888", image_path, out_path],
                                 stderr=subprocess.PIPE, text=True)
            ours = None
            if run.returncode == 0:
                with open(out_path, "rb") as out:
                    bitmap = out.read()
                width, height = bitmap[0] << 8 | bitmap[1], bitmap[2] << 8 | bitmap[3]
                ours = (width, height), [tuple(bitmap[16 + i:20 + i])
                                         for i in range(0, 4 * width * height, 4)]
            theirs = pil_rgba(data)
            problem = None
            if ours is None and theirs is not None:
                if not any(text in run.stderr for text in STRICTER):
                    problem = "refused, PIL decodes it: " + run.stderr.strip()
            elif ours is not None and theirs is None:
                # The one known gap: JPEGs that PIL refuses for markers its
                # own parser does not take ("cannot identify image file"),
                # or, rarely, as a broken data stream, and stb_image
                # decodes; and what follows a netpbm file's first image is
                # not read.
                bit_fields = data[:2] == b"BM" and data[30:34] == b"\3\0\0\0"
                if data[:3] != b"\xff\xd8\xff" and data[:1] != b"P" and not bit_fields:
                    problem = "converted, PIL refuses it"
            elif ours is not None:
                kind, size, pixels = theirs
                if size != ours[0]:
                    problem = "%s x %s, PIL %s x %s" % (*ours[0], *size)
                else:
                    frame = gif_frame(data) if kind == "GIF" else None
                    for i, (a, b) in enumerate(zip(ours[1], pixels)):
                        x, y = i % size[0], i // size[0]
                        if kind == "GIF" and (b[3] == 0 or not (
                                frame[0] <= x < frame[0] + frame[2] and
                                frame[1] <= y < frame[1] + frame[3])):
                            b = (0, 0, 0, 0)
                        tolerance = (JPEG_TOLERANCE if kind == "JPEG" else
                                     1 if kind == "BMP" and data[28] == 16 else
                                     1 if kind == "PPM" else 0)
                        if any(abs(x - y) > tolerance for x, y in zip(a, b)):
                            problem = "pixel %d is %r, PIL %r" % (i, a, b)
                            break
            if problem:
                failures += 1
                print("FAIL: %s: %s" % (os.path.basename(path), problem))
    print("%d inputs, %d differences outside the rules" % (len(inputs), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
