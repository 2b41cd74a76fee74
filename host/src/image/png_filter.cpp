/*
 * Chooses and applies a PNG filter for each row, and reverses it on decoding. RowFilter::filter
 * adds up what all five filters would cost, then writes the row with the cheapest; unfilter_row
 * picks a loop by pixel size and rebuilds the bytes from neighbours already restored. Both
 * directions work modulo 256 and take missing neighbours as zero, which makes them exact inverses.
 */
#include "image/png_filter.h"

#include <cstdlib>

namespace pemra::image {
namespace {

enum : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The neighbour of (a left, b up, c up-left) that best predicts the byte, without branches.
inline int paeth(int a, int b, int c) {
  // The distances of a + b - c from a, b and c, simplified. For a = 10, b = 20, c = 12 they are 8,
  // 2 and 6, so b wins; ties go to a, then b.
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int bc = pb <= pc ? b : c;
  return pa <= pb && pa <= pc ? a : bc;
}

// A filtered byte read as signed, as a magnitude.
inline unsigned magnitude(int difference) {
  // A difference of -3 is stored as 253 and counts 3; 200 counts 56.
  const auto v = static_cast<std::uint8_t>(difference);
  return v < 128 ? v : 256u - v;
}

inline int predict(std::uint8_t type, int a, int b, int c) {
  switch (type) {
    case kSub:
      return a;
    case kUp:
      return b;
    case kAverage:
      return (a + b) >> 1;
    case kPaeth:
      return paeth(a, b, c);
    default:
      return 0;
  }
}

}  // namespace

RowFilter::RowFilter(std::size_t row_bytes, int pixel_bytes)
    : row_bytes_(row_bytes),
      pixel_bytes_(static_cast<std::size_t>(pixel_bytes)),
      zero_row_(row_bytes) {}

void RowFilter::filter(const std::uint8_t* prior, const std::uint8_t* row, std::uint8_t* out) {
  const std::uint8_t* up = prior != nullptr ? prior : zero_row_.data();
  const std::size_t n = row_bytes_;
  // Keeps the first loop inside a row shorter than one pixel.
  const std::size_t bpp = pixel_bytes_ < n ? pixel_bytes_ : n;
  // Each filter's cost, for the whole row; the first pixel has no left neighbours.
  std::uint64_t cost[5] = {0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < bpp; ++i) {
    const int x = row[i];
    const int b = up[i];
    cost[kNone] += magnitude(x);
    cost[kSub] += magnitude(x);
    cost[kUp] += magnitude(x - b);
    cost[kAverage] += magnitude(x - (b >> 1));
    // With a and c zero, paeth always gives b.
    cost[kPaeth] += magnitude(x - b);
  }
  for (std::size_t i = bpp; i < n; ++i) {
    const int x = row[i];
    const int a = row[i - bpp];
    const int b = up[i];
    const int c = up[i - bpp];
    cost[kNone] += magnitude(x);
    cost[kSub] += magnitude(x - a);
    cost[kUp] += magnitude(x - b);
    cost[kAverage] += magnitude(x - ((a + b) >> 1));
    cost[kPaeth] += magnitude(x - paeth(a, b, c));
  }
  std::uint8_t best = kNone;
  for (std::uint8_t type = kSub; type <= kPaeth; ++type) {
    // Strictly less, so a tie keeps the lower type and an all-zero row stays unfiltered.
    if (cost[type] < cost[best]) best = type;
  }
  out[0] = best;
  std::uint8_t* filtered = out + 1;
  for (std::size_t i = 0; i < n; ++i) {
    // Neighbours come from the unfiltered row, since those are the bytes the decoder has restored
    // by then.
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int c = i >= bpp ? up[i - bpp] : 0;
    filtered[i] = static_cast<std::uint8_t>(row[i] - predict(best, a, up[i], c));
  }
}

namespace {

// With the pixel's size known to the compiler, the loops over a row's bytes run without a
// division of their own. The first pixel has no left neighbour (zero).
template <std::size_t Bpp>
bool unfilter(std::uint8_t type, const std::uint8_t* up, const std::uint8_t* in, std::uint8_t* out,
              std::size_t n) {
  const std::size_t first = Bpp < n ? Bpp : n;
  switch (type) {
    case kNone:
      // Ascending order lets out start before in within the same buffer: a write only reaches
      // bytes already read.
      for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
      return true;
    case kSub:
      for (std::size_t i = 0; i < first; ++i) out[i] = in[i];
      // Must run from left to right: out[i - Bpp] is a byte restored earlier.
      for (std::size_t i = Bpp; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(in[i] + out[i - Bpp]);
      return true;
    case kUp:
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(in[i] + up[i]);
      return true;
    case kAverage:
      for (std::size_t i = 0; i < first; ++i)
        out[i] = static_cast<std::uint8_t>(in[i] + (up[i] >> 1));
      for (std::size_t i = Bpp; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(in[i] + ((out[i - Bpp] + up[i]) >> 1));
      return true;
    case kPaeth:
      for (std::size_t i = 0; i < first; ++i) out[i] = static_cast<std::uint8_t>(in[i] + up[i]);
      for (std::size_t i = Bpp; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(in[i] + paeth(out[i - Bpp], up[i], up[i - Bpp]));
      return true;
    default:
      return false;
  }
}

}  // namespace

bool unfilter_row(std::uint8_t type, const std::uint8_t* prior, const std::uint8_t* filtered,
                  std::uint8_t* row, std::size_t row_bytes, int pixel_bytes) {
  std::vector<std::uint8_t> zeros;
  if (prior == nullptr) {
    // A row of zeros stands in for the missing one, so no filter needs a case of its own for the
    // first row.
    zeros.assign(row_bytes, 0);
    prior = zeros.data();
  }
  return pixel_bytes == 4 ? unfilter<4>(type, prior, filtered, row, row_bytes)
                          : unfilter<3>(type, prior, filtered, row, row_bytes);
}

}  // namespace pemra::image
