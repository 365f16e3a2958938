// SPDX-License-Identifier: MIT
// Fuzz target: arbitrary bytes go through the whole image conversion. The
// first four bytes pick the options: the layout, the threshold, flags
// (invert; a dark background; and whether the PNG chunk checksums are put
// right first, so that the decoder behind the checksum check is reached
// too; the transforms: a turn, a mirroring, the EXIF orientation, a resize
// with the threshold's low bits as its fit), and the palette format,
// dither mode, quantizer, a palette given, and strips or a GIF's frames
// (with the layout byte's top bit). The rest is the image
// file. Every bitmap made must fill exactly the bytes its layout gives for
// its width and height.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap.h"
#include "image.h"

namespace {

std::uint32_t crc32(const unsigned char* bytes, std::size_t size) {
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    c ^= bytes[i];
    for (int k = 0; k < 8; ++k)
      c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xffffffffu;
}

// Rewrites the checksum of every whole chunk of a PNG in place.
void fix_png_checksums(std::vector<unsigned char>& file) {
  if (file.size() < 8 || std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) != 0)
    return;
  std::size_t at = 8;
  while (file.size() - at >= 12) {
    std::size_t length = std::size_t{file[at]} << 24 |
                         std::size_t{file[at + 1]} << 16 |
                         std::size_t{file[at + 2]} << 8 | file[at + 3];
    if (file.size() - at - 12 < length) return;
    std::uint32_t crc = crc32(file.data() + at + 4, 4 + length);
    unsigned char* stored = file.data() + at + 8 + length;
    stored[0] = static_cast<unsigned char>(crc >> 24);
    stored[1] = static_cast<unsigned char>(crc >> 16);
    stored[2] = static_cast<unsigned char>(crc >> 8);
    stored[3] = static_cast<unsigned char>(crc);
    at += 12 + length;
  }
}

// Every row of the layout table, every dither mode, every palette format.
constexpr int kLayoutCount = static_cast<int>(LayoutId::kIndex8) + 1;
constexpr Dither kDithers[] = {Dither::kNone, Dither::kFloydSteinberg,
                               Dither::kAtkinson, Dither::kBayer4,
                               Dither::kBayer8};
constexpr PaletteFormat kPaletteFormats[] = {
    PaletteFormat::kBgra8888, PaletteFormat::kRgb565, PaletteFormat::kRgb888};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  if (size < 4) return 0;
  static ImageOptions options;
  options = ImageOptions{};
  options.layout.id = static_cast<LayoutId>(bytes[0] % kLayoutCount);
  options.layout.palette = kPaletteFormats[bytes[3] % 3];
  options.dither = kDithers[(bytes[3] >> 2) % 5];
  std::string problem;
  if (!check_image_options(options, problem)) options.dither = Dither::kNone;
  // A quantizer, or a palette of two entries given, which every index
  // layout holds.
  if ((bytes[3] & 0x20) != 0) options.median_cut = true;
  if ((bytes[3] & 0x40) != 0 && !options.median_cut) {
    options.palette_entries = 2;
    options.palette[0] = 0xff000000u;
    options.palette[1] = 0x80ff8040u;
  }
  if (!check_image_options(options, problem)) {
    options.median_cut = false;
    options.palette_entries = 0;
  }
  options.threshold = bytes[1];
  options.invert = (bytes[2] & 1) != 0;
  if ((bytes[2] & 2) != 0) {
    options.background[0] = options.background[1] = options.background[2] = 0;
  }
  std::vector<unsigned char> file(bytes + 4, bytes + size);
  // A GIF's screen is the one size a few bytes can make large: every other
  // format needs data for its pixels. The work on a large image is that of
  // its pixels, which the image tests measure; the fuzzer keeps to screens
  // of a million pixels (64 Ki for frames, each composited on the whole
  // screen), so that a timeout here is work out of proportion to the image.
  if (file.size() >= 10 && std::memcmp(file.data(), "GIF", 3) == 0) {
    const std::uint64_t screen =
        static_cast<std::uint64_t>(file[6] | file[7] << 8) *
        static_cast<std::uint64_t>(file[8] | file[9] << 8);
    if (screen > ((bytes[3] & 0x80) != 0 && (bytes[0] & 0x80) != 0
                      ? std::uint64_t{1} << 16
                      : std::uint64_t{1} << 20)) {
      return 0;
    }
  }
  if ((bytes[2] & 0x80) != 0) fix_png_checksums(file);

  constexpr int kTurns[] = {0, 90, 180, 270};
  constexpr Flip kFlips[] = {Flip::kNone, Flip::kHorizontal, Flip::kVertical,
                             Flip::kBoth};
  constexpr Fit kFits[] = {Fit::kStretch, Fit::kContain, Fit::kCover,
                           Fit::kStretch};
  options.transform.rotate = kTurns[bytes[2] >> 2 & 3];
  options.transform.flip = kFlips[bytes[2] >> 4 & 3];
  options.transform.orient = (bytes[2] & 0x40) != 0;
  if ((bytes[1] & 0x80) != 0) {
    options.transform.resize_width = 1 + (bytes[1] >> 2 & 0x1f);
    options.transform.resize_height = 1 + (bytes[1] & 0x1f);
    options.transform.fit = kFits[bytes[1] & 3];
  }
  if ((bytes[3] & 0x80) != 0) {
    options.parts.kind =
        (bytes[0] & 0x80) != 0 ? PartKind::kFrames : PartKind::kStrips;
  }

  static Bitmap bitmap;
  char message[512];
  // The empty file still needs a valid pointer.
  static const unsigned char kNoBytes[1] = {};
  PreparedImage image;
  bool converted =
      prepare_image(file.empty() ? kNoBytes : file.data(), file.size(), options,
                    image, message, sizeof message);
  for (int i = 0; converted && i < image.plan.count; ++i) {
    converted =
        lay_out_part(image, i, options, bitmap, message, sizeof message);
    const PartRect rect = part_rect(image.plan, i);
    std::uint64_t expected =
        layout_size(options.layout, bitmap.width, bitmap.height);
    if (converted &&
        (bitmap.width != rect.width || bitmap.height != rect.height ||
         bitmap.width == 0 || bitmap.height == 0 || bitmap.size != expected ||
         expected > static_cast<std::uint64_t>(kDataLimit))) {
      std::fprintf(stderr, "%u x %u in %s: %u bytes, expected %llu\n",
                   bitmap.width, bitmap.height, layout_name(options.layout),
                   bitmap.size, static_cast<unsigned long long>(expected));
      std::abort();
    }
  }
  if (image.pixels.rgba != nullptr) std::free(image.pixels.rgba);
  if (!converted &&
      (message[0] == '\0' || std::strlen(message) >= sizeof message - 1)) {
    std::fprintf(stderr, "refused without a message\n");
    std::abort();
  }
  return 0;
}
