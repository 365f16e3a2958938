// SPDX-License-Identifier: MIT
// The structure checks run before the decoding library sees a file, and
// what they learn of it that the library leaves out or gets wrong.
#ifndef VORNIX_IMAGE_CHECK_H_
#define VORNIX_IMAGE_CHECK_H_

#include <cstddef>
#include <cstdint>

#include "image.h"

struct ImageFacts {
  // The sides as the file gives them (a top-down BMP's height made
  // positive); 0 where the format is left to the library.
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // GIF: where its first image lies on the screen; outside it the image
  // is transparent.
  std::uint64_t frame_x = 0;
  std::uint64_t frame_y = 0;
  std::uint64_t frame_width = 0;
  std::uint64_t frame_height = 0;
  bool gif = false;
  // BMP: a 32-bit file without bit fields, whose fourth byte is no alpha.
  bool opaque = false;
  // BMP without a palette whose pixels do not follow its header at once
  // (the library takes no gap there): where the header ends, and where the
  // pixels start; 0 for none.
  std::size_t bmp_header_end = 0;
  std::size_t bmp_pixels = 0;
  // PNG with a palette of fewer entries than its bit depth can index: the
  // PLTE chunk's offset in the file and its entries.
  std::size_t palette_chunk = 0;
  unsigned palette_entries = 0;
  unsigned palette_slots = 0;
};

// Checks the structure around what the decoding library reads, which takes
// truncated and damaged files without a word: the chunks and checksums of
// a PNG, the blocks and LZW data of a GIF's first image, the header,
// palette and pixel array of a BMP, the markers of a JPEG; and the work
// each asks of the decoder against the limits of image_limits.h. The
// sides are checked here too (check_image_size(), with the options'
// transforms and parts). False with a message for a file refused; `facts`
// filled otherwise.
bool check_image_structure(const unsigned char* bytes, std::size_t size,
                           const ImageOptions& options, ImageFacts& facts,
                           char* message, std::size_t message_size);

// The checks of check_image_structure() for a GIF, its sides aside: its
// blocks up to its first image and that image's LZW data. For each frame
// of an animation, made a GIF of its own.
bool check_gif_image(const unsigned char* bytes, std::size_t size,
                     char* message, std::size_t message_size);

// The bits of the shortest deflate block with Huffman codes: its header
// and the fixed code of its end.
inline constexpr std::uint64_t kShortestCodedBlock = 10;

// What a walk through a zlib stream found: its blocks, those with Huffman
// codes among them, and the bytes they give.
struct ZlibWalk {
  std::uint64_t blocks = 0;
  std::uint64_t coded_blocks = 0;
  std::uint64_t output = 0;
};

// Walks the zlib stream in `bytes` up to its last block, where its data
// ends or breaks (left to the decoder to report), past `block_limit`
// blocks with Huffman codes, or where the rest of the data is too short to
// hold that many, whichever comes first.
void walk_zlib(const unsigned char* bytes, std::size_t size,
               std::uint64_t block_limit, ZlibWalk& walk);

// A JPEG frame as its header gives it: the sides, and each component's
// identifier and sampling factors.
struct JpegFrame {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  unsigned components = 0;
  unsigned char id[4] = {};
  unsigned char h[4] = {};
  unsigned char v[4] = {};
};

// The Huffman tables defined so far, each its 16 counts and then its
// symbols, in the file; null for one not defined.
struct JpegTables {
  const unsigned char* dc[16] = {};
  const unsigned char* ac[16] = {};
};

// What the scans of a progressive JPEG have decoded so far: for each
// block of each component, in the order a scan of it alone goes, a bit for
// each coefficient (in zigzag order) that is not zero.
struct JpegProgress {
  std::uint64_t* nonzero[4] = {};
};

// Allocates `progress` for `frame`, all coefficients zero: false for want
// of memory. end_jpeg_progress frees it.
bool start_jpeg_progress(JpegProgress& progress, const JpegFrame& frame);
void end_jpeg_progress(JpegProgress& progress);

// Walks the entropy-coded data of a scan, from byte `at` to the marker at
// `end`, whose header (after its length) is `scan` and which starts at
// byte `scan_at`; a progressive scan with `progress`, which it updates,
// a sequential one with null: false with a message where the data breaks
// its codes, lacks a restart marker or ends before the scan's last block.
bool check_jpeg_scan(const unsigned char* bytes, std::size_t at,
                     std::size_t end, const JpegFrame& frame,
                     const unsigned char* scan, const JpegTables& tables,
                     unsigned restart_interval, std::size_t scan_at,
                     JpegProgress* progress, char* message,
                     std::size_t message_size);

#endif  // VORNIX_IMAGE_CHECK_H_
