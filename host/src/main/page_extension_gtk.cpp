#include "main/page_extension_gtk.h"

#include <glib/gstdio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "main/log.h"

namespace pemra {
namespace {

constexpr const char* kFileName = "libpemra-page-extension.so";

// FNV-1a over the module, naming its folder: a new build's module lands beside an old one
// instead of over a file a running web process has mapped.
std::string content_name(std::span<const unsigned char> bytes) {
  std::uint64_t h = 14695981039346656037ULL;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ULL;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

}  // namespace

void add_page_extension(WebKitWebContext* context) {
  const char* off = std::getenv("PEMRA_NO_SHARED_BYTES");
  if (off != nullptr && *off != '\0' && std::string(off) != "0") return;
  const std::span<const unsigned char> module = embedded_page_extension();
  if (module.empty()) return;
  // The runtime folder is the user's alone (GLib falls back to the cache folder without one).
  const std::string dir = std::string(g_get_user_runtime_dir()) +
                          "/app.pemra.desktop/page-extension-" + content_name(module);
  const std::string file = dir + "/" + kFileName;
  GStatBuf st;
  const bool present =
      g_stat(file.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) == module.size();
  if (!present) {
    GError* error = nullptr;
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0 ||
        !g_file_set_contents(file.c_str(), reinterpret_cast<const gchar*>(module.data()),
                             static_cast<gssize>(module.size()), &error)) {
      log::warn(log::kHostTarget, "cannot write the page's module to " + file + ": " +
                                      (error != nullptr ? error->message : "no folder"));
      if (error != nullptr) g_error_free(error);
      return;
    }
  }
  webkit_web_context_set_web_extensions_directory(context, dir.c_str());
}

}  // namespace pemra
