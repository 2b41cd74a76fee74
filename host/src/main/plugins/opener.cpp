/*
 * Opens a URL for the page once the scope has accepted it. The launcher is a plain function chosen
 * when the plugin is made, so the checks are the same whether it starts a program or only records
 * the URL.
 */
#include "main/plugins/opener.h"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "main/log.h"
#include "main/plugin_base.h"
#include "main/plugins/args.h"

namespace pemra {
namespace {

class OpenerPlugin final : public TablePlugin {
 public:
  OpenerPlugin(UrlScope scope, UrlLauncher launcher)
      : TablePlugin("opener"), scope_(std::move(scope)), launcher_(std::move(launcher)) {
    add("open_url", [this](const Invoke& inv) { return open_url(inv); });
  }

 private:
  Reply open_url(const Invoke& inv) {
    std::string url;
    if (auto err = args::string(inv.args, "url", &url)) return Reply::error(*err);
    // Refused, not ignored, so that a URL is not opened in a different program from the one asked
    // for. Null counts as absent.
    if (const auto with = inv.args.find("with"); with != inv.args.end() && !with->is_null()) {
      return Reply::error("opening with a chosen program is not supported");
    }
    ParsedUrl parsed;
    if (auto err = scope_.check(url, &parsed)) return Reply::error(*err);
    // Passes on the form parsed during the check, not the page's raw text.
    if (auto err = launcher_(parsed.normalized())) return Reply::error(*err);
    return Reply::json(nullptr);
  }

  UrlScope scope_;
  UrlLauncher launcher_;
};

}  // namespace

UrlLauncher default_url_launcher() {
  // Read once, when the launcher is made; later changes to the environment have no effect on it.
  // An empty value counts as unset.
  if (const char* file = std::getenv("PEMRA_TEST_OPENER_LOG"); file != nullptr && *file != '\0') {
    return [path = std::string(file)](const std::string& url) -> std::optional<std::string> {
      // Static, so copies of this launcher share one lock and their lines do not mix.
      static std::mutex mutex;
      std::lock_guard lock(mutex);
      std::ofstream out(path, std::ios::app);
      out << url << '\n';
      if (!out) return "cannot record the opened URL in " + path;
      return std::nullopt;
    };
  }
  return [](const std::string& url) -> std::optional<std::string> {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      std::string text = "failed to open " + url + ": " + (error ? error->message : "no handler");
      if (error) g_error_free(error);
      return text;
    }
    return std::nullopt;
  };
}

std::unique_ptr<Plugin> make_opener_plugin(UrlScope scope, UrlLauncher launcher) {
  return std::make_unique<OpenerPlugin>(std::move(scope), std::move(launcher));
}

}  // namespace pemra
