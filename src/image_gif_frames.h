// SPDX-License-Identifier: MIT
// The frames of an animated GIF (image_gif_frames.cc).
#ifndef VORNIX_IMAGE_GIF_FRAMES_H_
#define VORNIX_IMAGE_GIF_FRAMES_H_

#include <cstddef>
#include <vector>

#include "image.h"

// One frame as the file holds it: its rectangle on the screen, what is
// done with it once shown (GIF89a's disposal method), its delay in
// hundredths of a second, and where its blocks lie in the file.
struct GifFrame {
  int x, y, width, height;
  int disposal;
  bool transparent;  // it has a transparent colour index
  int delay;
  std::size_t control_at, control_size;  // its graphic control extension
  std::size_t image_at, image_size;      // from its image descriptor to the end
};

// Walks every block of the GIF in `bytes` (its header checked already),
// bounds-checked, into `frames`. False with a message for a file cut off
// inside a frame, a frame outside the screen, an unknown block, or more
// than kPartLimit frames.
bool find_gif_frames(const unsigned char* bytes, std::size_t size,
                     std::vector<GifFrame>& frames, char* message,
                     std::size_t message_size);

// Decodes and composites the frames that find_gif_frames() found in
// `bytes` into `rgba`, the screen's width x height x 4 bytes for each frame
// in turn: the canvas starts transparent,
// a frame's transparent pixels let the canvas show, and its disposal acts
// before the next frame (2: its rectangle restored to the background: to
// transparent when the frame has a transparent colour, as viewers do, else
// to the screen's background colour; 3: what was there before it put
// back). False with a message for a damaged frame.
bool decode_gif_frames(const unsigned char* bytes,
                       const std::vector<GifFrame>& frames, unsigned char* rgba,
                       char* message, std::size_t message_size);

#endif  // VORNIX_IMAGE_GIF_FRAMES_H_
