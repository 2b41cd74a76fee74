// plugin:clipboard: the image on the system clipboard as PNG bytes, for the page's paste. WebKitGTK
// hands a paste event no image at all, so the page asks the host for it. The desktop application
// reads the clipboard with GTK (clipboard_gtk.h); a host without a window has no clipboard.
//
//   read_image {maxBytes?} -> the PNG bytes, or null when the clipboard holds no image; an error
//   when the image is larger than maxBytes (at most, and by default, kClipboardImageMaxBytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "main/command.h"

namespace pemra {

// The largest attachment the page accepts from another device, so the largest worth pasting.
inline constexpr std::uint32_t kClipboardImageMaxBytes = 1u << 30;

// The limit a read_image call asks for: its `maxBytes`, never above kClipboardImageMaxBytes.
std::optional<std::string> parse_clipboard_limit(const Json& args, std::uint32_t* max_bytes);

// Whether the bytes begin with the PNG signature.
bool has_png_signature(const std::uint8_t* data, std::size_t size);

// The error of an image over the limit.
std::string clipboard_image_too_large(std::size_t size, std::uint32_t max_bytes);

// plugin:clipboard of the window-less host: there is no clipboard, so never an image.
std::unique_ptr<Plugin> make_headless_clipboard_plugin();

}  // namespace pemra
