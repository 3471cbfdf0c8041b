/*
 * Lays an image, moved by a fraction of a pixel, over a box of a bitmap, one destination row at a
 * time. drawShiftedImageOver splits the shift into whole pixels and 7-bit weights, skips or copies
 * the rows it can, and sends the others through two passes. The first mixes two source rows into
 * the 16-bit buffer v; the second mixes neighbours in v and composites them on dst. In each pass
 * an AVX2 loop may go first and return the index where the SSE2 loop, then the scalar loop, goes
 * on, so all must agree bit for bit.
 */
#include "platform/graphics/shifted_image.h"

#include <algorithm>
#include <vector>

#include "platform/graphics/image.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Needs a GCC-style compiler, since the code under it relies on the target attribute and
// __builtin_cpu_supports.
#define KV_SHIFTED_IMAGE_AVX2 1
#endif

namespace platform::graphics {
namespace {

using Channels = std::uint16_t;

// The rows blended first: v = top * wt + bottom * wb per channel (wt + wb = 128, so a
// channel stays below 2^15), four channels a pixel.
void blendRowsFrom(int j,
                   const std::uint32_t* top,
                   const std::uint32_t* bottom,
                   int n,
                   Channels* v,
                   int wt,
                   int wb) {
#if defined(__SSE2__)
  // Bytes are widened to 16 bits by interleaving them with zero. The low half of each product is
  // the whole product, as 255 * 128 = 32640, and the two weighted rows together cannot pass that
  // either, because the weights add up to 128.
  const __m128i zero = _mm_setzero_si128();
  const __m128i vt = _mm_set1_epi16(static_cast<short>(wt));
  const __m128i vb = _mm_set1_epi16(static_cast<short>(wb));
  for (; j + 4 <= n; j += 4) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + j));
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), vt),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), vb));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), vt),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), vb));
    // Four pixels make sixteen channels, so pixel j starts at v + j * 4 and the second register
    // goes eight channels further on.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + j * 4), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + j * 4 + 8), hi);
  }
#endif
  // Takes what is left, or the whole row without SSE2. Example: 200 above and 100 below with wt =
  // 96 and wb = 32 give 19200 + 3200 = 22400, which is 175 * 128. The division waits for the
  // second pass, so nothing is rounded in between.
  for (; j < n; ++j)
    for (int c = 0; c < 4; ++c)
      v[j * 4 + c] = static_cast<Channels>(((top[j] >> (8 * c)) & 0xff) * wt +
                                           ((bottom[j] >> (8 * c)) & 0xff) * wb);
}

// Source over for one premultiplied pixel with alpha in the top byte: s + d * (255 - alpha) / 255.
// Adding 128 and folding in t >> 8 divides by 255 with rounding. Example: alpha 128, source
// channel 100, destination 200: t = 200 * 127 + 128 = 25528, (25528 + 99) >> 8 = 100, and the
// result is 200.
std::uint32_t over(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t ia = 255 - (s >> 24);
  std::uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) {
    const std::uint32_t t = ((d >> c) & 0xff) * ia + 128;
    // A premultiplied source cannot pass 255 here. The cap keeps a channel larger than its alpha
    // from carrying into the next byte, as the saturating add does in the vector loops.
    out |= std::min<std::uint32_t>(((s >> c) & 0xff) + ((t + (t >> 8)) >> 8), 255) << c;
  }
  return out;
}

