// SPDX-License-Identifier: MIT
// The frames of an animated GIF, composited as GIF89a says. The decoding
// library composites frames too, but restores a frame of disposal 2
// ("restore to background") to what was there before it, as if it were
// disposal 3; so each frame is decoded here alone, from a one-frame GIF
// made of its blocks, and the canvas is kept by this unit.
#include "image_gif_frames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <stb_image.h>

#include "image_check.h"
#include "image_stb.h"

namespace {

unsigned little16(const unsigned char* p) {
  return static_cast<unsigned>(p[0] | p[1] << 8);
}

struct Walk {
  const unsigned char* bytes;
  std::size_t size;
  std::size_t at;
};

// Data sub-blocks: a length byte, that many bytes, until a length of 0.
bool skip_sub_blocks(Walk& w) {
  for (;;) {
    if (w.at >= w.size) return false;
    const std::size_t length = w.bytes[w.at++];
    if (length == 0) return true;
    if (w.size - w.at < length) return false;
    w.at += length;
  }
}

}  // namespace

bool find_gif_frames(const unsigned char* bytes, std::size_t size,
                     std::vector<GifFrame>& frames, char* message,
                     std::size_t message_size) {
  frames.clear();
  Walk w{bytes, size, 13};
  if (size < 13) {
    std::snprintf(message, message_size,
                  "truncated GIF file: its header is cut short");
    return false;
  }
  const unsigned width = little16(bytes + 6);
  const unsigned height = little16(bytes + 8);
  if ((bytes[10] & 0x80) != 0) w.at += 3u << ((bytes[10] & 7) + 1);
  GifFrame next{};
  for (;;) {
    if (w.at >= size) {
      // A file cut off after a whole frame, without its trailer, is common
      // and loses nothing; one cut inside a frame does.
      if (!frames.empty()) return true;
      break;
    }
    const unsigned char introducer = bytes[w.at++];
    if (introducer == 0x3b) {
      if (!frames.empty()) return true;
      std::snprintf(message, message_size,
                    "damaged GIF file: it holds no image");
      return false;
    }
    if (introducer == 0x21) {
      if (w.at >= size) break;
      const unsigned char label = bytes[w.at++];
      const std::size_t start = w.at;
      if (!skip_sub_blocks(w)) break;
      // A graphic control extension: one sub-block of 4 bytes.
      if (label == 0xf9 && w.at - start >= 6 && bytes[start] == 4) {
        next.control_at = start - 2;
        next.control_size = w.at - next.control_at;
        const unsigned char flags = bytes[start + 1];
        next.disposal = flags >> 2 & 7;
        next.transparent = (flags & 1) != 0;
        next.delay = static_cast<int>(little16(bytes + start + 2));
      }
      continue;
    }
    if (introducer != 0x2c) {
      std::snprintf(message, message_size,
                    "damaged GIF file: unknown block 0x%02x at byte %zu",
                    introducer, w.at - 1);
      return false;
    }
    const std::size_t descriptor = w.at - 1;
    if (size - w.at < 9) break;
    next.x = static_cast<int>(little16(bytes + w.at));
    next.y = static_cast<int>(little16(bytes + w.at + 2));
    next.width = static_cast<int>(little16(bytes + w.at + 4));
    next.height = static_cast<int>(little16(bytes + w.at + 6));
    const unsigned char flags = bytes[w.at + 8];
    w.at += 9;
    if ((flags & 0x80) != 0) w.at += 3u << ((flags & 7) + 1);
    if (w.at >= size) break;
    ++w.at;  // the LZW minimum code size
    if (!skip_sub_blocks(w)) break;
    const int number = static_cast<int>(frames.size());
    if (next.width == 0 || next.height == 0 ||
        static_cast<unsigned>(next.x + next.width) > width ||
        static_cast<unsigned>(next.y + next.height) > height) {
      std::snprintf(message, message_size,
                    "damaged GIF file: frame %d, %d x %d at %d,%d, does not "
                    "lie within its %u x %u screen",
                    number, next.width, next.height, next.x, next.y, width,
                    height);
      return false;
    }
    if (frames.size() == static_cast<std::size_t>(kPartLimit)) {
      std::snprintf(message, message_size,
                    "more than %d frames, the most one image may give",
                    kPartLimit);
      return false;
    }
    next.image_at = descriptor;
    next.image_size = w.at - descriptor;
    frames.push_back(next);
    next = GifFrame{};
  }
  std::snprintf(message, message_size,
                "truncated GIF file: it ends inside frame %zu", frames.size());
  return false;
}

