// SPDX-License-Identifier: MIT
// The CRC-32 of PNG chunks (ISO 3309, the reflected polynomial 0xedb88320,
// as zlib's crc32()).
#ifndef VORNIX_PNG_CRC_H_
#define VORNIX_PNG_CRC_H_

#include <cstddef>
#include <cstdint>

std::uint32_t png_crc32(const unsigned char* bytes, std::size_t size);

#endif  // VORNIX_PNG_CRC_H_
