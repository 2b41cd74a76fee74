/*
 * Checks which file paths the page may use: those inside the app's data folder, and single paths
 * picked in a dialog. The scope is built from the real capability table, with its folder variables
 * resolved under a temporary home, so each test creates that home first. check returns a value
 * when it refuses a path and nothing when it allows it.
 */
#include "main/path_scope.h"

#include <gtest/gtest.h>

#include <fstream>

#include "main/base_dirs.h"
#include "main/plugins/fs.h"
#include "temp_home.h"

namespace pemra {
namespace {
namespace fs = std::filesystem;

PathScope app_scope() {
  return PathScope(capability_table().global_scopes.at("fs"),
                   [](std::string_view var) { return base_dir_by_variable(var); });
}

TEST(PathScope, AppDataFolderAndNothingElse) {
  testing::TempHome home;
  const PathScope scope = app_scope();
  const fs::path app = *base_dir(14);
  ASSERT_EQ(app, home.app_dir());
  fs::create_directories(home.root() / "outside");
  fs::create_symlink(home.root() / "outside", app / "escape");
  fs::create_directories(app / "attachments" / "u1");
  fs::create_symlink(app / "attachments", app / "inner-link");

  // Allowed paths need not exist, as "u2" shows. "../" may be used as long as the result stays
  // inside. A sibling folder that only shares the name's beginning ("...2/x") is outside, and
  // symlinks are judged by where they lead.
  const struct {
    std::string path;
    bool allowed;
  } cases[] = {
      {app.string(), true},
      {(app / "registry.json").string(), true},
      {(app / "attachments/u1/a.bin").string(), true},
      {(app / "attachments/u1/../u2/./b.bin").string(), true},
      {app.string() + "/", true},
      {(app / "inner-link/u1").string(), true},
      {(app / "../x").string(), false},
      {(app / "attachments/../../x").string(), false},
      {home.app_dir().string() + "2/x", false},
      {(app / "escape").string(), false},
      {(app / "escape/secret.txt").string(), false},
      {(app / "escape/../registry.json").string(),
       false},  // ".." after a symlink leaves the folder
      {"/etc/passwd", false},
      {"registry.json", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!scope.check(c.path).has_value(), c.allowed) << c.path;
  }
}

TEST(PathScope, DialogPickedPathsOnly) {
  testing::TempHome home;
  PathScope scope = app_scope();
  const fs::path picked = home.root() / "Downloads" / "pemra-export-2026-12-14.zip";
  EXPECT_TRUE(scope.check(picked.string()));
  // Grants exactly this path. Another spelling of it with "./" is accepted too, but its folder,
  // its neighbours and anything below it stay refused.
  scope.allow_picked(picked);
  EXPECT_FALSE(scope.check(picked.string()));
  EXPECT_FALSE(scope.check((home.root() / "Downloads/./pemra-export-2026-12-14.zip").string()));
  EXPECT_TRUE(scope.check((home.root() / "Downloads" / "other.zip").string()));
  EXPECT_TRUE(scope.check((home.root() / "Downloads").string()));
  EXPECT_TRUE(scope.check((picked / "x").string()));
}

}  // namespace
}  // namespace pemra
