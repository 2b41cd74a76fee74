/*
 * Builds the compiled-in configuration and the updater's request address. build_context makes the
 * configuration around the start-up script hash of the asset table, then parses its version text,
 * so a malformed version stops it with an exception. The updater settings exist twice, as a struct
 * and as JSON under the plugin name, the second copied from the first. fill_update_url turns an
 * endpoint template into a plain address.
 */
#include "app_config.h"

#include <charconv>
#include <stdexcept>

#include "build_settings.h"
#include "content_security_policy.h"
#include "main/assets.h"
#include "main/router.h"

namespace pemra {

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  int* parts[] = {&v.major, &v.minor, &v.patch};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const char* begin = text.data() + pos;
    const char* end = text.data() + text.size();
    // from_chars would accept a minus sign for an int, so the first character must be a digit:
    // "1.-2.3" is refused here.
    if (begin == end || *begin < '0' || *begin > '9') return std::nullopt;
    auto [ptr, ec] = std::from_chars(begin, end, *parts[i]);
    // A number too large for an int ends here too, as from_chars reports it out of range.
    if (ec != std::errc()) return std::nullopt;
    pos = static_cast<std::size_t>(ptr - text.data());
  }
  // Text left after the third number refuses the whole, as in "1.0.5-beta".
  if (pos != text.size()) return std::nullopt;
  return v;
}

nlohmann::json UpdaterConfig::to_json() const {
  // The doubled braces make "windows" an object; a single pair would become a two-element array.
  return {{"endpoints", endpoints},
          {"pubkey", pubkey},
          {"windows", {{"installMode", windows_install_mode}}}};
}

std::string_view api_origin() {
  return PEMRA_API_ORIGIN;
}

AppConfig make_app_config(std::string_view startup_script_hash) {
  AppConfig c;
  c.csp = content_security_policy(startup_script_hash, api_origin(), kCommandOrigin);
  c.windows.push_back(WindowConfig{});
  c.updater.endpoints = {std::string(api_origin()) +
                         "/desktop/update/{{target}}/{{arch}}/{{current_version}}"};
  c.updater.pubkey = std::string(updater_pubkey());
  // This is a snapshot, so it has to follow the endpoints and key above; later changes to
  // c.updater don't reach it.
  c.plugins["updater"] = c.updater.to_json();
  return c;
}

std::string_view update_target() {
  return "linux";
}

std::string_view update_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "unknown";
#endif
}

std::string fill_update_url(std::string_view url_template, std::string_view target,
                            std::string_view arch, std::string_view current_version) {
  std::string out(url_template);
  const std::pair<std::string_view, std::string_view> subs[] = {
      {"{{target}}", target}, {"{{arch}}", arch}, {"{{current_version}}", current_version}};
  for (const auto& [key, value] : subs) {
    // The search resumes behind the inserted value, so a value that contains its own placeholder
    // can't loop forever.
    for (auto at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size())) {
      out.replace(at, key.size(), value);
    }
  }
  return out;
}

AppContext build_context(const AssetTable& assets) {
  AppContext ctx;
  ctx.config = make_app_config(assets.startup_script_hash());
  const auto version = parse_semver(ctx.config.version);
  if (!version)
    throw std::runtime_error("invalid version in the built-in configuration: " +
                             ctx.config.version);
  ctx.version = *version;
  // Only the address is kept, so the table must outlive the context.
  ctx.assets = &assets;
  return ctx;
}

}  // namespace pemra
