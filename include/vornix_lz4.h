/* SPDX-License-Identifier: MIT
 * vornix_lz4.h: a decoder of the LZ4 block format (no frame), in one C99
 * header with no dependency, for vornix's LZ4 images and any other LZ4
 * block. Copyright (c) the vornix authors; MIT licence, see LICENSE.
 *
 * Neither function reads past `in + in_size` nor writes past
 * `out + out_capacity`. Both return the number of bytes written, or
 * VORNIX_LZ4_ERROR for a stream that is truncated, that would write more
 * than `out_capacity` bytes, or whose match reaches back before the start of
 * the output; after an error `out` holds part of the data. */
#ifndef VORNIX_LZ4_H_
#define VORNIX_LZ4_H_

#include <stddef.h>

#define VORNIX_LZ4_ERROR ((size_t)-1)
/* The container's method for LZ4, and the length of its header. */
#define VORNIX_LZ4_METHOD 2u
#define VORNIX_LZ4_HEADER_SIZE 12u

/* Reads the rest of a length that reached 15 in the token: bytes of 255 and
 * a last one below 255. False at the end of the input (or a length beyond
 * size_t, which no input can back). */
static inline int vornix_lz4_length(const unsigned char* in, size_t in_size,
                                    size_t* in_at, size_t* length) {
  unsigned byte;
  do {
    if (*in_at >= in_size || *length > (size_t)-1 - 255u) return 0;
    byte = in[(*in_at)++];
    *length += byte;
  } while (byte == 255u);
  return 1;
}

/* Decodes the LZ4 block of `in_size` bytes at `in` into `out`. */
static inline size_t vornix_lz4_decode(const unsigned char* in, size_t in_size,
                                       unsigned char* out,
                                       size_t out_capacity) {
  size_t in_at = 0;
  size_t out_at = 0;
  for (;;) {
    unsigned token;
    size_t length;
    size_t offset;
    size_t i;
    if (in_at >= in_size) return VORNIX_LZ4_ERROR;
    token = in[in_at++];
    length = token >> 4;
    if (length == 15 && !vornix_lz4_length(in, in_size, &in_at, &length))
      return VORNIX_LZ4_ERROR;
    if (length > in_size - in_at || length > out_capacity - out_at)
      return VORNIX_LZ4_ERROR;
    for (i = 0; i < length; ++i) out[out_at + i] = in[in_at + i];
    in_at += length;
    out_at += length;
    /* The last sequence has literals alone. */
    if (in_at == in_size) return out_at;
    if (in_size - in_at < 2) return VORNIX_LZ4_ERROR;
    offset = (size_t)in[in_at] | (size_t)in[in_at + 1] << 8;
    in_at += 2;
    if (offset == 0 || offset > out_at) return VORNIX_LZ4_ERROR;
    length = token & 15u;
    if (length == 15 && !vornix_lz4_length(in, in_size, &in_at, &length))
      return VORNIX_LZ4_ERROR;
    length += 4;
    if (length > out_capacity - out_at) return VORNIX_LZ4_ERROR;
    /* Byte by byte: a match may overlap the bytes it writes. */
    for (i = 0; i < length; ++i) out[out_at + i] = out[out_at - offset + i];
    out_at += length;
  }
}

/* A 32-bit little-endian field of the container. */
static inline unsigned long vornix_lz4_le32(const unsigned char* p) {
  return (unsigned long)p[0] | (unsigned long)p[1] << 8 |
         (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}

/* Decodes a whole container as vornix writes it (and LVGL 9 reads it): the
 * method, the stream's length and the raw length, 32-bit little-endian,
 * then the stream. An error also for a container of another method, one
 * longer than `size`, and a stream that gives other than its raw length. */
static inline size_t vornix_lz4_unpack(const unsigned char* container,
                                       size_t size, unsigned char* out,
                                       size_t out_capacity) {
  unsigned long stream_size;
  unsigned long raw_size;
  size_t written;
  if (size < VORNIX_LZ4_HEADER_SIZE ||
      (vornix_lz4_le32(container) & 0xfu) != VORNIX_LZ4_METHOD) {
    return VORNIX_LZ4_ERROR;
  }
  stream_size = vornix_lz4_le32(container + 4);
  raw_size = vornix_lz4_le32(container + 8);
  if (stream_size > size - VORNIX_LZ4_HEADER_SIZE || raw_size > out_capacity)
    return VORNIX_LZ4_ERROR;
  written = vornix_lz4_decode(container + VORNIX_LZ4_HEADER_SIZE,
                              (size_t)stream_size, out, (size_t)raw_size);
  return written == (size_t)raw_size ? written : VORNIX_LZ4_ERROR;
}

#endif /* VORNIX_LZ4_H_ */
