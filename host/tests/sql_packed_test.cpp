// Transaction statements in the packed form (a raw body instead of JSON arguments): they bind as
// the JSON form binds, and a malformed body is refused with its own text before anything runs.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sql_fixture.h"
#include "sql_tx/packed.h"

namespace pemra::testing {
namespace {

struct Text {
  std::string text;
};
using Value = std::variant<std::monostate, double, Text, Bytes>;

// Low byte first: 300 is written as 2c 01 00 00.
void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_u64(Bytes& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An empty text or blob is just four zero bytes.
void put_sized(Bytes& out, const void* data, std::size_t size) {
  put_u32(out, static_cast<std::uint32_t>(size));
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

// The layout is a form byte, the transaction id in 8 bytes, the step in 8 bytes in form 2 only,
// the query with its length, the number of values, then a tag and its content for each value.
// Giving a seq is what selects form 2.
Bytes pack(std::uint64_t tx_id, const std::string& query, const std::vector<Value>& values,
           std::optional<std::uint64_t> seq = std::nullopt) {
  Bytes out{static_cast<std::uint8_t>(seq ? 2 : 1)};
  put_u64(out, tx_id);
  if (seq) put_u64(out, *seq);
  put_sized(out, query.data(), query.size());
  put_u32(out, static_cast<std::uint32_t>(values.size()));
  for (const Value& v : values) {
    if (const auto* d = std::get_if<double>(&v)) {
      out.push_back(static_cast<std::uint8_t>(PackedTag::Real));
      std::uint64_t bits = 0;
      // The bits of the double are copied as they are and then written low byte first, whatever
      // the byte order of the host.
      std::memcpy(&bits, d, sizeof bits);
      put_u64(out, bits);
    } else if (const auto* t = std::get_if<Text>(&v)) {
      out.push_back(static_cast<std::uint8_t>(PackedTag::Text));
      put_sized(out, t->text.data(), t->text.size());
    } else if (const auto* b = std::get_if<Bytes>(&v)) {
      out.push_back(static_cast<std::uint8_t>(PackedTag::Blob));
      put_sized(out, b->data(), b->size());
    } else {
      // A null is its tag alone.
      out.push_back(static_cast<std::uint8_t>(PackedTag::Null));
    }
  }
  return out;
}

class SqlPacked : public SqlFixture {
 protected:
  // Leaves transaction 1 open on an empty table v, which the tests and count() rely on.
  void SetUp() override {
    SqlFixture::SetUp();
    ASSERT_EQ(load(), "\"sqlite:test.db\"");
    ASSERT_EQ(exec("CREATE TABLE v(i INTEGER, t TEXT, b BLOB)"), "[0,0]");
    ASSERT_EQ(begin(1), "null");
  }
  // args stays at its default, so the statement can come only from the body.
  std::string packed(const std::string& cmd, Bytes body) {
    Invoke inv;
    inv.cmd = cmd;
    inv.body = std::move(body);
    return text(run_transaction_command(tx_, databases_, inv));
  }
  // Reads within transaction 1, so it also sees rows that are not committed.
  std::string count() { return tx_select(1, "SELECT count(*) AS n FROM v"); }
};

// Each value is inserted once as JSON and once packed, and the stored value and its typeof must
// agree. The packed form has only doubles for numbers, so 3.0 has to land as the JSON integer 3
// does.
TEST_F(SqlPacked, ValuesBindAsTheirJsonFormBinds) {
  struct Case {
    Value packed;
    Json json;
  };
  const Case cases[] = {
      {std::monostate{}, nullptr},
      {3.0, 3},
      {-2.5, -2.5},
      {9007199254740992.0, Json::parse("9007199254740992")},
      {Text{""}, ""},
      {Text{"caf\xc3\xa9 \xf0\x9f\x98\x80"}, "caf\xc3\xa9 \xf0\x9f\x98\x80"},
      {Bytes{}, Json::array()},
      {Bytes{0, 1, 255}, Json::array({0, 1, 255})},
  };
  // SQLite converts by column type: INTEGER and TEXT columns may change what was bound, while a
  // BLOB column stores it unchanged, so there typeof shows the bound type itself.
  for (const char* column : {"i", "t", "b"}) {
    const std::string insert = std::string("INSERT INTO v (") + column + ") VALUES (?)";
    const std::string read =
        std::string("SELECT ") + column + " AS v, typeof(" + column + ") AS k FROM v";
    for (const Case& c : cases) {
      tx_exec(1, "DELETE FROM v");
      ASSERT_EQ(tx_exec(1, insert, Json::array({c.json})), "1") << c.json.dump();
      const std::string as_json = tx_select(1, read);
      tx_exec(1, "DELETE FROM v");
      ASSERT_EQ(packed("sql_transaction_execute", pack(1, insert, {c.packed})), "1");
      EXPECT_EQ(tx_select(1, read), as_json) << c.json.dump() << " into " << column;
      // A select takes the same form.
      EXPECT_EQ(packed("sql_transaction_select", pack(1, read, {})), as_json);
    }
  }
}

TEST_F(SqlPacked, MalformedBodiesAreRefusedAndNothingRuns) {
  const std::string insert = "INSERT INTO v (b) VALUES (?)";
  const Bytes good = pack(1, insert, {Bytes{7}});
  // Whole values whose bytes are then cut or spoilt.
  const std::size_t values_at = 1 + 8 + 4 + insert.size();
  // values_at is the position of the value count, after the form, the id, the query length and the
  // query: 1 + 8 + 4 + 28 = 41. The count takes 4 bytes, so the first value's tag is at 45.
  Bytes bad_tag = good;
  bad_tag[values_at + 4] = 9;
  Bytes long_count = good;
  // The low byte of the count now promises two values where one follows, so the error names value
  // 2.
  long_count[values_at] = 2;
  Bytes trailing = good;
  trailing.push_back(0);
  struct Case {
    const char* what;
    Bytes body;
    const char* error;
  };
  const std::string head = "error: command sql_transaction_execute: packed statement ";
  // The cuts fall in different fields. "step cut" has 2 of the step's 8 bytes, "query cut" keeps
  // 13 bytes of header and 7 of the query's 28, and "tag alone" ends at byte 46, before the blob's
  // length.
  const Case cases[] = {
      {"unknown form", Bytes{3, 0}, "of an unknown form"},
      {"id cut", Bytes{1, 1, 0, 0}, "cut short"},
      {"step cut", Bytes{2, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, "cut short"},
      {"step 0", pack(1, insert, {Bytes{7}}, 0), "has step 0, the begin's"},
      {"query cut", Bytes(good.begin(), good.begin() + 20), "cut short"},
      {"no count", Bytes(good.begin(), good.begin() + static_cast<long>(values_at)), "cut short"},
      {"tag alone", Bytes(good.begin(), good.begin() + static_cast<long>(values_at + 5)),
       "value 1 cut short"},
      {"blob cut", Bytes(good.begin(), good.end() - 1), "value 1 cut short"},
      {"bad tag", bad_tag, "value 1 has the unknown tag 9"},
      {"count beyond", long_count, "value 2 cut short"},
      {"trailing", trailing, "has bytes after its last value"},
      {"query not UTF-8", pack(1, "SELECT '\xff'", {}), "query is not UTF-8"},
      {"text not UTF-8", pack(1, insert, {Text{"\xc3("}}), "value 1 is not UTF-8"},
      {"surrogate", pack(1, insert, {Text{"\xed\xa0\x80"}}), "value 1 is not UTF-8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(packed("sql_transaction_execute", c.body), head + c.error) << c.what;
  }
  EXPECT_EQ(count(), R"([{"n":0}])");
  // Transaction 1 is still usable after all the refusals. Those bodies carried no valid step; a
  // numbered step that cannot be read rolls its transaction back, as a later test shows.
  EXPECT_EQ(packed("sql_transaction_execute", good), "1");
  EXPECT_TRUE(tx_->is_open(1));
}

TEST_F(SqlPacked, AStepInThePackedFormRunsInItsPlace) {
  ASSERT_EQ(begin(2), "null");
  std::string second;
  Invoke early;
  early.cmd = "sql_transaction_select";
  early.body = pack(2, "SELECT count(*) AS n FROM v", {}, 2);
  // Step 2 comes first and waits for step 1, which comes as JSON.
  run_transaction_command_async(tx_, databases_, nullptr, early,
                                [&](Reply r) { second = text(r); });
  EXPECT_EQ(tx_->steps_waiting(), 1u);
  EXPECT_EQ(call("sql_transaction_execute", {{"txId", 2},
                                             {"seq", 1},
                                             {"query", "INSERT INTO v (i) VALUES (1)"},
                                             {"values", Json::array()}}),
            "1");
  // The count of 1 shows that the select ran after the insert, and its callback had run by the
  // time the call with step 1 returned.
  EXPECT_EQ(second, R"([{"n":1}])");
  EXPECT_EQ(call("sql_transaction_rollback", {{"txId", 2}, {"seq", 3}}), "null");
}

TEST_F(SqlPacked, AStepWhoseStatementCannotBeReadStillTakesItsPlace) {
  const Bytes good = pack(2, "INSERT INTO v (i) VALUES (1)", {}, 1);
  struct Case {
    const char* what;
    Bytes body;
    const char* error;
  };
  // Both bodies can still be read as far as the id and the step. In the cut one these end at byte
  // 17, and the 20 bytes kept include only 3 of the 4 bytes of the query's length.
  const Case cases[] = {
      {"query not UTF-8", pack(2, "SELECT '\xff'", {}, 1), "query is not UTF-8"},
      {"query cut", Bytes(good.begin(), good.begin() + 20), "cut short"},
  };
  for (const Case& c : cases) {
    // Transaction 2 can be begun again in each round because the round before ended with its
    // rollback.
    ASSERT_EQ(begin(2), "null");
    // The commit comes first and waits for the step before it.
    std::string committed = "(none)";
    // The text "(none)" would remain if the commit's callback were never called.
    Invoke commit;
    commit.cmd = "sql_transaction_commit";
    commit.args = {{"txId", 2}, {"seq", 2}};
    run_transaction_command_async(tx_, databases_, nullptr, commit,
                                  [&](Reply r) { committed = text(r); });
    const std::string error =
        std::string("command sql_transaction_execute: packed statement ") + c.error;
    EXPECT_EQ(packed("sql_transaction_execute", c.body), "error: " + error) << c.what;
    // The failed step releases the waiting commit, which is answered with the reason for the
    // rollback instead of being left without an answer.
    EXPECT_EQ(committed, "error: transaction 2 was rolled back: a statement of it failed: " + error)
        << c.what;
    EXPECT_FALSE(tx_->is_open(2));
  }
}

// The id is looked up before the values are judged: the same bad text gives "unknown transaction"
// for id 9 and the UTF-8 error for the open id 1.
TEST_F(SqlPacked, AnUnknownIdWinsOverBadValues) {
  EXPECT_EQ(packed("sql_transaction_execute", pack(9, "SELECT ?", {Text{"\xff"}})),
            "error: unknown transaction: 9");
  EXPECT_EQ(packed("sql_transaction_select", pack(9, "SELECT 1", {})),
            "error: unknown transaction: 9");
  EXPECT_EQ(packed("sql_transaction_execute", pack(1, "SELECT ?", {Text{"\xff"}})),
            "error: command sql_transaction_execute: packed statement value 1 is not UTF-8");
}

}  // namespace
}  // namespace pemra::testing
