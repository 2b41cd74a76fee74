/*
 * Tests the access table that decides which window label may call which command, and the scopes
 * that go with a command. `check` yields an error text when it refuses and nothing when it allows,
 * so EXPECT_FALSE on it means allowed.
 */
#include "main/acl.h"

#include <gtest/gtest.h>

namespace pemra {
namespace {

TEST(Acl, EveryGrantedCommandIsOpenToMainOnly) {
  const auto& table = capability_table();
  // Exact counts here and below make any added or dropped grant fail until the test is changed
  // with it.
  ASSERT_EQ(table.allowed.size(), 150u);
  std::size_t scoped = 0;
  for (const auto& [name, grants] : table.allowed) {
    ASSERT_EQ(grants.size(), 1u) << name;
    EXPECT_FALSE(acl().check(name, "main")) << name;
    EXPECT_TRUE(acl().check(name, "other")) << name;
    if (grants[0].scope) ++scoped;
  }
  EXPECT_EQ(scoped, 6u);
  EXPECT_TRUE(table.denied.empty());
}

TEST(Acl, RefusesCommandsOutsideTheTable) {
  // Includes incomplete names, such as a plugin without a command and the empty string.
  for (const char* cmd :
       {"plugin:window|set_title", "plugin:fs|fstat", "plugin:fs|rename", "plugin:shell|open",
        "plugin:fs", "plugin:|", "sql_transaction_begin", ""}) {
    const auto err = acl().check(cmd, "main");
    ASSERT_TRUE(err) << cmd;
    EXPECT_NE(err->find("not allowed"), std::string::npos) << *err;
  }
  // A granted command, refused because of the label, which the error must name.
  const auto err = acl().check("plugin:fs|read_file", "other");
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("'other'"), std::string::npos) << *err;
}

TEST(Acl, ResolvesCommandAndGlobalScopes) {
  const CommandScope fetch = acl().scope("plugin:http|fetch");
  EXPECT_EQ(fetch.allow.size(), 5u);
  const CommandScope open = acl().scope("plugin:opener|open_url");
  ASSERT_EQ(open.allow.size(), 2u);
  EXPECT_EQ(open.allow[0].url, "https://*");
  const CommandScope fs = acl().scope("plugin:fs|write_file");
  ASSERT_EQ(fs.allow.size(), 1u);
  EXPECT_EQ(fs.allow[0].path, "$APPDATA/**");
  EXPECT_TRUE(acl().scope("plugin:os|hostname").allow.empty());
}

TEST(Acl, DeniedEntriesWinOverGrants) {
  CapabilityTable t = capability_table();
  // Changes a copy, so the shared table stays as it is. The pattern "ma*" matches "main", and only
  // the command named here becomes refused.
  t.denied["plugin:fs|remove"] = {Grant{{"ma*"}, {}, std::nullopt}};
  const Acl custom(t);
  EXPECT_TRUE(custom.check("plugin:fs|remove", "main"));
  EXPECT_FALSE(custom.check("plugin:fs|exists", "main"));
}

}  // namespace
}  // namespace pemra
