// SPDX-License-Identifier: MIT
// On x86 processors with SSE2 four entries at a time: the differences as
// 16-bit lanes, and one multiply-add (pmaddwd) of each pair of them gives
// two of the four squares of each entry, exactly, in 32 bits.
#include <emmintrin.h>

#include <climits>

#include "nearest.h"

namespace {

// Lane by lane the lesser of x and y (SSE2 has no pminsd).
__attribute__((target("sse2"))) __m128i lesser(__m128i x, __m128i y) {
  const __m128i less = _mm_cmplt_epi32(x, y);
  return _mm_or_si128(_mm_and_si128(less, x), _mm_andnot_si128(less, y));
}

__attribute__((target("sse2"))) int near_entry_sse2(const NearTable& table,
                                                    int r, int g, int b,
                                                    int a) {
  const auto lane = [](int v) { return static_cast<short>(v); };
  const __m128i red_green = _mm_setr_epi16(lane(r), lane(g), lane(r), lane(g),
                                           lane(r), lane(g), lane(r), lane(g));
  const __m128i blue_alpha = _mm_setr_epi16(lane(b), lane(a), lane(b), lane(a),
                                            lane(b), lane(a), lane(b), lane(a));
  const auto* entries_rg = reinterpret_cast<const __m128i*>(table.red_green);
  const auto* entries_ba = reinterpret_cast<const __m128i*>(table.blue_alpha);
  const auto* index = reinterpret_cast<const __m128i*>(table.index);
  __m128i least = _mm_set1_epi32(INT_MAX);
  for (int k = 0; k < table.groups; ++k) {
    const __m128i d1 = _mm_sub_epi16(red_green, _mm_load_si128(entries_rg + k));
    const __m128i d2 =
        _mm_sub_epi16(blue_alpha, _mm_load_si128(entries_ba + k));
    const __m128i distance =
        _mm_add_epi32(_mm_madd_epi16(d1, d1), _mm_madd_epi16(d2, d2));
    const __m128i key =
        _mm_add_epi32(_mm_slli_epi32(distance, 8), _mm_load_si128(index + k));
    least = lesser(key, least);
  }
  // The least of the four lanes.
  least = lesser(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
  least = lesser(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(least) & 0xff;
}

}  // namespace

NearSearch near_search() {
  return __builtin_cpu_supports("sse2") ? near_entry_sse2 : near_entry_portable;
}

std::span<const NamedNearSearch> near_searches() {
  static constexpr NamedNearSearch kAll[] = {{"portable", near_entry_portable},
                                             {"sse2", near_entry_sse2}};
  return std::span<const NamedNearSearch>(
      kAll, __builtin_cpu_supports("sse2") ? 2 : 1);
}
