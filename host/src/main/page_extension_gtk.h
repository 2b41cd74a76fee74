// The web-process module of the shared byte transfers (shared_bytes.h). It is embedded in the
// executable, so that it always matches the host (an update replaces the executable alone), and
// written once into a folder of the user's own that WebKit loads it from.
#pragma once

#include <webkit2/webkit2.h>

#include <span>

namespace pemra {

// The module's file as built.
std::span<const unsigned char> embedded_page_extension();

// Points `context` at the module, writing it out first where it is not there yet. Without it
// (PEMRA_NO_SHARED_BYTES set, or the file cannot be written) the page sends and takes every byte
// through the command scheme.
void add_page_extension(WebKitWebContext* context);

}  // namespace pemra
