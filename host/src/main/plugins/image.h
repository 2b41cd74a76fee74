// plugin:image: a screenshot shrunk for a bug report. In the web view the page could only decode
// a large picture after its bytes had gone through the engine's network process twice; here they
// arrive once (a large body comes through shared memory), and decoding, drawing and encoding run
// natively, the drawing and PNG encoding on every core (host/src/image/).
//
//   shrink: body = the source image's bytes (PNG, JPEG, GIF, WebP); header "options" = JSON
//           {steps: [{scale (over 0, at most 1), format: "png" | "jpeg"}, ...], quality (0 to 1,
//           for JPEG steps), maxBytes? (at most, and by default, the bug report's 2097152)}.
//           Answers the first step's encoding of at most maxBytes as bytes: its width and height
//           (32-bit big-endian each), then the PNG or JPEG file; null when no step fits.
//
// Shrinks run one at a time, so that the memory a large picture takes is never taken twice.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "image/shrink.h"
#include "main/command.h"

namespace pemra {

// The request a shrink's headers describe, or the error text.
std::optional<std::string> parse_shrink_request(const Invoke& inv, image::ShrinkRequest* out);

std::unique_ptr<Plugin> make_image_plugin();

}  // namespace pemra
