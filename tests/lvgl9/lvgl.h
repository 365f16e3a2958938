/* SPDX-License-Identifier: MIT
 * LVGL 9's image header and descriptor as its documentation gives them
 * (lv_image_dsc.h, lv_color.h, lv_image_decoder: the compressed image),
 * declared here to compile bitmap_lvgl.h against, with the layout checked.
 * No LVGL code. LVGL_TEST_MAJOR stands in for another major version. */
#ifndef LVGL_H
#define LVGL_H

#include <stddef.h>
#include <stdint.h>

#ifdef LVGL_TEST_MAJOR
#define LVGL_VERSION_MAJOR LVGL_TEST_MAJOR
#else
#define LVGL_VERSION_MAJOR 9
#endif

#define LV_IMAGE_HEADER_MAGIC 0x19

#ifdef __cplusplus
/* C before C23 spells the keyword _Static_assert and C++ spells it static_assert; the macro lets
   the same layout checks compile in both languages. */
#define LVGL_TEST_ASSERT static_assert
#else
#define LVGL_TEST_ASSERT _Static_assert
#endif

typedef enum {
  LV_COLOR_FORMAT_L8 = 0x06,
  LV_COLOR_FORMAT_I1 = 0x07,
  LV_COLOR_FORMAT_I2 = 0x08,
  LV_COLOR_FORMAT_I4 = 0x09,
  LV_COLOR_FORMAT_I8 = 0x0A,
  LV_COLOR_FORMAT_A8 = 0x0E,
  LV_COLOR_FORMAT_RGB888 = 0x0F,
  LV_COLOR_FORMAT_ARGB8888 = 0x10,
  LV_COLOR_FORMAT_XRGB8888 = 0x11,
  LV_COLOR_FORMAT_RGB565 = 0x12,
  LV_COLOR_FORMAT_RGB565A8 = 0x14
} lv_color_format_t;

/* Single bits, so that one header can carry both: premultiplied and compressed together give
   0x0001 | 0x0008 = 0x0009. */
typedef enum {
  LV_IMAGE_FLAGS_PREMULTIPLIED = 0x0001,
  LV_IMAGE_FLAGS_COMPRESSED = 0x0008
} lv_image_flags_t;

typedef enum {
  LV_IMAGE_COMPRESS_RAW = 0,
  LV_IMAGE_COMPRESS_RLE = 1,
  LV_IMAGE_COMPRESS_LZ4 = 2
} lv_image_compress_t;

/* The widths fill three 32-bit words, 8 + 8 + 16, then 16 + 16, then 16 + 16, hence 12 bytes.
   Changing one width shifts the fields after it. */
typedef struct {
  uint32_t magic : 8;
  uint32_t cf : 8;
  uint32_t flags : 16;
  uint32_t w : 16;
  uint32_t h : 16;
  uint32_t stride : 16;
  uint32_t reserved_2 : 16;
} lv_image_header_t;

/* The 12-byte header and the 4-byte data_size end at 16, a multiple of 8, so data needs no padding
   before it with 4-byte or 8-byte pointers. */
typedef struct {
  lv_image_header_t header;
  uint32_t data_size;
  const uint8_t* data;
  const void* reserved;
  const void* reserved_2;
} lv_image_dsc_t;

typedef struct {
  uint32_t method : 4;
  uint32_t reserved : 28;
  uint32_t compressed_size;
  uint32_t decompressed_size;
  /* The first byte of a stream of any length. The stream starts at offsetof data, 12, while sizeof
     also counts this byte and the padding after it. */
  uint8_t data[1];
} lv_image_compressed_t;

LVGL_TEST_ASSERT(sizeof(lv_image_header_t) == 12, "the header is 12 bytes");
LVGL_TEST_ASSERT(offsetof(lv_image_dsc_t, header) == 0, "the header first");
LVGL_TEST_ASSERT(offsetof(lv_image_dsc_t, data_size) == 12, "then data_size");
LVGL_TEST_ASSERT(offsetof(lv_image_dsc_t, data) == 16, "then data");
LVGL_TEST_ASSERT(offsetof(lv_image_compressed_t, compressed_size) == 4,
                 "the method in the first word");
LVGL_TEST_ASSERT(offsetof(lv_image_compressed_t, decompressed_size) == 8,
                 "then the two sizes");
LVGL_TEST_ASSERT(offsetof(lv_image_compressed_t, data) == 12,
                 "then the stream");

#endif
