// The SQL plugin's load, settings of its connections, and the statement cache.
#include <gtest/gtest.h>

#include <fstream>

#include "sql_fixture.h"
#include "sql_tx/row.h"
#include "sqlite/connection.h"

namespace pemra::testing {
namespace {

using SqlPluginTest = SqlFixture;

TEST_F(SqlPluginTest, LoadCreatesThePlainFileNameInTheAppDirectoryOnly) {
  EXPECT_EQ(load("sqlite:qira_login.db"), "\"sqlite:qira_login.db\"");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "qira_login.db"));
  const std::pair<const char*, const char*> refused[] = {
      {"qira.db", "database name must start with \"sqlite:\": qira.db"},
      {"sqlite:", "database file must be a plain file name: sqlite:"},
      {"sqlite:..", "database file must be a plain file name: sqlite:.."},
      {"sqlite:../x.db", "database file must be a plain file name: sqlite:../x.db"},
      {"sqlite:/tmp/x.db", "database file must be a plain file name: sqlite:/tmp/x.db"},
  };
  for (const auto& [name, error] : refused) {
    EXPECT_EQ(load(name), "error: " + std::string(error));
    EXPECT_EQ(databases_->find(name), nullptr);
  }
  std::ofstream(dir_ / "junk.db") << "this is not a database, only some text that is long enough";
  const std::string junk = load("sqlite:junk.db");
  EXPECT_NE(junk.find("file is not a database"), std::string::npos) << junk;
  EXPECT_EQ(databases_->find("sqlite:junk.db"), nullptr);
}

TEST_F(SqlPluginTest, ConnectionsHaveForeignKeysAndTheBusyTimeout) {
  ASSERT_EQ(load(), "\"sqlite:test.db\"");
  EXPECT_EQ(select("PRAGMA foreign_keys"), R"([{"foreign_keys":1}])");
  EXPECT_EQ(select("PRAGMA busy_timeout"), R"([{"timeout":5000}])");
  ASSERT_EQ(begin(1), "null");
  EXPECT_EQ(tx_select(1, "PRAGMA foreign_keys"), R"([{"foreign_keys":1}])");
}

TEST_F(SqlPluginTest, LoadAgainReplacesThePool) {
  ASSERT_EQ(load(), "\"sqlite:test.db\"");
  auto first = databases_->find("sqlite:test.db");
  ASSERT_EQ(exec("CREATE TABLE t(x); INSERT INTO t VALUES (1)"), "[1,1]");
  ASSERT_EQ(load(), "\"sqlite:test.db\"");
  EXPECT_NE(databases_->find("sqlite:test.db"), first);
  EXPECT_EQ(select("SELECT x FROM t"), R"([{"x":1}])");
  EXPECT_EQ(call("plugin:sql|close", {{"db", "sqlite:nope.db"}}),
            "error: database not loaded: sqlite:nope.db");
  EXPECT_EQ(call("plugin:sql|close", {{"db", "sqlite:test.db"}}), "null");
  EXPECT_EQ(select("SELECT 1"), "error: the database pool is closed");
}

TEST(SqlConnection, StatementCacheKeepsAtMostItsCapacity) {
  const auto dir = make_temp_dir();
  auto opened = sqlite::Connection::open(dir / "c.db");
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto conn = opened.take();
  for (int i = 0; i < 150; ++i) {
    ASSERT_TRUE(conn->run("SELECT " + std::to_string(i), {}).ok());
  }
  EXPECT_EQ(conn->cached_statements(), 100u);
  // Several statements in one text are not kept; a cached statement runs again with new values.
  ASSERT_TRUE(conn->run("CREATE TABLE a(x); CREATE TABLE b(y)", {}).ok());
  EXPECT_EQ(conn->cached_statements(), 100u);
  std::vector<std::string> seen;
  for (const char* v : {"one", "two"}) {
    auto r = conn->run("SELECT ? AS v", {std::string(v)}, [&](sqlite3_stmt* stmt) {
      seen.push_back(read_row(stmt)["v"].get<std::string>());
      return std::string();
    });
    ASSERT_TRUE(r.ok()) << r.error();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
  // A statement that failed half-way is reset: it holds no lock and runs again.
  ASSERT_TRUE(conn->run("INSERT INTO a VALUES (1)", {}).ok());
  EXPECT_FALSE(conn->run("SELECT abs(-9223372036854775807 - 1) FROM a", {}).ok());
  EXPECT_FALSE(conn->in_transaction());
  conn.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pemra::testing
