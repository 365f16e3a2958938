// SPDX-License-Identifier: MIT
// Processors without a vectorised near search use the portable one.
#include "nearest.h"

NearSearch near_search() { return near_entry_portable; }

std::span<const NamedNearSearch> near_searches() {
  static constexpr NamedNearSearch kSearches[] = {
      {"portable", near_entry_portable}};
  return kSearches;
}
