// SPDX-License-Identifier: MIT
// stb_truetype, built for drawing outlines alone: its own font parsing is
// reached only through tables font_ttf.cc has checked, and every
// allocation goes through a cap. Its arithmetic is float: the build gives
// this unit SSE arithmetic on i686 and no fused multiply-adds anywhere, and
// its square roots are the correctly rounded instruction, so that every
// platform draws the same coverage.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "font_stb.h"

namespace {

// Far above what a glyph within kDrawAreaLimit needs (its edges and
// flattened curves), far below what the machine has.
constexpr std::size_t kAllocationLimit = 256u << 20;

void* limited_malloc(std::size_t size) {
  return size > kAllocationLimit ? nullptr : std::malloc(size);
}

}  // namespace

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_malloc(size, user) ((void)(user), limited_malloc(size))
#define STBTT_free(pointer, user) ((void)(user), std::free(pointer))
#define STBTT_sqrt(x) std::sqrt(x)
// Only the signed distance fields, which are not used, raise to powers.
#define STBTT_pow(x, y) std::pow(x, y)
#include <stb_truetype.h>

float outline_scale(int size, int units_per_em) {
  return static_cast<float>(size) / static_cast<float>(units_per_em);
}

namespace {

bool draw_outline(const stbtt_fontinfo& info,
                  const std::vector<OutlinePart>& parts, float scale,
                  std::vector<stbtt_vertex>& vertices, FontGlyph& glyph,
                  char* message, std::size_t message_size) {
  glyph.width = glyph.height = glyph.x = glyph.y = 0;
  glyph.coverage.clear();
  vertices.clear();
  for (const OutlinePart& part : parts) {
    stbtt_vertex* shape = nullptr;
    int count = stbtt_GetGlyphShape(&info, part.glyph, &shape);
    vertices.reserve(vertices.size() + static_cast<std::size_t>(count));
    const double* t = part.transform;
    auto place = [](double value) {
      return static_cast<stbtt_vertex_type>(std::floor(value + 0.5));
    };
    for (int i = 0; i < count; ++i) {
      stbtt_vertex v = shape[i];
      double x = v.x;
      double y = v.y;
      double cx = v.cx;
      double cy = v.cy;
      v.x = place(t[0] * x + t[2] * y + t[4]);
      v.y = place(t[1] * x + t[3] * y + t[5]);
      v.cx = place(t[0] * cx + t[2] * cy + t[4]);
      v.cy = place(t[1] * cx + t[3] * cy + t[5]);
      vertices.push_back(v);
    }
    if (shape != nullptr) stbtt_FreeShape(&info, shape);
  }
  if (vertices.empty()) return true;
  // The box of every point, the curves' control points too, so that the
  // drawing never leaves it.
  int x0 = vertices[0].x;
  int x1 = x0;
  int y0 = vertices[0].y;
  int y1 = y0;
  for (const stbtt_vertex& v : vertices) {
    for (int x : {static_cast<int>(v.x), static_cast<int>(v.cx)}) {
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
    }
    for (int y : {static_cast<int>(v.y), static_cast<int>(v.cy)}) {
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  int left = static_cast<int>(std::floor(static_cast<float>(x0) * scale));
  int top = static_cast<int>(std::floor(static_cast<float>(-y1) * scale));
  int right = static_cast<int>(std::ceil(static_cast<float>(x1) * scale));
  int bottom = static_cast<int>(std::ceil(static_cast<float>(-y0) * scale));
  int width = right - left;
  int height = bottom - top;
  if (width > kDrawSideLimit || height > kDrawSideLimit ||
      static_cast<long>(width) * height > kDrawAreaLimit) {
    std::snprintf(message, message_size,
                  "has a glyph of %d x %d pixels at this size, more than "
                  "vornix-font draws",
                  width, height);
    return false;
  }
  glyph.width = width;
  glyph.height = height;
  glyph.x = left;
  glyph.y = top;
  if (width > 0 && height > 0) {
    glyph.coverage.assign(static_cast<std::size_t>(width) * height, 0);
    stbtt__bitmap target;
    target.w = width;
    target.h = height;
    target.stride = width;
    target.pixels = glyph.coverage.data();
    // The flatness stb_truetype's own glyph functions use.
    stbtt_Rasterize(&target, 0.35f, vertices.data(),
                    static_cast<int>(vertices.size()), scale, scale, 0, 0, left,
                    top, 1, nullptr);
  }
  return true;
}

}  // namespace

bool draw_outlines(const unsigned char* bytes,
                   const std::vector<std::vector<OutlinePart>>& parts,
                   float scale, std::vector<FontGlyph>& glyphs, char* message,
                   std::size_t message_size) {
  stbtt_fontinfo info;
  if (stbtt_InitFont(&info, bytes, 0) == 0) {
    std::snprintf(message, message_size, "has tables the renderer refuses");
    return false;
  }
  std::vector<stbtt_vertex> vertices;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (!draw_outline(info, parts[i], scale, vertices, glyphs[i], message,
                      message_size)) {
      return false;
    }
  }
  return true;
}