bool decode_gif_frames(const unsigned char* bytes,
                       const std::vector<GifFrame>& frames, unsigned char* rgba,
                       char* message, std::size_t message_size) {
  const auto width = static_cast<std::size_t>(little16(bytes + 6));
  const auto height = static_cast<std::size_t>(little16(bytes + 8));
  const std::size_t frame_bytes = width * height * 4;
  // The canvas starts transparent, as in every viewer.
  std::string canvas(frame_bytes, '\0');
  std::string saved;
  const std::size_t table =
      (bytes[10] & 0x80) != 0 ? 3u << ((bytes[10] & 7) + 1) : 0;
  // The screen's background colour, from the global colour table.
  static constexpr unsigned char kClear[4] = {};
  unsigned char background[4] = {};
  if (table > 0 && std::size_t{bytes[11]} * 3 < table) {
    std::memcpy(background, bytes + 13 + std::size_t{bytes[11]} * 3, 3);
    background[3] = 255;
  }
  for (std::size_t n = 0; n < frames.size(); ++n) {
    const GifFrame& f = frames[n];
    // The frame alone: the header and global colour table with the screen
    // cut to the frame and no background colour, its control extension
    // with no disposal, its image at 0,0, the trailer.
    std::string one(reinterpret_cast<const char*>(bytes), 13 + table);
    one[6] = static_cast<char>(f.width & 0xff);
    one[7] = static_cast<char>(f.width >> 8);
    one[8] = static_cast<char>(f.height & 0xff);
    one[9] = static_cast<char>(f.height >> 8);
    one[11] = '\0';
    if (f.control_size > 0) {
      one.append(reinterpret_cast<const char*>(bytes + f.control_at),
                 f.control_size);
      one[13 + table + 3] = static_cast<char>(one[13 + table + 3] & ~0x1c);
    }
    const std::size_t image = one.size();
    one.append(reinterpret_cast<const char*>(bytes + f.image_at), f.image_size);
    std::memset(&one[image + 1], 0, 4);
    one += '\x3b';
    // Its blocks and LZW data as the first image's are checked: whole, its
    // colours within its table, its work bounded by its pixels.
    const auto* one_bytes = reinterpret_cast<const unsigned char*>(one.data());
    char reason[256];
    if (!check_gif_image(one_bytes, one.size(), reason, sizeof reason)) {
      std::snprintf(message, message_size, "frame %zu: %s", n, reason);
      return false;
    }
    const auto fw = static_cast<std::size_t>(f.width);
    const auto fh = static_cast<std::size_t>(f.height);
    limit_decoder_memory(16 * (fw + 1) * fh + one.size() + 1024 * 1024);
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(
        reinterpret_cast<const stbi_uc*>(one.data()),
        static_cast<int>(one.size()), &w, &h, &channels, 4);
    if (pixels == nullptr || static_cast<std::size_t>(w) != fw ||
        static_cast<std::size_t>(h) != fh) {
      stbi_image_free(pixels);
      std::snprintf(message, message_size, "damaged GIF file: frame %zu: %s", n,
                    stbi_failure_reason());
      return false;
    }
    if (f.disposal == 3) saved = canvas;
    for (std::size_t y = 0; y < fh; ++y) {
      for (std::size_t x = 0; x < fw; ++x) {
        const stbi_uc* p = pixels + (y * fw + x) * 4;
        if (p[3] == 0) continue;  // transparent: what is below shows
        std::memcpy(&canvas[((f.y + y) * width + f.x + x) * 4], p, 4);
      }
    }
    stbi_image_free(pixels);
    std::memcpy(rgba + n * frame_bytes, canvas.data(), frame_bytes);
    // Disposal: 2 restores the frame's rectangle to the background, 3
    // puts back what was there before it; 0 and 1 (and the reserved
    // values) leave it.
    if (f.disposal == 2) {
      for (std::size_t y = 0; y < fh; ++y) {
        for (std::size_t x = 0; x < fw; ++x) {
          std::memcpy(&canvas[((f.y + y) * width + f.x + x) * 4],
                      f.transparent ? kClear : background, 4);
        }
      }
    } else if (f.disposal == 3) {
      canvas = saved;
    }
  }
  return true;
}
