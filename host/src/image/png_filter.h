// PNG's row filters, chosen row by row: each row is written as the difference from its left,
// upper or both neighbours that leaves the smallest numbers, which deflate then compresses best
// (the heuristic the PNG specification recommends: the least sum of absolute values); and undone
// when a PNG is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pemra::image {

class RowFilter {
 public:
  // For rows of `row_bytes` bytes with `pixel_bytes` bytes a pixel.
  RowFilter(std::size_t row_bytes, int pixel_bytes);

  // `row` filtered against `prior` (the row above; nullptr for the first row) into `out`: the
  // filter type, then `row_bytes` filtered bytes.
  void filter(const std::uint8_t* prior, const std::uint8_t* row, std::uint8_t* out);

 private:
  std::size_t row_bytes_;
  std::size_t pixel_bytes_;
  std::vector<std::uint8_t> zero_row_;
};

// A filtered row made a row of bytes again: `filtered` (the row's bytes after its filter type
// byte) into `row`, against `prior` (the row above, already unfiltered; nullptr for the first row).
// `row` may lie up to the filter type byte before `filtered` in the same buffer, as when a decoded
// stream is unfiltered in place. `pixel_bytes` is 3 or 4. False for a filter type that does not
// exist.
bool unfilter_row(std::uint8_t type, const std::uint8_t* prior, const std::uint8_t* filtered,
                  std::uint8_t* row, std::size_t row_bytes, int pixel_bytes);

}  // namespace pemra::image
