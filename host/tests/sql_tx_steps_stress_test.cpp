// Transactions sent in steps, shuffled together and delivered in one order or by several threads
// at once: some begins fail, some statements fail, and each transaction commits, rolls back, or is
// dropped (by a new page load, with or without a step left out). Whatever the order, every command
// is answered once, as running the same steps one after another would answer it, the databases
// hold exactly what the committed transactions wrote, and nothing is left behind.
//
// PEMRA_TX_STRESS_SEED and PEMRA_TX_STRESS_ITERATIONS run it from another seed, or longer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sql_fixture.h"

namespace pemra::testing {
namespace {

std::uint64_t env_or(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v == nullptr || *v == '\0' ? fallback : std::stoull(v);
}

enum class End { Commit, Rollback, Drop };

// One transaction of a round as the page would send it.
struct Plan {
  std::uint64_t id = 0;
  std::string db;  // its own database: the transactions of a round never wait on each other
  bool begin_fails = false;
  std::vector<std::string> values;  // each statement inserts one (a repeat fails), "?" reads
  End end = End::Commit;
  std::optional<std::size_t> left_out;  // a statement never sent (only of a dropped one)
};

// A command of a plan, to deliver.
struct Sent {
  std::size_t plan = 0;
  std::string cmd;
  Json args;
  std::string key;  // "begin", the statement's number, or "end"
};

const std::string kUnique = "sqlite error 2067: UNIQUE constraint failed: t.x";
const std::string kNotLoaded = "error: database not loaded: sqlite:never.db";

class SqlTxStepsStress : public SqlFixture {
 protected:
  static constexpr int kDatabases = 4;
  void SetUp() override {
    SqlFixture::SetUp();
    for (int d = 0; d < kDatabases; ++d) {
      const std::string db = name(d);
      ASSERT_EQ(load(db), "\"" + db + "\"");
      ASSERT_EQ(exec("PRAGMA journal_mode = WAL;", Json::array(), db), "[0,0]");
      ASSERT_EQ(exec("CREATE TABLE t(x UNIQUE, n)", Json::array(), db), "[0,0]");
    }
  }
  static std::string name(int d) { return "sqlite:s" + std::to_string(d) + ".db"; }

  // The rows each database holds, as the model has them: (x, rows before it).
  std::vector<std::vector<std::pair<std::string, int>>> model_ =
      std::vector<std::vector<std::pair<std::string, int>>>(kDatabases);

  // The answers of a transaction's steps run one after another, and the rows it leaves
  // committed. `answer` per key; an absent key: no answer (a step sent after a left-out one, of a
  // dropped transaction, is answered when the new page load ends the transaction).
  std::map<std::string, std::string> expected(const Plan& p, std::size_t db) {
    std::map<std::string, std::string> out;
    const std::string end = p.end == End::Rollback ? "rollback" : "commit";
    if (p.begin_fails) {
      out["begin"] = kNotLoaded;
      for (std::size_t i = 0; i < p.values.size(); ++i) {
        if (p.left_out != i) out[std::to_string(i + 1)] = kNotLoaded;
      }
      if (p.end != End::Drop) out["end"] = p.end == End::Rollback ? "null" : kNotLoaded;
      return out;
    }
    out["begin"] = "null";
    auto rows = model_[db];
    std::optional<std::string> failed;
    for (std::size_t i = 0; i < p.values.size(); ++i) {
      const std::string key = std::to_string(i + 1);
      if (p.left_out && i >= *p.left_out) {
        if (i > *p.left_out) out[key] = "error: unknown transaction: " + std::to_string(p.id);
        continue;
      }
      const std::string& v = p.values[i];
      if (failed) {
        out[key] = "error: an earlier statement of the transaction failed: " + *failed;
      } else if (v == "?") {
        out[key] = "[{\"c\":" + std::to_string(rows.size()) + "}]";
      } else if (std::any_of(rows.begin(), rows.end(),
                             [&](const auto& r) { return r.first == v; })) {
        failed = kUnique;
        out[key] = "error: " + kUnique;
      } else {
        rows.emplace_back(v, static_cast<int>(rows.size()));
        out[key] = "1";
      }
    }
    if (p.end == End::Rollback) out["end"] = "null";
    if (p.end == End::Commit) {
      out["end"] = failed ? "error: transaction " + std::to_string(p.id) +
                                " was rolled back: a statement of it failed: " + *failed
                          : "null";
      if (!failed) model_[db] = rows;
    }
    return out;
  }

