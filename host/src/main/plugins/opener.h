// plugin:opener: opens a web URL with the user's default handler (through GIO, never a shell).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/command.h"
#include "main/url_scope.h"

namespace pemra {

// Opens a checked, normalised URL; an error text on failure.
using UrlLauncher = std::function<std::optional<std::string>(const std::string& url)>;

// GIO's default handler for the URL's scheme; with PEMRA_TEST_OPENER_LOG set, the URL is appended
// as one line to that file instead, so tests observe what would have been opened.
UrlLauncher default_url_launcher();

std::unique_ptr<Plugin> make_opener_plugin(UrlScope scope,
                                           UrlLauncher launcher = default_url_launcher());

}  // namespace pemra
