// SPDX-License-Identifier: MIT
// On x86 processors with SSE2 four entries at a time: the differences as
// 16-bit lanes, and one multiply-add (pmaddwd) of each pair of them gives
// two of the four squares of each entry, exactly, in 32 bits.
#include <emmintrin.h>

#include "nearest.h"

namespace {

// Lane by lane where `take` is set, `x`, else `y` (SSE2 has no blend).
__attribute__((target("sse2"))) __m128i choose(__m128i take, __m128i x,
                                               __m128i y) {
  return _mm_or_si128(_mm_and_si128(take, x), _mm_andnot_si128(take, y));
}

// The squared distances of the colour to the four entries of group k.
__attribute__((target("sse2"))) __m128i group_distance(const NearTable& table,
                                                       int k, __m128i red_green,
                                                       __m128i blue_alpha) {
  const auto* entries_rg = reinterpret_cast<const __m128i*>(table.red_green);
  const auto* entries_ba = reinterpret_cast<const __m128i*>(table.blue_alpha);
  const __m128i d1 = _mm_sub_epi16(red_green, _mm_load_si128(entries_rg + k));
  const __m128i d2 = _mm_sub_epi16(blue_alpha, _mm_load_si128(entries_ba + k));
  return _mm_add_epi32(_mm_madd_epi16(d1, d1), _mm_madd_epi16(d2, d2));
}

// Near the cube, from -256 to 511, the squared distance fits 20 bits: with
// the entry's index in the 8 bits below it, the least key of all lanes is
// the nearest entry, the lower index on ties.
__attribute__((target("sse2"))) int near_by_key(const NearTable& table,
                                                __m128i red_green,
                                                __m128i blue_alpha) {
  const auto* index = reinterpret_cast<const __m128i*>(table.index);
  __m128i least = _mm_set1_epi32(0x7fffffff);
  for (int k = 0; k < table.groups; ++k) {
    const __m128i distance = group_distance(table, k, red_green, blue_alpha);
    const __m128i key =
        _mm_add_epi32(_mm_slli_epi32(distance, 8), _mm_load_si128(index + k));
    least = choose(_mm_cmplt_epi32(key, least), key, least);
  }
  __m128i other = _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2));
  least = choose(_mm_cmplt_epi32(other, least), other, least);
  other = _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1));
  least = choose(_mm_cmplt_epi32(other, least), other, least);
  return _mm_cvtsi128_si32(least) & 0xff;
}

// Further out each lane keeps its least distance and its entry; a later
// group takes a lane only when strictly nearer, so that each lane keeps
// its lowest index, and the lanes fold by distance, then index.
__attribute__((target("sse2"))) int near_by_lanes(const NearTable& table,
                                                  __m128i red_green,
                                                  __m128i blue_alpha) {
  const auto* index = reinterpret_cast<const __m128i*>(table.index);
  __m128i least = _mm_set1_epi32(0x7fffffff);
  __m128i best = _mm_setzero_si128();
  for (int k = 0; k < table.groups; ++k) {
    const __m128i distance = group_distance(table, k, red_green, blue_alpha);
    const __m128i nearer = _mm_cmplt_epi32(distance, least);
    least = choose(nearer, distance, least);
    best = choose(nearer, _mm_load_si128(index + k), best);
  }
  for (int step = 0; step < 2; ++step) {
    const __m128i other_least =
        step == 0 ? _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2))
                  : _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128i other_best =
        step == 0 ? _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2))
                  : _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128i take =
        _mm_or_si128(_mm_cmplt_epi32(other_least, least),
                     _mm_and_si128(_mm_cmpeq_epi32(other_least, least),
                                   _mm_cmplt_epi32(other_best, best)));
    least = choose(take, other_least, least);
    best = choose(take, other_best, best);
  }
  return _mm_cvtsi128_si32(best);
}

__attribute__((target("sse2"))) int near_entry_sse2(const NearTable& table,
                                                    int r, int g, int b,
                                                    int a) {
  const auto lane = [](int v) { return static_cast<short>(v); };
  const __m128i red_green = _mm_setr_epi16(lane(r), lane(g), lane(r), lane(g),
                                           lane(r), lane(g), lane(r), lane(g));
  const __m128i blue_alpha = _mm_setr_epi16(lane(b), lane(a), lane(b), lane(a),
                                            lane(b), lane(a), lane(b), lane(a));
  const auto cube = [](int v) { return v >= -256 && v <= 511; };
  return cube(r) && cube(g) && cube(b) && cube(a)
             ? near_by_key(table, red_green, blue_alpha)
             : near_by_lanes(table, red_green, blue_alpha);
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
