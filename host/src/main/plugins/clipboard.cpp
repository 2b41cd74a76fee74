/*
 * Settles how many bytes of clipboard image a call may ask for, recognises PNG data by its first
 * bytes and words the error for an oversized image. The plugin built here has no clipboard to
 * read, so it only checks the limit and then answers null.
 */
#include "main/plugins/clipboard.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "main/plugin_base.h"
#include "main/plugins/args.h"

namespace pemra {

std::optional<std::string> parse_clipboard_limit(const Json& args, std::uint32_t* max_bytes) {
  *max_bytes = kClipboardImageMaxBytes;
  if (!args.is_object() || !args.contains("maxBytes") || args["maxBytes"].is_null())
    return std::nullopt;
  std::uint32_t asked = 0;
  // Zero passes and gives a limit of 0, while a negative or fractional number is an error. A
  // request for 2147483648 is accepted but lowered to 1073741824.
  if (auto err = args::uint32(args, "maxBytes", &asked)) return err;
  *max_bytes = std::min(asked, kClipboardImageMaxBytes);
  return std::nullopt;
}

bool has_png_signature(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1a, '\n'};
  // The size test comes first, so memcmp never reads past a buffer shorter than 8 bytes.
  return data != nullptr && size >= kSignature.size() &&
         std::memcmp(data, kSignature.data(), kSignature.size()) == 0;
}

std::string clipboard_image_too_large(std::size_t size, std::uint32_t max_bytes) {
  return "the clipboard's image is " + std::to_string(size) + " bytes as PNG, more than the " +
         std::to_string(max_bytes) + " an attachment may hold";
}

std::unique_ptr<Plugin> make_headless_clipboard_plugin() {
  class HeadlessClipboard final : public TablePlugin {
   public:
    HeadlessClipboard() : TablePlugin("clipboard") {
      add("read_image", [](const Invoke& inv) {
        std::uint32_t max_bytes = 0;
        if (auto err = parse_clipboard_limit(inv.args, &max_bytes)) return Reply::error(*err);
        return Reply::json(nullptr);
      });
    }
  };
  return std::make_unique<HeadlessClipboard>();
}

}  // namespace pemra
