// SPDX-License-Identifier: MIT
// One pixel's colour over the background, and its luminance: the two
// formulas every layout starts from.
#ifndef VORNIX_PIXEL_COLOUR_H_
#define VORNIX_PIXEL_COLOUR_H_

struct Colour {
  unsigned r, g, b, a;
};

// Opaque and transparent pixels, most of an icon, need no arithmetic.
inline Colour pixel_over(const unsigned char* p,
                         const unsigned char* background) {
  unsigned a = p[3];
  if (a == 255) return {p[0], p[1], p[2], a};
  if (a == 0) return {background[0], background[1], background[2], a};
  auto over = [a](unsigned c, unsigned bg) {
    return (c * a + bg * (255 - a) + 127) / 255;
  };
  return {over(p[0], background[0]), over(p[1], background[1]),
          over(p[2], background[2]), a};
}

inline unsigned luminance(const Colour& c) {
  return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
}

// A pixel with less alpha than this is transparent: never ink, one
// transparent palette entry, and it neither takes nor gives dithering error.
inline constexpr unsigned kOpaqueFrom = 128;

#endif  // VORNIX_PIXEL_COLOUR_H_