  std::string db_rows(int d) {
    std::string out = "[";
    for (const auto& [x, n] : model_[static_cast<std::size_t>(d)]) {
      if (out.size() > 1) out += ",";
      out += "{\"x\":\"" + x + "\",\"n\":" + std::to_string(n) + "}";
    }
    return out + "]";
  }
};

TEST_F(SqlTxStepsStress, ShuffledStepsAnswerAsInOrderAndLeaveNothingBehind) {
  const std::uint64_t seed = env_or("PEMRA_TX_STRESS_SEED", 20261217);
  const std::uint64_t rounds = env_or("PEMRA_TX_STRESS_ITERATIONS", 250);
  std::mt19937_64 random(seed);
  const auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  const auto upto = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n)(random);
  };
  for (std::uint64_t round = 0; round < rounds; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    const std::uint64_t load = round + 1;
    page_load_ = load;
    // A new page's transaction ids start at 1 again.
    std::vector<Plan> plans(1 + upto(kDatabases - 1));
    for (std::size_t i = 0; i < plans.size(); ++i) {
      Plan& p = plans[i];
      p.id = i + 1;
      p.db = name(static_cast<int>(i));
      p.begin_fails = chance(15);
      const std::size_t statements = upto(5);
      for (std::size_t s = 0; s < statements; ++s) {
        // Few values, so that a repeat (and its failure) is common.
        p.values.push_back(chance(20) ? "?"
                                      : std::to_string(round) + "-" + std::to_string(upto(6)));
      }
      const int end = std::uniform_int_distribution<int>(0, 3)(random);
      p.end = end < 2 ? End::Commit : end == 2 ? End::Rollback : End::Drop;
      if (p.end == End::Drop && !p.values.empty() && chance(50))
        p.left_out = upto(p.values.size() - 1);
    }
    std::vector<std::map<std::string, std::string>> want;
    for (std::size_t i = 0; i < plans.size(); ++i) want.push_back(expected(plans[i], i));

    std::vector<Sent> sent;
    for (std::size_t i = 0; i < plans.size(); ++i) {
      const Plan& p = plans[i];
      sent.push_back({i,
                      "sql_transaction_begin",
                      {{"db", p.begin_fails ? "sqlite:never.db" : p.db}, {"txId", p.id}},
                      "begin"});
      for (std::size_t s = 0; s < p.values.size(); ++s) {
        if (p.left_out == s) continue;
        const std::string& v = p.values[s];
        const bool read = v == "?";
        sent.push_back(
            {i,
             read ? "sql_transaction_select" : "sql_transaction_execute",
             {{"txId", p.id},
              {"seq", s + 1},
              {"query", read ? "SELECT count(*) AS c FROM t"
                             : "INSERT INTO t VALUES ('" + v + "', (SELECT count(*) FROM t))"},
              {"values", Json::array()}},
             std::to_string(s + 1)});
      }
      if (p.end != End::Drop) {
        sent.push_back(
            {i,
             p.end == End::Commit ? "sql_transaction_commit" : "sql_transaction_rollback",
             {{"txId", p.id}, {"seq", p.values.size() + 1}},
             "end"});
      }
    }
    std::shuffle(sent.begin(), sent.end(), random);

    std::mutex answers_lock;
    std::vector<std::vector<std::string>> answers(sent.size());
    const auto deliver = [&](std::size_t k) {
      Invoke inv;
      inv.cmd = sent[k].cmd;
      inv.args = sent[k].args;
      inv.webview_label = "main";
      inv.page_load = load;
      run_transaction_command_async(tx_, databases_, nullptr, inv, [&, k](Reply r) {
        std::lock_guard guard(answers_lock);
        answers[k].push_back(text(r));
      });
    };
    if (chance(50)) {
      for (std::size_t k = 0; k < sent.size(); ++k) deliver(k);
    } else {
      std::atomic<std::size_t> next{0};
      std::vector<std::thread> workers;
      for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
          for (std::size_t k; (k = next++) < sent.size();) deliver(k);
        });
      }
      for (std::thread& w : workers) w.join();
    }
    // The dropped transactions go with their page; their waiting steps are answered.
    page_loaded("main", load + 1);

    for (std::size_t k = 0; k < sent.size(); ++k) {
      const Sent& s = sent[k];
      const auto& plan_want = want[s.plan];
      const auto it = plan_want.find(s.key);
      const std::string expect = it == plan_want.end() ? "(none)" : it->second;
      ASSERT_EQ(answers[k].size(), 1u) << "tx " << plans[s.plan].id << " " << s.key;
      EXPECT_EQ(answers[k][0], expect) << "tx " << plans[s.plan].id << " " << s.key;
    }
    for (int d = 0; d < kDatabases; ++d) {
      ASSERT_EQ(select("SELECT x, n FROM t ORDER BY rowid", Json::array(), name(d)), db_rows(d));
      auto pool = databases_->find(name(d));
      ASSERT_EQ(pool->open_connections(), pool->idle_connections());
    }
    ASSERT_EQ(tx_->open_transactions() + tx_->steps_waiting() + tx_->ids_waiting(), 0u);
  }
}

}  // namespace
}  // namespace pemra::testing
