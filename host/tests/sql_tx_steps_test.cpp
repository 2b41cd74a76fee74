// The steps of a transaction (commands that carry their place, `seq`) on real database files:
// they run in their order whatever order they come in, wait for a begin that comes after them,
// and after a failure nothing more of the transaction is run or committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "sql_fixture.h"

namespace pemra::testing {
namespace {

class SqlTxSteps : public SqlFixture {
 protected:
  void SetUp() override {
    SqlFixture::SetUp();
    ASSERT_EQ(load(), "\"sqlite:test.db\"");
    ASSERT_EQ(exec("PRAGMA journal_mode = WAL;"), "[0,0]");
    ASSERT_EQ(exec("CREATE TABLE t(x UNIQUE)"), "[0,0]");
  }

  // Sends the command without waiting; its answer lands in `answers` under `name`.
  void send(const std::string& name, const std::string& cmd, Json args,
            std::uint64_t page_load = 0) {
    Invoke inv;
    inv.cmd = cmd;
    inv.args = std::move(args);
    inv.webview_label = "main";
    inv.page_load = page_load;
    run_transaction_command_async(tx_, databases_, nullptr, inv,
                                  [this, name](Reply r) { answers[name] = text(r); });
  }
  void send_begin(std::uint64_t id, std::uint64_t page_load = 0) {
    send("begin", "sql_transaction_begin", {{"db", "sqlite:test.db"}, {"txId", id}}, page_load);
  }
  void send_step(const std::string& name, std::uint64_t id, std::uint64_t seq,
                 const std::string& sql, std::uint64_t page_load = 0) {
    send(name, "sql_transaction_execute",
         {{"txId", id}, {"seq", seq}, {"query", sql}, {"values", Json::array()}}, page_load);
  }
  void send_end(const std::string& cmd, std::uint64_t id, std::uint64_t seq,
                std::uint64_t page_load = 0) {
    send(cmd, "sql_transaction_" + cmd, {{"txId", id}, {"seq", seq}}, page_load);
  }
  void send_bad_step(const std::string& name, std::uint64_t id, std::uint64_t seq) {
    send(name, "sql_transaction_execute", {{"txId", id}, {"seq", seq}, {"values", Json::array()}});
  }
  std::string rows() { return select("SELECT x FROM t ORDER BY rowid"); }
  std::shared_ptr<sqlite::Pool> pool() { return databases_->find("sqlite:test.db"); }

