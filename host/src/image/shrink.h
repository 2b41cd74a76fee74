// A screenshot shrunk for a bug report: the source decoded once, then drawn and encoded at each
// step of the ladder the page hands in, until an encoding fits. An encoding stops as soon as it
// passes the limit, so a step that cannot fit costs only the bytes up to it.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "main/command.h"

namespace pemra::image {

// The most bytes a screenshot may take: the bug report's limit.
inline constexpr std::size_t kScreenshotMaxBytes = 2097152;

enum class Format { Png, Jpeg };

struct Step {
  double scale = 1;  // over 0, at most 1
  Format format = Format::Png;
};

struct ShrinkRequest {
  std::vector<Step> steps;
  int jpeg_quality = 90;                        // 0 to 100
  std::size_t max_bytes = kScreenshotMaxBytes;  // inclusive
};

struct Shrunk {
  Bytes bytes;  // the encoding
  int width = 0;
  int height = 0;
};

struct NothingFits {};

// The first step's encoding that fits; NothingFits; or why the source could not be shrunk (it
// does not decode, it has too many pixels, an encoder failed).
std::variant<Shrunk, NothingFits, std::string> shrink_image(const Bytes& source,
                                                            const ShrinkRequest& request);

}  // namespace pemra::image
