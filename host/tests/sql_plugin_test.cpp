// The SQL plugin's load, settings of its connections, the statement cache and reads run against
// a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "main/kept_buffers.h"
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
  RowsWriter seen;
  for (const char* v : {"one", "two"}) {
    auto r = conn->run("SELECT ? AS v", {std::string(v)},
                       [&](sqlite3_stmt* stmt, bool first) { return seen.add(stmt, first); });
    ASSERT_TRUE(r.ok()) << r.error();
  }
  EXPECT_EQ(rows_to_json(seen.take()).dump(), R"([{"v":"one"},{"v":"two"}])");
  // A statement that failed half-way is reset: it holds no lock and runs again.
  ASSERT_TRUE(conn->run("INSERT INTO a VALUES (1)", {}).ok());
  EXPECT_FALSE(conn->run("SELECT abs(-9223372036854775807 - 1) FROM a", {}).ok());
  EXPECT_FALSE(conn->in_transaction());
  conn.reset();
  std::filesystem::remove_all(dir);
}

TEST(SqlConnection, AReadUntilADeadlineAnswersOnlyWhatRanWholeAndChangesNothing) {
  const auto dir = make_temp_dir();
  auto opened = sqlite::Connection::open(dir / "r.db");
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto conn = opened.take();
  ASSERT_TRUE(conn->run("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2)", {}).ok());
  using Clock = std::chrono::steady_clock;
  const auto later = [] { return Clock::now() + std::chrono::seconds(30); };
  const auto read = [&](const std::string& sql, Clock::time_point deadline) -> std::string {
    RowsWriter rows;
    auto r = conn->run_read_until(
        sql, {}, [&](sqlite3_stmt* stmt, bool first) { return rows.add(stmt, first); }, deadline);
    if (!r) return "nothing";
    if (!r->ok()) return "error: " + r->error();
    return rows_to_json(rows.take()).dump();
  };
  const std::string long_read =
      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200000) "
      "SELECT count(*) AS n FROM c";
  const struct {
    std::string sql;
    bool deadline_passed;
    const char* answer;
  } cases[] = {
      {"SELECT x FROM t ORDER BY x", false, R"([{"x":1},{"x":2}])"},
      {"SELECT nope FROM t", false, "error: sqlite error 1: no such column: nope"},
      {"DELETE FROM t WHERE x = 1 RETURNING x", false, "nothing"},
      {"SELECT 1; DELETE FROM t WHERE x = 2", false, "nothing"},
      {"  pragma busy_timeout", false, "nothing"},
      {long_read, true, "nothing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.sql, c.deadline_passed ? Clock::now() : later()), c.answer) << c.sql;
  }
  EXPECT_EQ(read("SELECT count(*) AS n FROM t", later()), R"([{"n":2}])");

  // A read given up is left to the ordinary way for its next calls, then tried again.
  int passed_over = 0;
  while (read(long_read, later()) == "nothing" && passed_over < 100) ++passed_over;
  EXPECT_GT(passed_over, 0);
  EXPECT_LT(passed_over, 100);
  EXPECT_EQ(read(long_read, later()), R"([{"n":200000}])");

  // A database another connection holds is not waited for, and the connection waits again after.
  auto other = sqlite::Connection::open(dir / "r.db");
  ASSERT_TRUE(other.ok()) << other.error();
  ASSERT_TRUE(other.value()->exec("BEGIN EXCLUSIVE").ok());
  EXPECT_EQ(read("SELECT x FROM t", later()), "nothing");
  ASSERT_TRUE(other.value()->exec("ROLLBACK").ok());
  RowsWriter timeout;
  ASSERT_TRUE(conn->run("PRAGMA busy_timeout", {},
                        [&](sqlite3_stmt* stmt, bool first) { return timeout.add(stmt, first); })
                  .ok());
  EXPECT_EQ(rows_to_json(timeout.take()).dump(), R"([{"timeout":5000}])");
  EXPECT_FALSE(conn->in_transaction());
  other.value().reset();
  conn.reset();
  std::filesystem::remove_all(dir);
}

TEST(RowsWriter, ARowPastTheLimitIsRefusedAndLeavesNothingOfItself) {
  const auto dir = make_temp_dir();
  auto opened = sqlite::Connection::open(dir / "l.db");
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto conn = opened.take();
  // The second row passes the limit at its last value, after an integer and a short text of its
  // own were written; each kind of value that can do so.
  constexpr std::size_t kLimit = 256;
  for (const char* last : {"randomblob(300)", "printf('%.300c', 'x')", "printf('%.2000c', 'x')",
                           "'é' || printf('%.300c', 'x')"}) {
    SCOPED_TRACE(last);
    RowsWriter writer(kLimit);
    const std::string sql = std::string("WITH v(i, t) AS (VALUES (1, 'short'), (2, ") + last +
                            ")) SELECT i, 'abc' AS s, t FROM v";
    auto r =
        conn->run(sql, {}, [&](sqlite3_stmt* stmt, bool first) { return writer.add(stmt, first); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), rows_too_large_text(kLimit));
    EXPECT_EQ(rows_to_json(writer.take()).dump(), R"([{"i":1,"s":"abc","t":"short"}])");
  }
  conn.reset();
  std::filesystem::remove_all(dir);
}