// Then across: pixel j is (v[j] * wl + v[j + 1] * wr) >> 14 (the sum of four weighted
// pixels, truncated, as pixman's bilinear filter gives it), laid over dst. Groups of
// four opaque pixels are stored, clear ones skipped.
void blendAcrossOverFrom(int j, const Channels* v, int n, std::uint32_t* dst, int wl, int wr) {
#if defined(__SSE2__)
  // Each 32-bit lane holds wl in its low half and wr in its high half, to match the interleaving
  // below, where pixel j comes first and pixel j + 1 second.
  const __m128i w = _mm_set1_epi32(
      static_cast<int>(static_cast<std::uint32_t>(wr) << 16 | static_cast<std::uint32_t>(wl)));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
  for (; j + 4 <= n; j += 4) {
    const Channels* at = v + j * 4;
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // One pixel on from p0. For the last pixel of a group the neighbour is pixel j + 4, at most n,
    // which is why v must hold n + 1 pixels.
    const __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
    const __m128i q1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12));
    // Each channel beside the same channel of the next pixel, multiplied and added in
    // pairs (the channels stay below 2^15, so the signed multiply is exact).
    const __m128i a0 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(p0, q0), w), 14);
    const __m128i a1 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(p0, q0), w), 14);
    const __m128i a2 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(p1, q1), w), 14);
    const __m128i a3 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(p1, q1), w), 14);
    // The sums come to at most (32640 * 128) >> 14 = 255, so neither pack saturates. The 16-bit
    // halves are kept because the alpha step below needs them.
    const __m128i s01 = _mm_packs_epi32(a0, a1), s23 = _mm_packs_epi32(a2, a3);
    const __m128i s = _mm_packus_epi16(s01, s23);
    auto* d = reinterpret_cast<__m128i*>(dst + j);
    // With four alphas of 255 the destination would be multiplied by zero, so it need not be read.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), alpha)) == 0xffff) {
      _mm_storeu_si128(d, s);
      continue;
    }
    // The whole pixel is compared, not just its alpha: colour left under a zero alpha would still
    // be added to dst.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff)
      continue;
    // dst * (255 - alpha) / 255, rounded as pixman does, then the source added.
    const __m128i dv = _mm_loadu_si128(d);
    // Shuffle 0xff copies the fourth channel, the alpha, over the four channels of its pixel, so
    // one subtraction puts 255 - alpha beside each channel.
    const __m128i ia01 =
        _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s01, 0xff), 0xff));
    const __m128i ia23 =
        _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s23, 0xff), 0xff));
    // Unsigned 16 bits are enough: 255 * 255 + 128 = 65153, and adding its upper byte, 254, gives
    // 65407.
    __m128i t01 = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), ia01), c128);
    __m128i t23 = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), ia23), c128);
    t01 = _mm_srli_epi16(_mm_add_epi16(t01, _mm_srli_epi16(t01, 8)), 8);
    t23 = _mm_srli_epi16(_mm_add_epi16(t23, _mm_srli_epi16(t23, 8)), 8);
    _mm_storeu_si128(d, _mm_adds_epu8(s, _mm_packus_epi16(t01, t23)));
  }
#endif
  for (; j < n; ++j) {
    std::uint32_t s = 0;
    for (int c = 0; c < 4; ++c) {
      const std::uint32_t sum = static_cast<std::uint32_t>(v[j * 4 + c]) * wl +
                                static_cast<std::uint32_t>(v[j * 4 + 4 + c]) * wr;
      s |= (sum >> 14) << (8 * c);
    }
    dst[j] = over(s, dst[j]);
  }
}

#if defined(KV_SHIFTED_IMAGE_AVX2)
// The same two steps eight pixels at a time where the processor has AVX2; both give
// the pixels they did, the rest is left to the steps above.
__attribute__((target("avx2"))) int blendRowsAvx2(const std::uint32_t* top,
                                                  const std::uint32_t* bottom,
                                                  int n,
                                                  Channels* v,
                                                  int wt,
                                                  int wb) {
  // Widening with cvtepu8 keeps the pixels in order across both halves of the register, so one
  // store writes four pixels just as they lie in v.
  const __m256i vt = _mm256_set1_epi16(static_cast<short>(wt));
  const __m256i vb = _mm256_set1_epi16(static_cast<short>(wb));
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    const __m256i t =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + j)));
    const __m256i b =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + j)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + j * 4),
                        _mm256_add_epi16(_mm256_mullo_epi16(t, vt), _mm256_mullo_epi16(b, vb)));
  }
  // A multiple of four; up to three pixels remain for blendRowsFrom.
  return j;
}

