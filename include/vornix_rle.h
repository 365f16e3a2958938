/* SPDX-License-Identifier: MIT
 * vornix_rle.h: the decoder of vornix's RLE images, in one C99 header with
 * no dependency. Copyright (c) the vornix authors; MIT licence, see LICENSE.
 *
 * The stream works in blocks of one pixel's bytes (1 for layouts of less
 * than a byte a pixel): a control byte with its top bit set is followed by
 * (control & 0x7f) blocks as they are, any other control byte by one block
 * that stands for `control` equal blocks. Counts are 1 to 127.
 *
 * Neither function reads past `in + in_size` nor writes past
 * `out + out_capacity`. Both return the number of bytes written, or
 * VORNIX_RLE_ERROR for a stream that is truncated, that would write more
 * than `out_capacity` bytes, or that holds a count of 0; after an error
 * `out` holds part of the data. */
#ifndef VORNIX_RLE_H_
#define VORNIX_RLE_H_

#include <stddef.h>

#define VORNIX_RLE_ERROR ((size_t)-1)
/* The container's method for RLE, and the length of its header. */
#define VORNIX_RLE_METHOD 1u
#define VORNIX_RLE_HEADER_SIZE 12u

/* Decodes the stream of `in_size` bytes at `in` into `out`, in blocks of
 * `block` bytes (1 to 127). */
static inline size_t vornix_rle_decode(const unsigned char* in, size_t in_size,
                                       unsigned char* out, size_t out_capacity,
                                       size_t block) {
  size_t in_at = 0;
  size_t out_at = 0;
  if (block == 0 || block > 127) return VORNIX_RLE_ERROR;
  while (in_at < in_size) {
    unsigned control = in[in_at++];
    size_t count = control & 0x7fu;
    size_t bytes = count * block;
    size_t i;
    if (count == 0 || bytes > out_capacity - out_at) return VORNIX_RLE_ERROR;
    if (control & 0x80u) {
      if (bytes > in_size - in_at) return VORNIX_RLE_ERROR;
      for (i = 0; i < bytes; ++i) out[out_at + i] = in[in_at + i];
      in_at += bytes;
    } else {
      if (block > in_size - in_at) return VORNIX_RLE_ERROR;
      /* The first block from the input, each next one from the last. */
      for (i = 0; i < block; ++i) out[out_at + i] = in[in_at + i];
      for (; i < bytes; ++i) out[out_at + i] = out[out_at + i - block];
      in_at += block;
    }
    out_at += bytes;
  }
  return out_at;
}

/* A 32-bit little-endian field of the container. */
static inline unsigned long vornix_rle_le32(const unsigned char* p) {
  return (unsigned long)p[0] | (unsigned long)p[1] << 8 |
         (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}

/* Decodes a whole container as vornix writes it (and LVGL 9 reads it): the
 * method, the stream's length and the raw length, 32-bit little-endian,
 * then the stream. An error also for a container of another method, one
 * longer than `size`, and a stream that gives other than its raw length. */
static inline size_t vornix_rle_unpack(const unsigned char* container,
                                       size_t size, unsigned char* out,
                                       size_t out_capacity, size_t block) {
  unsigned long stream_size;
  unsigned long raw_size;
  size_t written;
  if (size < VORNIX_RLE_HEADER_SIZE ||
      (vornix_rle_le32(container) & 0xfu) != VORNIX_RLE_METHOD) {
    return VORNIX_RLE_ERROR;
  }
  stream_size = vornix_rle_le32(container + 4);
  raw_size = vornix_rle_le32(container + 8);
  if (stream_size > size - VORNIX_RLE_HEADER_SIZE || raw_size > out_capacity)
    return VORNIX_RLE_ERROR;
  written =
      vornix_rle_decode(container + VORNIX_RLE_HEADER_SIZE, (size_t)stream_size,
                        out, (size_t)raw_size, block);
  return written == (size_t)raw_size ? written : VORNIX_RLE_ERROR;
}

#endif /* VORNIX_RLE_H_ */