TEST(RowsWriter, ALargeReplyInABufferKeptFromALongerOneIsExactlyItsRows) {
  const auto dir = make_temp_dir();
  auto opened = sqlite::Connection::open(dir / "r.db");
  ASSERT_TRUE(opened.ok()) << opened.error();
  auto conn = opened.take();
  // Past the size where a reply moves into a kept buffer, and again into the reservation of its
  // limit; each reply goes back to the kept buffers as a sent one does.
  for (const int rows : {6000, 1500, 20000, 700}) {
    SCOPED_TRACE(rows);
    RowsWriter writer;
    const std::string sql =
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
        std::to_string(rows) + ") SELECT i, zeroblob(1000) AS b FROM c";
    auto r =
        conn->run(sql, {}, [&](sqlite3_stmt* stmt, bool first) { return writer.add(stmt, first); });
    ASSERT_TRUE(r.ok()) << r.error();
    Bytes reply = writer.take();
    const Json decoded = rows_to_json(reply);
    ASSERT_EQ(decoded.size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(decoded.back()["i"], rows);
    kept_buffers::give(std::move(reply));
  }
  conn.reset();
  std::filesystem::remove_all(dir);
}

// Waiting without a thread: the connection or the error goes to the callback, exactly once.
TEST(SqlPool, AsyncAcquireAndCloseAnswerTheirCallbacksWithoutWaiting) {
  const auto dir = make_temp_dir();
  sqlite::PoolOptions options;
  options.max_connections = 1;
  options.acquire_timeout = std::chrono::milliseconds(100);
  auto pool = sqlite::Pool::create([&] { return sqlite::Connection::open(dir / "p.db"); }, options);
  auto held = pool->acquire();
  ASSERT_TRUE(held.ok()) << held.error();
  std::mutex m;  // the timer answers on its own thread
  std::condition_variable cv;
  std::vector<std::string> answers;
  sqlite::PooledConnection second;
  const auto record = [&](sqlite::Result<sqlite::PooledConnection> r) {
    std::lock_guard lock(m);
    answers.push_back(r.ok() ? "connection" : r.error());
    if (r.ok()) second = r.take();
    cv.notify_all();
  };
  const auto answered = [&](std::size_t n) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return answers.size() >= n; });
    return answers.back();
  };
  pool->acquire_async(record);
  pool->acquire_async(record);
  EXPECT_EQ(pool->waiting_callers(), 2u);
  held.value().release();  // goes to the first waiter, on this thread
  EXPECT_EQ(answered(1), "connection");
  // The second times out on the pool's timer.
  EXPECT_EQ(answered(2), "timed out waiting for a database connection: all 1 are in use");
  pool->acquire_async(record);
  bool closed = false;
  pool->close_async([&] { closed = true; });
  EXPECT_EQ(answered(3), "the database pool is closed");
  EXPECT_FALSE(closed);  // one connection is still in use
  second.release();
  EXPECT_TRUE(closed);
  EXPECT_EQ(pool->open_connections(), 0u);
  std::filesystem::remove_all(dir);
}

// A commit that grows the write-ahead log past its size leaves the copying back into the database
// file to the pool: the commit does not wait for it, and the connection is back at once. A log
// far past its size is copied back before the connection is handed out again.
TEST(SqlPool, AGrownLogIsCopiedBackAfterTheCommitNotInIt) {
  for (const int rows : {12, 60}) {
    SCOPED_TRACE(rows);
    const auto dir = make_temp_dir();
    const auto file = dir / "p.db";
    sqlite::ConnectionOptions options;
    options.checkpoint_after_frames = 8;
    auto pool = sqlite::Pool::create([&] { return sqlite::Connection::open(file, options); });
    auto conn = pool->acquire();
    ASSERT_TRUE(conn.ok()) << conn.error();
    ASSERT_TRUE(conn.value()->exec("PRAGMA journal_mode = WAL").ok());
    ASSERT_TRUE(conn.value()->exec("CREATE TABLE t (b BLOB)").ok());
    const auto before = std::filesystem::file_size(file);
    const auto copied = [&] { return std::filesystem::file_size(file) > before + rows * 3000u; };
    // A page a row.
    auto wrote = conn.value()->run(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(rows) + ") INSERT INTO t (b) SELECT zeroblob(3000) FROM n",
        {});
    ASSERT_TRUE(wrote.ok()) << wrote.error();
    EXPECT_FALSE(copied());  // the rows are in the log alone
    conn.value().release();
    EXPECT_EQ(pool->idle_connections(), 1u);
    if (rows > 4 * options.checkpoint_after_frames) EXPECT_TRUE(copied());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!copied() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(copied());
    pool->close();
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace pemra::testing