__attribute__((target("avx2"))) int blendAcrossOverAvx2(const Channels* v,
                                                        int n,
                                                        std::uint32_t* dst,
                                                        int wl,
                                                        int wr) {
  const __m256i w = _mm256_set1_epi32(
      static_cast<int>(static_cast<std::uint32_t>(wr) << 16 | static_cast<std::uint32_t>(wl)));
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c255 = _mm256_set1_epi16(255), c128 = _mm256_set1_epi16(128);
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const Channels* at = v + j * 4;
    const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i q0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 4));
    const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 16));
    // Pixels j + 5 to j + 8. As j + 8 <= n, the last one still lies within the n + 1 pixels of v.
    const __m256i q1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 20));
    // The unpacks work within each 128-bit half: a0 gets pixels 0 and 2, a1 pixels 1 and 3.
    // Packing them, again by halves, restores the order 0, 1, 2, 3 in s03.
    const __m256i a0 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(p0, q0), w), 14);
    const __m256i a1 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(p0, q0), w), 14);
    const __m256i a2 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(p1, q1), w), 14);
    const __m256i a3 = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(p1, q1), w), 14);
    // Pixels 0-3 and 4-7 in order as 16-bit channels; packed to bytes the halves'
    // quarters come out as 0-1, 4-5, 2-3, 6-7, put back in order when stored.
    const __m256i s03 = _mm256_packs_epi32(a0, a1), s47 = _mm256_packs_epi32(a2, a3);
    const __m256i s = _mm256_packus_epi16(s03, s47);
    auto* d = reinterpret_cast<__m256i*>(dst + j);
    // The mask has 32 bits here, so all of them set reads as -1, not 0xffff.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alpha), alpha)) == -1) {
      _mm256_storeu_si256(d, _mm256_permute4x64_epi64(s, 0xd8));
      continue;
    }
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(s, zero)) == -1)
      continue;
    const auto* dp = reinterpret_cast<const __m128i*>(dst + j);
    // Widened in plain order, the destination lines up with s03 and s47. Packing then crosses t03
    // and t47 just as it crossed s, so the two can be added first and put in order by a single
    // permute.
    const __m256i d03 = _mm256_cvtepu8_epi16(_mm_loadu_si128(dp));
    const __m256i d47 = _mm256_cvtepu8_epi16(_mm_loadu_si128(dp + 1));
    const __m256i ia03 =
        _mm256_sub_epi16(c255, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s03, 0xff), 0xff));
    const __m256i ia47 =
        _mm256_sub_epi16(c255, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s47, 0xff), 0xff));
    __m256i t03 = _mm256_add_epi16(_mm256_mullo_epi16(d03, ia03), c128);
    __m256i t47 = _mm256_add_epi16(_mm256_mullo_epi16(d47, ia47), c128);
    t03 = _mm256_srli_epi16(_mm256_add_epi16(t03, _mm256_srli_epi16(t03, 8)), 8);
    t47 = _mm256_srli_epi16(_mm256_add_epi16(t47, _mm256_srli_epi16(t47, 8)), 8);
    const __m256i r = _mm256_adds_epu8(s, _mm256_packus_epi16(t03, t47));
    _mm256_storeu_si256(d, _mm256_permute4x64_epi64(r, 0xd8));
  }
  return j;
}

