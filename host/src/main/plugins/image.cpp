/*
 * Serves the page's shrink call by parsing the options header into a request, running
 * image::shrink_image on the body and packing the result. The header is checked in full before the
 * lock is taken, so a bad request gets its error without waiting for a running shrink. The result
 * is a variant with three outcomes: an error text, nothing that fits (answered as null) or a
 * picture (answered as bytes). Exceptions from the shrink become error replies.
 */
#include "main/plugins/image.h"

#include <cmath>
#include <exception>
#include <mutex>
#include <utility>

#include "main/plugin_base.h"

namespace pemra {
namespace {

// More steps than any ladder has; each one may cost an encoding.
constexpr std::size_t kMaxSteps = 16;

std::string invalid(const std::string& why) {
  return "invalid header options: " + why;
}

std::optional<std::string> parse_step(const Json& step, image::Step* out) {
  if (!step.is_object()) return invalid("a step must be an object");
  const auto scale = step.find("scale");
  if (scale == step.end() || !scale->is_number()) return invalid("a step's scale must be a number");
  out->scale = scale->get<double>();
  // The negated form refuses NaN too, since both comparisons are false for it.
  if (!(out->scale > 0 && out->scale <= 1))
    return invalid("a step's scale must be over 0 and at most 1");
  const auto format = step.find("format");
  // A format that is not a JSON string compares unequal to both names and ends in the error below.
  if (format != step.end() && *format == "png") {
    out->format = image::Format::Png;
  } else if (format != step.end() && *format == "jpeg") {
    out->format = image::Format::Jpeg;
  } else {
    return invalid("a step's format must be \"png\" or \"jpeg\"");
  }
  return std::nullopt;
}

// The shrink's answer: the size, then the file.
Bytes with_size(const image::Shrunk& shrunk) {
  Bytes out;
  out.reserve(8 + shrunk.bytes.size());
  // Shifting puts the high byte first whatever the host's byte order: a width of 1280 (0x500) is
  // written as 00 00 05 00.
  for (const int side : {shrunk.width, shrunk.height}) {
    const auto v = static_cast<std::uint32_t>(side);
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
  }
  out.insert(out.end(), shrunk.bytes.begin(), shrunk.bytes.end());
  return out;
}

class ImagePlugin final : public TablePlugin {
 public:
  ImagePlugin() : TablePlugin("image") {
    add("shrink", [this](const Invoke& inv) { return shrink(inv); });
  }

 private:
  Reply shrink(const Invoke& inv) {
    image::ShrinkRequest request;
    if (auto err = parse_shrink_request(inv, &request)) return Reply::error(std::move(*err));
    std::lock_guard one_at_a_time(mutex_);
    try {
      auto result = image::shrink_image(inv.body, request);
      if (auto* error = std::get_if<std::string>(&result)) return Reply::error(std::move(*error));
      if (std::holds_alternative<image::NothingFits>(result)) return Reply::json(nullptr);
      return Reply::bytes(with_size(std::get<image::Shrunk>(result)));
    } catch (const std::bad_alloc&) {
      return Reply::error("The image could not be shrunk: out of memory");
    } catch (const std::exception& e) {
      return Reply::error(std::string("The image could not be shrunk: ") + e.what());
    }
  }

  std::mutex mutex_;
};

}  // namespace

std::optional<std::string> parse_shrink_request(const Invoke& inv, image::ShrinkRequest* out) {
  const auto header = inv.headers.find("options");
  if (header == inv.headers.end()) return invalid("missing");
  // With false as the last argument, bad JSON gives a discarded value instead of an exception;
  // this parse runs outside shrink's try block.
  const Json options = Json::parse(header->second, nullptr, false);
  if (options.is_discarded() || !options.is_object()) return invalid("expected a JSON object");
  const auto steps = options.find("steps");
  if (steps == options.end() || !steps->is_array() || steps->empty() || steps->size() > kMaxSteps)
    return invalid("steps must be a list of 1 to " + std::to_string(kMaxSteps) + " steps");
  // Sized first so that parse_step fills each step in place. On an error the request is left half
  // filled and must not be used.
  out->steps.resize(steps->size());
  for (std::size_t i = 0; i < steps->size(); ++i) {
    if (auto err = parse_step((*steps)[i], &out->steps[i])) return err;
  }
  // Quality is rounded, not cut: 0.29 * 100 is slightly under 29 in floating point, and a plain
  // cast would give 28.
  const auto quality = options.find("quality");
  if (quality == options.end() || !quality->is_number() || !(quality->get<double>() >= 0) ||
      quality->get<double>() > 1)
    return invalid("quality must be a number from 0 to 1");
  // As the web view's encoder reads it.
  out->jpeg_quality = static_cast<int>(std::lround(quality->get<double>() * 100));
  out->max_bytes = image::kScreenshotMaxBytes;
  const auto max_bytes = options.find("maxBytes");
  // An explicit null counts as absent and keeps the default set above.
  if (max_bytes != options.end() && !max_bytes->is_null()) {
    if (!max_bytes->is_number_unsigned() || max_bytes->get<std::uint64_t>() == 0)
      return invalid("maxBytes must be a whole number over 0");
    // The minimum is taken in 64 bits, before the cast to size_t. A larger request is lowered to
    // the limit, not refused.
    out->max_bytes = static_cast<std::size_t>(
        std::min<std::uint64_t>(max_bytes->get<std::uint64_t>(), image::kScreenshotMaxBytes));
  }
  return std::nullopt;
}

std::unique_ptr<Plugin> make_image_plugin() {
  return std::make_unique<ImagePlugin>();
}

}  // namespace pemra
