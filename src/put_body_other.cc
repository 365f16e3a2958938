// SPDX-License-Identifier: MIT
// Processors without a vectorised formatter use the portable one.
#include "put_body.h"

char* put_body(char* at, const unsigned char* data, int count) {
  return put_body_portable(at, data, count);
}

std::span<const NamedBodyFormatter> body_formatters() {
  static constexpr NamedBodyFormatter kFormatters[] = {
      {"portable", put_body_portable}};
  return kFormatters;
}
