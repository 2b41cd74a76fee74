/*
 * Tests the built-in configuration, the update address made from it and the version parser. The
 * expected values are written out here, so a change to a default or to the version number has to
 * be made in this file as well.
 */
#include "app_config.h"

#include <gtest/gtest.h>

#include "main/assets.h"

namespace pemra {
namespace {

TEST(AppConfig, HoldsTheBuiltInValues) {
  const AppContext ctx = build_context(embedded_assets());
  const AppConfig& c = ctx.config;
  EXPECT_EQ(c.product_name, "Pemra");
  EXPECT_EQ(c.identifier, "app.pemra.desktop");
  // The extra parentheses keep the preprocessor from splitting the braces at their commas.
  EXPECT_EQ(ctx.version, (SemVer{1, 0, 5}));
  ASSERT_EQ(c.windows.size(), 1u);
  const WindowConfig& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Pemra");
  EXPECT_EQ(w.width, 1024.0);
  EXPECT_EQ(w.height, 768.0);
  EXPECT_TRUE(w.resizable && w.decorations && w.create);
  EXPECT_FALSE(w.center || w.maximized || w.fullscreen);
  EXPECT_EQ(c.plugins.size(), 1u);
  EXPECT_EQ(c.plugins.at("updater").at("windows").at("installMode"), "passive");
}

TEST(AppConfig, UpdateUrlEndsInTargetArchAndVersion) {
  const AppConfig c = make_app_config();
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  const std::string url =
      fill_update_url(c.updater.endpoints[0], update_target(), update_arch(), c.version);
  // Only the start and the end are compared: the origin comes from `api_origin()`, while the
  // literal ending shows that target, architecture and version were filled in, in that order.
  EXPECT_TRUE(url.starts_with(std::string(api_origin()))) << url;
  EXPECT_TRUE(url.ends_with("/desktop/update/linux/x86_64/1.0.5")) << url;
}

TEST(AppConfig, ParsesVersions) {
  const struct {
    const char* text;
    std::optional<SemVer> want;
  } cases[] = {
      {"1.0.5", SemVer{1, 0, 5}}, {"10.20.30", SemVer{10, 20, 30}}, {"1.0", std::nullopt},
      {"1.0.5.1", std::nullopt},  {"1.-1.5", std::nullopt},         {"v1.0.5", std::nullopt},
      {"", std::nullopt},         {"1..5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_semver(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace pemra