  std::map<std::string, std::string> answers;
};

TEST_F(SqlTxSteps, StepsRunInTheirOrderWhateverOrderTheyCameIn) {
  // [the order the steps come in]; each later step reads what the ones before it wrote.
  const std::vector<std::vector<int>> orders = {{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 4, 1, 3}};
  for (const auto& order : orders) {
    answers.clear();
    exec("DELETE FROM t");
    ASSERT_EQ(begin(1), "null");
    for (int seq : order) {
      if (seq == 4) {
        send_end("commit", 1, 4);
      } else {
        send_step(
            std::to_string(seq), 1, static_cast<std::uint64_t>(seq),
            "INSERT INTO t VALUES ((SELECT count(*) FROM t) * 10 + " + std::to_string(seq) + ")");
      }
    }
    EXPECT_EQ(tx_->steps_waiting(), 0u);
    EXPECT_EQ(answers["commit"], "null");
    EXPECT_EQ(rows(), R"([{"x":1},{"x":12},{"x":23}])") << order[0] << order[1] << order[2];
  }
}

TEST_F(SqlTxSteps, StepsSentBeforeTheirBeginWaitForIt) {
  send_step("1", 7, 1, "INSERT INTO t VALUES ('a')");
  send_end("commit", 7, 2);
  EXPECT_EQ(tx_->steps_waiting(), 2u);
  EXPECT_TRUE(answers.empty());
  send_begin(7);
  EXPECT_EQ(answers["begin"], "null");
  EXPECT_EQ(answers["1"], "1");
  EXPECT_EQ(answers["commit"], "null");
  EXPECT_EQ(rows(), R"([{"x":"a"}])");
}

TEST_F(SqlTxSteps, AFailedBeginFailsItsStepsBeforeAndAfterItUpToItsEnd) {
  send_step("before", 3, 1, "INSERT INTO t VALUES ('a')");
  send("begin", "sql_transaction_begin", {{"db", "sqlite:never.db"}, {"txId", 3}});
  send_step("after", 3, 2, "INSERT INTO t VALUES ('b')");
  send_end("rollback", 3, 3);
  EXPECT_EQ(answers["begin"], "error: database not loaded: sqlite:never.db");
  EXPECT_EQ(answers["before"], answers["begin"]);
  EXPECT_EQ(answers["after"], answers["begin"]);
  EXPECT_EQ(answers["rollback"], "null");
  EXPECT_EQ(tx_->steps_waiting(), 0u);
  // The id is free again: a step of it waits for a begin once more.
  send_step("next", 3, 1, "INSERT INTO t VALUES ('c')");
  EXPECT_EQ(tx_->steps_waiting(), 1u);
  send_begin(3);
  send_end("commit", 3, 2);
  EXPECT_EQ(answers["commit"], "null");
  EXPECT_EQ(rows(), R"([{"x":"c"}])");
}

TEST_F(SqlTxSteps, AfterAFailedStatementNothingMoreRunsAndTheCommitRollsBack) {
  ASSERT_EQ(begin(1), "null");
  send_step("1", 1, 1, "INSERT INTO t VALUES ('a')");
  send_step("2", 1, 2, "INSERT INTO t VALUES ('a')");
  send_step("3", 1, 3, "INSERT INTO t VALUES ('b')");
  send_end("commit", 1, 4);
  const std::string unique = "sqlite error 2067: UNIQUE constraint failed: t.x";
  EXPECT_EQ(answers["1"], "1");
  EXPECT_EQ(answers["2"], "error: " + unique);
  EXPECT_EQ(answers["3"], "error: an earlier statement of the transaction failed: " + unique);
  EXPECT_EQ(answers["commit"],
            "error: transaction 1 was rolled back: a statement of it failed: " + unique);
  EXPECT_FALSE(tx_->is_open(1));
  EXPECT_EQ(rows(), "[]");
  EXPECT_EQ(pool()->open_connections(), pool()->idle_connections());
}

TEST_F(SqlTxSteps, AStepWhosePlaceWasTakenIsRefused) {
  ASSERT_EQ(begin(1), "null");
  send_step("ran", 1, 1, "INSERT INTO t VALUES ('a')");
  send_step("again", 1, 1, "INSERT INTO t VALUES ('b')");
  send_step("waits", 1, 3, "INSERT INTO t VALUES ('c')");
  send_step("twice", 1, 3, "INSERT INTO t VALUES ('d')");
  EXPECT_EQ(answers["again"], "error: transaction 1 already had its step 1");
  EXPECT_EQ(answers["twice"], "error: transaction 1 already had its step 3");
  send_step("2", 1, 2, "INSERT INTO t VALUES ('e')");
  send_end("commit", 1, 4);
  EXPECT_EQ(answers["commit"], "null");
  EXPECT_EQ(rows(), R"([{"x":"a"},{"x":"e"},{"x":"c"}])");
}

TEST_F(SqlTxSteps, EveryStepIsAnsweredWhateverOrderItsBeginAndEndComeIn) {
  // Every order of begin, two statements and the end, with a begin that fails or not and either
  // end. The end of a failed begin may come before the statements it follows: they are still
  // answered, and nothing of the transaction stays behind.
  std::vector<std::string> order = {"begin", "1", "2", "end"};
  std::sort(order.begin(), order.end());
  const std::string not_loaded = "error: database not loaded: sqlite:never.db";
  std::uint64_t id = 0;
  do {
    for (const bool begin_fails : {false, true}) {
      for (const std::string end : {"commit", "rollback"}) {
        ++id;
        answers.clear();
        exec("DELETE FROM t");
        for (const std::string& event : order) {
          if (event == "begin") {
            send("begin", "sql_transaction_begin",
                 {{"db", begin_fails ? "sqlite:never.db" : "sqlite:test.db"}, {"txId", id}});
          } else if (event == "end") {
            send_end(end, id, 3);
          } else {
            send_step(event, id, std::stoull(event), "INSERT INTO t VALUES ('" + event + "')");
          }
        }
        const std::string trace =
            order[0] + order[1] + order[2] + order[3] + end + (begin_fails ? " failing" : "");
        const std::string ran = begin_fails ? not_loaded : "1";
        EXPECT_EQ(answers["begin"], begin_fails ? not_loaded : "null") << trace;
        EXPECT_EQ(answers["1"], ran) << trace;
        EXPECT_EQ(answers["2"], ran) << trace;
        EXPECT_EQ(answers[end], end == "rollback" || !begin_fails ? "null" : not_loaded) << trace;
        EXPECT_EQ(rows(), end == "commit" && !begin_fails ? R"([{"x":"1"},{"x":"2"}])" : "[]")
            << trace;
        EXPECT_EQ(tx_->steps_waiting() + tx_->ids_waiting() + tx_->open_transactions(), 0u)
            << trace;
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(SqlTxSteps, AnEndWithoutAPlaceAnswersTheWaitingStepsAndHonoursAFailedOne) {
  const std::string unique = "sqlite error 2067: UNIQUE constraint failed: t.x";
  for (const std::string end : {"commit", "rollback"}) {
    answers.clear();
    // A step still waiting for the one before it.
    ASSERT_EQ(begin(1), "null");
    send_step("1", 1, 1, "INSERT INTO t VALUES ('a')");
    send_step("3", 1, 3, "INSERT INTO t VALUES ('c')");
    EXPECT_EQ(call("sql_transaction_" + end, {{"txId", 1}}), "null") << end;
    EXPECT_EQ(answers["3"], "error: unknown transaction: 1") << end;
    EXPECT_EQ(rows(), end == "commit" ? R"([{"x":"a"}])" : "[]") << end;
    exec("DELETE FROM t");
    // A failed step: the commit rolls back rather than keep the steps before it.
    ASSERT_EQ(begin(2), "null");
    send_step("1", 2, 1, "INSERT INTO t VALUES ('a')");
    send_step("2", 2, 2, "INSERT INTO t VALUES ('a')");
    EXPECT_EQ(call("sql_transaction_" + end, {{"txId", 2}}),
              end == "commit"
                  ? "error: transaction 2 was rolled back: a statement of it failed: " + unique
                  : "null");
    EXPECT_EQ(rows(), "[]") << end;
    EXPECT_EQ(tx_->steps_waiting() + tx_->open_transactions(), 0u) << end;
    EXPECT_EQ(pool()->open_connections(), pool()->idle_connections());
  }
}

TEST_F(SqlTxSteps, AStepWhoseArgumentsCannotBeReadStillTakesItsPlace) {
  // Refused without its place, it would leave the steps after it and the commit waiting for good,
  // the transaction open and the database's write lock held.
  const std::string bad = "error: command sql_transaction_execute: argument query must be a string";
  ASSERT_EQ(begin(1), "null");
  send_step("2", 1, 2, "INSERT INTO t VALUES ('b')");
  send_end("commit", 1, 3);
  send_bad_step("1", 1, 1);
  EXPECT_EQ(answers["1"], bad);
  EXPECT_EQ(answers["2"], "error: an earlier statement of the transaction failed: " +
                              bad.substr(std::string("error: ").size()));
  EXPECT_EQ(answers["commit"], "error: transaction 1 was rolled back: a statement of it failed: " +
                                   bad.substr(std::string("error: ").size()));
  EXPECT_FALSE(tx_->is_open(1));
  EXPECT_EQ(rows(), "[]");
}

TEST_F(SqlTxSteps, AStatementThatThrowsFailsItsStepNotAnother) {
  // Step 2 waits, and runs on the thread of step 1, which has its answer already: a throw would
  // reach step 1's caller and leave step 2 and its transaction unanswered and unfailed.
  ASSERT_EQ(begin(1), "null");
  tx_->step(
      TxStep{1, 2, 0}, TxStepKind::Statement,
      [](sqlite::Connection&) -> Reply { throw std::runtime_error("out of memory"); },
      [this](Reply r) { answers["2"] = text(r); });
  EXPECT_NO_THROW(send_step("1", 1, 1, "INSERT INTO t VALUES ('a')"));
  send_end("commit", 1, 3);
  EXPECT_EQ(answers["1"], "1");
  EXPECT_EQ(answers["2"], "error: the statement failed: out of memory");
  EXPECT_EQ(answers["commit"],
            "error: transaction 1 was rolled back: a statement of it failed: the statement failed: "
            "out of memory");
  EXPECT_EQ(rows(), "[]");
}

class SqlTxStepsWaiting : public SqlTxSteps {
 protected:
  std::chrono::milliseconds acquire_timeout() const override { return std::chrono::seconds(20); }
};

TEST_F(SqlTxStepsWaiting, ABeginUnderTheIdOfOneWaitingLeavesItsStepsAlone) {
  for (std::uint64_t id = 1; id <= 10; ++id) ASSERT_EQ(begin(id), "null");
  send_begin(11);  // waits for a connection
  send_step("1", 11, 1, "INSERT INTO t VALUES ('a')");
  send("again", "sql_transaction_begin", {{"db", "sqlite:never.db"}, {"txId", 11}});
  EXPECT_EQ(answers["again"], "error: transaction 11 is already beginning");
  EXPECT_EQ(answers.count("1"), 0u);
  EXPECT_EQ(rollback(1), "null");  // its connection goes to the begin that waits
  EXPECT_EQ(answers["begin"], "null");
  EXPECT_EQ(answers["1"], "1");
  send_end("commit", 11, 2);
  EXPECT_EQ(answers["commit"], "null");
  EXPECT_EQ(rows(), R"([{"x":"a"}])");
}

TEST_F(SqlTxSteps, ANewPageLoadAnswersTheOldLoadsWaitingSteps) {
  send_begin(1, 1);
  send_step("open", 1, 2, "INSERT INTO t VALUES ('a')", 1);
  send_step("unbegun", 2, 1, "INSERT INTO t VALUES ('b')", 1);
  EXPECT_EQ(tx_->steps_waiting(), 2u);
  EXPECT_EQ(page_loaded("main", 2), 1u);
  EXPECT_EQ(answers["open"], "error: unknown transaction: 1");
  EXPECT_EQ(answers["unbegun"], "error: page was reloaded");
  EXPECT_EQ(tx_->steps_waiting(), 0u);
  EXPECT_EQ(rows(), "[]");
  // A begin of the old load that fails only now keeps nothing for steps that can never come.
  tx_->begin_failed(3, 1, "timed out");
  EXPECT_EQ(tx_->ids_waiting(), 0u);
}

}  // namespace
}  // namespace pemra::testing
