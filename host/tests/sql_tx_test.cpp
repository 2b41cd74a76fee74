// The transaction commands on real database files: lifecycle, ids, pool limits, failures of
// COMMIT and ROLLBACK, argument refusals and the ends of a page's transactions.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "sql_fixture.h"

namespace pemra::testing {
namespace {

class SqlTx : public SqlFixture {
 protected:
  void SetUp() override {
    SqlFixture::SetUp();
    ASSERT_EQ(load(), "\"sqlite:test.db\"");
    ASSERT_EQ(exec("PRAGMA journal_mode = WAL;"), "[0,0]");
    ASSERT_EQ(exec("CREATE TABLE t(x)"), "[0,0]");
  }
  std::string count() { return select("SELECT count(*) AS n FROM t"); }
  std::shared_ptr<sqlite::Pool> pool() { return databases_->find("sqlite:test.db"); }
};

TEST_F(SqlTx, CommitKeepsRollbackDiscardsAndEndedIdsAreUnknown) {
  EXPECT_EQ(begin(1), "null");
  EXPECT_EQ(tx_exec(1, "INSERT INTO t VALUES (?)", {1}), "1");
  EXPECT_EQ(rollback(1), "null");
  EXPECT_EQ(count(), R"([{"n":0}])");

  EXPECT_EQ(begin(2), "null");
  EXPECT_EQ(tx_exec(2, "INSERT INTO t VALUES (?)", {2}), "1");
  EXPECT_EQ(commit(2), "null");
  EXPECT_EQ(count(), R"([{"n":1}])");

  EXPECT_EQ(commit(2), "error: unknown transaction: 2");
  EXPECT_EQ(rollback(2), "null");
  EXPECT_EQ(rollback(99), "null");
  // The id is checked before the values: a bad byte array of an unknown id reports the id.
  EXPECT_EQ(tx_exec(2, "INSERT INTO t VALUES (?)", Json::array({Json::array({256})})),
            "error: unknown transaction: 2");
  EXPECT_EQ(tx_select(7, "SELECT 1"), "error: unknown transaction: 7");
  EXPECT_EQ(tx_->open_transactions(), 0u);
  EXPECT_EQ(pool()->open_connections(), pool()->idle_connections());
}

TEST_F(SqlTx, BeginOnUnknownDatabaseRegistersNothing) {
  EXPECT_EQ(begin(1, "sqlite:never.db"), "error: database not loaded: sqlite:never.db");
  EXPECT_EQ(begin(1, ""), "error: database not loaded: ");
  EXPECT_EQ(tx_->open_transactions(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "never.db"));
}

TEST_F(SqlTx, ExtremeIdsAreOrdinaryAndSharedAcrossDatabases) {
  ASSERT_EQ(load("sqlite:other.db"), "\"sqlite:other.db\"");
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(begin(0), "null");
  EXPECT_EQ(begin(max), "null");
  EXPECT_EQ(tx_exec(max, "INSERT INTO t VALUES (1)"), "1");
  EXPECT_EQ(commit(max), "null");
  EXPECT_EQ(commit(max), "error: unknown transaction: 18446744073709551615");
  // Id 0 under another database name is the same entry: the first is rolled back.
  EXPECT_EQ(tx_exec(0, "INSERT INTO t VALUES (2)"), "1");
  EXPECT_EQ(begin(0, "sqlite:other.db"), "null");
  EXPECT_EQ(tx_->open_transactions(), 1u);
  EXPECT_EQ(commit(0), "null");
  EXPECT_EQ(count(), R"([{"n":1}])");
}

TEST_F(SqlTx, BeginUnderAnOpenIdRollsTheEarlierBack) {
  EXPECT_EQ(begin(5), "null");
  EXPECT_EQ(tx_exec(5, "INSERT INTO t VALUES ('old')"), "1");
  EXPECT_EQ(begin(5), "null");
  EXPECT_EQ(tx_exec(5, "INSERT INTO t VALUES ('new')"), "1");
  EXPECT_EQ(commit(5), "null");
  EXPECT_EQ(select("SELECT x FROM t"), R"([{"x":"new"}])");
  EXPECT_EQ(pool()->open_connections(), pool()->idle_connections());
}

TEST_F(SqlTx, FailedBeginLeavesTheEntryUnderItsIdAlone) {
  ASSERT_EQ(exec("CREATE TABLE u(y)"), "[0,0]");
  EXPECT_EQ(begin(1), "null");
  EXPECT_EQ(tx_exec(1, "INSERT INTO t VALUES (1)"), "1");
  // Closing the pool makes the next begin fail before its BEGIN; the open one carries on.
  std::thread closer([&] { databases_->close("sqlite:test.db"); });
  while (!pool()->is_closed()) std::this_thread::yield();
  EXPECT_EQ(begin(1), "error: the database pool is closed");
  EXPECT_TRUE(tx_->is_open(1));
  EXPECT_EQ(commit(1), "null");
  closer.join();
}

TEST_F(SqlTx, CommitThatFailsRollsBackAndAnswersCommitsError) {
  ASSERT_EQ(exec("CREATE TABLE parent(id INTEGER PRIMARY KEY)"), "[0,0]");
  ASSERT_EQ(exec("CREATE TABLE child(p INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY "
                 "DEFERRED)"),
            "[0,0]");
  EXPECT_EQ(begin(1), "null");
  // Foreign keys are on: the deferred check fails at COMMIT.
  EXPECT_EQ(tx_exec(1, "INSERT INTO child VALUES (42)"), "1");
  const std::string failed = commit(1);
  EXPECT_NE(failed.find("FOREIGN KEY constraint failed"), std::string::npos) << failed;
  EXPECT_EQ(rollback(1), "null");  // the page's pattern after a failed commit
  EXPECT_EQ(select("SELECT count(*) AS n FROM child"), R"([{"n":0}])");
  EXPECT_EQ(pool()->open_connections(), pool()->idle_connections());
}

TEST_F(SqlTx, TransactionEndedByItsOwnSqlClosesTheConnection) {
  EXPECT_EQ(begin(1), "null");
  EXPECT_EQ(begin(2), "null");
  const std::size_t open = pool()->open_connections();
  EXPECT_EQ(tx_exec(1, "COMMIT"), "0");
  EXPECT_EQ(tx_exec(2, "ROLLBACK"), "0");
  // COMMIT fails, and ROLLBACK after it: the connection is closed, not pooled.
  EXPECT_NE(commit(1).find("no transaction is active"), std::string::npos);
  EXPECT_EQ(rollback(2), "null");
  EXPECT_EQ(pool()->open_connections(), open - 2);
  EXPECT_EQ(begin(3), "null");  // replacements can be opened
  EXPECT_EQ(commit(3), "null");
}

class SqlTxWaiting : public SqlTx {
 protected:
  std::chrono::milliseconds acquire_timeout() const override { return std::chrono::seconds(20); }
};

TEST_F(SqlTxWaiting, EleventhBeginWaitsForAConnectionAndProceeds) {
  for (std::uint64_t id = 1; id <= 10; ++id) ASSERT_EQ(begin(id), "null");
  std::string eleventh;
  std::thread waiter([&] { eleventh = begin(11); });
  while (pool()->waiting_callers() == 0) std::this_thread::yield();
  EXPECT_EQ(rollback(4), "null");
  waiter.join();
  EXPECT_EQ(eleventh, "null");
  EXPECT_EQ(pool()->open_connections(), 10u);
}

TEST_F(SqlTx, EleventhBeginFailsWhenNoConnectionComesBack) {
  for (std::uint64_t id = 1; id <= 10; ++id) ASSERT_EQ(begin(id), "null");
  EXPECT_EQ(begin(11), "error: timed out waiting for a database connection: all 10 are in use");
  EXPECT_FALSE(tx_->is_open(11));
  // The plugin's own statements wait for the same pool.
  EXPECT_EQ(count(), "error: timed out waiting for a database connection: all 10 are in use");
  EXPECT_EQ(commit(10), "null");
  EXPECT_EQ(count(), R"([{"n":0}])");
}

TEST_F(SqlTx, StatementsOfAllTransactionsRunOneAtATime) {
  ASSERT_EQ(begin(1), "null");
  ASSERT_EQ(begin(2), "null");
  std::atomic<bool> release{false};
  std::atomic<bool> inside{false};
  std::string second;
  std::thread first([&] {
    tx_->with_connection(1, [&](sqlite::Connection&) {
      inside = true;
      while (!release) std::this_thread::yield();
      return Reply::json(nullptr);
    });
  });
  while (!inside) std::this_thread::yield();
  std::thread other([&] { second = tx_exec(2, "INSERT INTO t VALUES (2)"); });
  std::thread ender([&] { rollback(1); });
  // Both wait for the running statement: another transaction's statement and a rollback.
  while (tx_->commands_waiting() < 2) std::this_thread::yield();
  EXPECT_TRUE(second.empty());
  release = true;
  first.join();
  other.join();
  ender.join();
  EXPECT_EQ(second, "1");
  EXPECT_FALSE(tx_->is_open(1));
}

TEST_F(SqlTx, BadArgumentsAreRefusedBeforeAnythingRuns) {
  ASSERT_EQ(begin(1), "null");
  ASSERT_EQ(tx_exec(1, "INSERT INTO t VALUES (1)"), "1");
  struct Case {
    const char* cmd;
    Json args;
    const char* names;  // the argument the error must name
  };
  const Case cases[] = {
      {"sql_transaction_begin", {{"txId", 2}}, "db"},
      {"sql_transaction_begin", {{"db", 3}, {"txId", 2}}, "db"},
      {"sql_transaction_begin", {{"db", nullptr}, {"txId", 2}}, "db"},
      {"sql_transaction_begin", {{"db", "sqlite:test.db"}}, "txId"},
      {"sql_transaction_begin", {{"db", "sqlite:test.db"}, {"txId", -1}}, "txId"},
      {"sql_transaction_begin", {{"db", "sqlite:test.db"}, {"txId", 1.5}}, "txId"},
      {"sql_transaction_begin", {{"db", "sqlite:test.db"}, {"txId", "2"}}, "txId"},
      {"sql_transaction_commit", {{"txId", 1.0}}, "txId"},
      {"sql_transaction_commit", {{"TxId", 1}}, "txId"},
      {"sql_transaction_rollback", Json::array({1}), "txId"},
      {"sql_transaction_execute", {{"txId", 1}, {"values", Json::array()}}, "query"},
      {"sql_transaction_execute", {{"txId", 1}, {"query", "DELETE FROM t"}}, "values"},
      {"sql_transaction_select",
       {{"txId", 1}, {"query", "SELECT 1"}, {"values", {{"a", 1}}}},
       "values"},
      {"sql_transaction_select",
       {{"txId", -1}, {"query", "SELECT 1"}, {"values", Json::array()}},
       "txId"},
  };
  for (const Case& c : cases) {
    const std::string got = call(c.cmd, c.args);
    EXPECT_EQ(got.rfind("error: command " + std::string(c.cmd) + ": argument " + c.names, 0), 0u)
        << c.cmd << " " << c.args.dump() << " -> " << got;
  }
  EXPECT_EQ(tx_->open_transactions(), 1u);
  EXPECT_EQ(commit(1), "null");
  EXPECT_EQ(count(), R"([{"n":1}])");
}

TEST_F(SqlTx, NewPageLoadEndsOnlyThatPagesTransactions) {
  EXPECT_EQ(begin(1), "null");
  EXPECT_EQ(tx_exec(1, "INSERT INTO t VALUES ('abandoned')"), "1");  // holds the write lock
  EXPECT_EQ(text(invoke("sql_transaction_begin", {{"db", "sqlite:test.db"}, {"txId", 2}}, "other")),
            "null");
  EXPECT_EQ(page_loaded("main", 1), 1u);
  EXPECT_FALSE(tx_->is_open(1));
  EXPECT_TRUE(tx_->is_open(2));
  // The new page writes at once instead of waiting out the busy time-out.
  EXPECT_EQ(exec("INSERT INTO t VALUES ('fresh')"), "[1,1]");
  EXPECT_EQ(select("SELECT x FROM t"), R"([{"x":"fresh"}])");
}

// Transaction ids start again at 1 on every page load: the old load's commands must neither run
// on their own (rolled back) transaction's id nor reach the new load's transaction of that id.
TEST_F(SqlTx, ACommandOfAReplacedPageLoadIsRefusedAndTouchesNothing) {
  const auto as = [&](std::uint64_t load, const std::string& cmd, Json args) {
    return text(invoke(cmd, std::move(args), "main", load));
  };
  const Json begin1 = {{"db", "sqlite:test.db"}, {"txId", 1}};
  const Json insert = {
      {"txId", 1}, {"query", "INSERT INTO t VALUES ('old')"}, {"values", Json::array()}};
  ASSERT_EQ(as(1, "sql_transaction_begin", begin1), "null");
  ASSERT_EQ(as(1, "sql_transaction_execute", insert), "1");
  EXPECT_EQ(page_loaded("main", 2), 1u);
  ASSERT_EQ(as(2, "sql_transaction_begin", begin1), "null");
  const std::string refused = "error: page was reloaded";
  for (const char* cmd : {"sql_transaction_execute", "sql_transaction_select"}) {
    EXPECT_EQ(as(1, cmd, insert), refused) << cmd;
  }
  EXPECT_EQ(as(1, "sql_transaction_commit", {{"txId", 1}}), refused);
  EXPECT_EQ(as(1, "sql_transaction_rollback", {{"txId", 1}}), refused);
  EXPECT_EQ(as(1, "sql_transaction_begin", {{"db", "sqlite:test.db"}, {"txId", 7}}), refused);
  EXPECT_FALSE(tx_->is_open(7));
  // The new load's transaction is as it was: open, empty, and its own to commit.
  EXPECT_EQ(as(2, "sql_transaction_select",
               {{"txId", 1}, {"query", "SELECT count(*) AS n FROM t"}, {"values", Json::array()}}),
            R"([{"n":0}])");
  EXPECT_EQ(as(2, "sql_transaction_commit", {{"txId", 1}}), "null");
  EXPECT_EQ(count(), R"([{"n":0}])");
}

TEST_F(SqlTx, ExitEndsOpenTransactionsAndClosesDatabases) {
  EXPECT_EQ(begin(1), "null");
  EXPECT_EQ(tx_exec(1, "INSERT INTO t VALUES ('uncommitted')"), "1");
  close_databases_at_exit(*tx_, *databases_);  // must not wait on the open transaction
  EXPECT_EQ(tx_->open_transactions(), 0u);
  EXPECT_TRUE(pool()->is_closed());
  EXPECT_EQ(pool()->open_connections(), 0u);
  ASSERT_EQ(load(), "\"sqlite:test.db\"");
  EXPECT_EQ(count(), R"([{"n":0}])");
}

TEST_F(SqlTx, PluginCloseWaitsForOpenTransactionsAndLeavesTheClosedPool) {
  EXPECT_EQ(begin(1), "null");
  EXPECT_EQ(tx_exec(1, "INSERT INTO t VALUES (1)"), "1");
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    call("plugin:sql|close", Json::object());
    closed = true;
  });
  while (!pool()->is_closed()) std::this_thread::yield();
  // The transaction still runs and ends normally; only then is the close complete.
  EXPECT_EQ(tx_exec(1, "INSERT INTO t VALUES (2)"), "1");
  EXPECT_FALSE(closed);
  EXPECT_EQ(commit(1), "null");
  closer.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(begin(2), "error: the database pool is closed");
  EXPECT_EQ(count(), "error: the database pool is closed");
  ASSERT_EQ(load(), "\"sqlite:test.db\"");
  EXPECT_EQ(count(), R"([{"n":2}])");
}

}  // namespace
}  // namespace pemra::testing