// Asks the processor once and keeps the answer. The two AVX2 functions may be called only when
// this is true, as they use instructions that other processors lack.
bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void drawShiftedImageOver(Bitmap& dst,
                          const PixelBox& box,
                          const Image& image,
                          std::int64_t shiftX,
                          std::int64_t shiftY) {
  const Bitmap& src = image.bitmap();
  // Leaves before the clamps below, whose upper bounds sw - 1 and sh - 1 must not be negative.
  if (box.empty() || src.empty())
    return;
  const auto& kinds = image.rowKinds();
  const int sw = src.width(), sh = src.height();
  const int n = box.x1 - box.x0;
  // Whole pixels and the 7-bit weights of the next column and row.
  const auto ix = static_cast<std::int64_t>(shiftX >> 16);
  // The right shift rounds down for negative shifts too, so the weights stay positive. Example:
  // -0.5 is -32768, which gives a whole part of -1 and a weight of -64 & 127 = 64, half of each
  // neighbour.
  const auto iy = static_cast<std::int64_t>(shiftY >> 16);
  const int wx = static_cast<int>((shiftX >> 9) & 127), wy = static_cast<int>((shiftY >> 9) & 127);
  auto column = [&](std::int64_t c) {
    // Clamped in 64 bits before narrowing, so a far shift ends on an edge column instead of
    // wrapping round.
    return static_cast<int>(std::clamp<std::int64_t>(c, 0, sw - 1));
  };
  auto row = [&](std::int64_t r) {
    return static_cast<int>(std::clamp<std::int64_t>(r, 0, sh - 1));
  };
  // Columns first .. first + n are read (the last with weight wx).
  const std::int64_t first = box.x0 + ix;
  // Strictly less, because column first + n is read as well, even when its weight is zero.
  const bool inside = first >= 0 && first + n < sw;
  std::vector<Channels> v(static_cast<size_t>(n + 1) * 4);
  std::vector<std::uint32_t> top, bottom;
  // The row copies are needed only when the box reaches past the image's sides.
  if (!inside) {
    top.resize(static_cast<size_t>(n + 1));
    bottom.resize(static_cast<size_t>(n + 1));
  }
#if defined(KV_SHIFTED_IMAGE_AVX2)
  const bool avx2 = hasAvx2();
#endif
  // Works on n + 1 pixels, since the pass across needs a right neighbour for the last one. The
  // parameters hide the vectors top and bottom.
  auto blendRows = [&](const std::uint32_t* top, const std::uint32_t* bottom) {
    int j = 0;
#if defined(KV_SHIFTED_IMAGE_AVX2)
    if (avx2)
      j = blendRowsAvx2(top, bottom, n + 1, v.data(), 128 - wy, wy);
#endif
    blendRowsFrom(j, top, bottom, n + 1, v.data(), 128 - wy, wy);
  };
  auto blendAcrossOver = [&](std::uint32_t* out) {
    int j = 0;
#if defined(KV_SHIFTED_IMAGE_AVX2)
    if (avx2)
      j = blendAcrossOverAvx2(v.data(), n, out, 128 - wx, wx);
#endif
    blendAcrossOverFrom(j, v.data(), n, out, 128 - wx, wx);
  };
  // At whole pixels an opaque row is copied: over it, the blend gives its pixels as they are.
  const bool copies = wx == 0 && wy == 0 && first >= 0 && first + n <= sw;
  for (int y = box.y0; y < box.y1; ++y) {
    // Past the upper or lower edge both rows clamp to the same one, which repeats that edge.
    const int r0 = row(y + iy), r1 = row(y + iy + 1);
    using Kind = Image::RowKind;
    // With wy == 0 the lower row has no weight, so its kind does not matter.
    if (kinds[static_cast<size_t>(r0)] == Kind::Clear &&
        (wy == 0 || kinds[static_cast<size_t>(r1)] == Kind::Clear))
      continue;
    // Only r0 is checked, as copies implies wy == 0. A copy needs no right neighbour, so it may
    // end exactly at the image's last column, where inside is already false.
    if (copies && kinds[static_cast<size_t>(r0)] == Kind::Opaque) {
      std::copy_n(src.row(r0) + first, n, dst.row(y) + box.x0);
      continue;
    }
    const std::uint32_t* t = src.row(r0);
    const std::uint32_t* b = src.row(r1);
    if (inside) {
      blendRows(t + first, b + first);
    } else {
      for (int j = 0; j <= n; ++j) {
        const int c = column(first + j);
        top[static_cast<size_t>(j)] = t[c];
        bottom[static_cast<size_t>(j)] = b[c];
      }
      blendRows(top.data(), bottom.data());
    }
    blendAcrossOver(dst.row(y) + box.x0);
  }
}

}  // namespace platform::graphics
