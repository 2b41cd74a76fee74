// Parameter binding and row conversion, checked on the JSON text the page receives.
#include <gtest/gtest.h>

#include "sql_fixture.h"

namespace pemra::testing {
namespace {

// Tests start with the database loaded, table v empty and transaction 1 open. The tx_ helpers run
// inside that transaction, while exec and select work outside it. The columns of v differ in
// affinity, the SQLite rule that may convert a value as it is stored; DATETIME falls under
// NUMERIC.
class SqlValues : public SqlFixture {
 protected:
  void SetUp() override {
    SqlFixture::SetUp();
    ASSERT_EQ(load(), "\"sqlite:test.db\"");
    ASSERT_EQ(exec("CREATE TABLE v(i INTEGER, n NUMERIC, t TEXT, r REAL, b BLOB, d DATETIME)"),
              "[0,0]");
    // The transaction opens after the table is created, so a test can roll it back and still have
    // v.
    ASSERT_EQ(begin(1), "null");
  }
};

// Inside a transaction a JSON number is bound as REAL, and the column's affinity then decides what
// is stored. So 3 goes in as 3.0: INTEGER and NUMERIC turn it into the integer 3, TEXT into "3.0",
// and BLOB leaves it alone.
TEST_F(SqlValues, BindingTable) {
  struct Case {
    Json value;
    const char* column;
    const char* stored;  // {"v": value read back, "k": its storage class}
  };
  // Binding integers as REAL costs precision above 2^53: 9007199254740993 comes back as
  // 9007199254740992. An INTEGER column keeps 1.5 as real, because affinity converts only when
  // nothing is lost. Booleans and objects are stored as JSON text, objects without spaces and with
  // sorted keys; an array of bytes becomes a blob, even when empty.
  const Case cases[] = {
      {3, "i", R"({"v":3,"k":"integer"})"},
      {3, "n", R"({"v":3,"k":"integer"})"},
      {3, "t", R"({"v":"3.0","k":"text"})"},
      {3, "r", R"({"v":3.0,"k":"real"})"},
      {3, "b", R"({"v":3.0,"k":"real"})"},  // no affinity: the REAL stays as bound
      {Json::parse("9007199254740993"), "b", R"({"v":9.007199254740992e+15,"k":"real"})"},
      {Json::parse("-9223372036854775808"), "b", R"({"v":-9.223372036854776e+18,"k":"real"})"},
      {1.5, "i", R"({"v":1.5,"k":"real"})"},
      {"a", "b", R"({"v":"a","k":"text"})"},
      {"", "b", R"({"v":"","k":"text"})"},
      {nullptr, "t", R"({"v":null,"k":"null"})"},
      {Json::array({0, 255}), "b", R"({"v":[0,255],"k":"blob"})"},
      {Json::array(), "b", R"({"v":[],"k":"blob"})"},
      {true, "i", R"({"v":"true","k":"text"})"},
      {false, "b", R"({"v":"false","k":"text"})"},
      {Json::parse(R"({"z":1,"a":{"y":[1, 2],"b":null}})"), "b",
       R"({"v":"{\"a\":{\"b\":null,\"y\":[1,2]},\"z\":1}","k":"text"})"},
  };
  for (const Case& c : cases) {
    const std::string col = c.column;
    // Leaves the coming insert as the only row, so the select must return exactly one object.
    tx_exec(1, "DELETE FROM v");
    ASSERT_EQ(tx_exec(1, "INSERT INTO v (" + col + ") VALUES (?)", Json::array({c.value})), "1")
        << c.value.dump();
    EXPECT_EQ(tx_select(1, "SELECT " + col + " AS v, typeof(" + col + ") AS k FROM v"),
              "[" + std::string(c.stored) + "]")
        << c.value.dump() << " into " << col;
  }
}

// Only integers from 0 to 255 count as bytes. 1.0 is refused although its value is whole, and 1e2
// is reported as 100.0 because the parser has already made it a floating-point number.
TEST_F(SqlValues, ByteArrayElementsThatAreNotBytesFailAndTheTransactionGoesOn) {
  const char* prefix = "error: blob param element is not a byte (0..=255): ";
  const std::pair<const char*, const char*> cases[] = {
      {"[0,256]", "256"},   {"[-1]", "-1"},
      {"[1.5]", "1.5"},     {"[1.0]", "1.0"},
      {"[\"a\"]", "\"a\""}, {"[null]", "null"},
      {"[[1]]", "[1]"},     {"[{\"b\":1,\"a\":2}]", "{\"a\":2,\"b\":1}"},
      {"[1e2]", "100.0"},
  };
  for (const auto& [array, shown] : cases) {
    // A later bad value is never reached: the first failing element is reported.
    const Json values = Json::array({Json::parse(array), Json::array({300})});
    EXPECT_EQ(tx_exec(1, "INSERT INTO v (b, t) VALUES (?, ?)", values), prefix + std::string(shown))
        << array;
  }
  EXPECT_EQ(tx_exec(1, "INSERT INTO v (b) VALUES (?)", {Json::array({7})}), "1");
  // A single row here also shows that none of the refused inserts above stored anything.
  EXPECT_EQ(tx_select(1, "SELECT b FROM v"), R"([{"b":[7]}])");
}

// Placeholders without a value read as null and surplus values are ignored. ?2 and $2 both pick
// the second value, whatever their place in the text. LIMIT accepts 50 although it is bound as
// 50.0, and true matches nothing because it is bound as the text "true".
TEST_F(SqlValues, PlaceholdersTakeValuesByPosition) {
  const struct {
    const char* sql;
    Json values;
    const char* rows;
  } cases[] = {
      {"SELECT ? AS a, ? AS b", Json::array(), R"([{"a":null,"b":null}])"},
      {"SELECT ? AS a", Json::array({"x", "y", "z"}), R"([{"a":"x"}])"},
      {"SELECT ?2 AS a, ?1 AS b", Json::array({"x", "y"}), R"([{"a":"y","b":"x"}])"},
      {"SELECT $2 AS a, $1 AS b", Json::array({"x", "y"}), R"([{"a":"y","b":"x"}])"},
      {"SELECT ? AS a, ? AS b, ? AS c", Json::array({"x"}), R"([{"a":"x","b":null,"c":null}])"},
      {"WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < 80) "
       "SELECT count(*) AS n FROM (SELECT k FROM s LIMIT ?)",
       Json::array({50}), R"([{"n":50}])"},
      {"SELECT count(*) AS n FROM (SELECT 1 AS one) WHERE one = ?", Json::array({true}),
       R"([{"n":0}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(tx_select(1, c.sql, c.values), c.rows) << c.sql;
  // A $ followed by digits is a position, but followed by a letter it is a name, and names are
  // refused.
  for (const char* named : {"SELECT :x", "SELECT @x", "SELECT $x"}) {
    const std::string got = tx_select(1, named, Json::array({1}));
    // rfind with position 0 can match only at the start, so this is a prefix check that leaves the
    // rest of the message open.
    EXPECT_EQ(got.rfind("error: named parameter", 0), 0u) << named << " -> " << got;
  }
}

// When two columns share a name the later one wins. Infinities become null, since JSON has no
// number for them. Invalid UTF-8 turns a text value into null, but in a column name the bad byte
// is replaced by U+FFFD.
TEST_F(SqlValues, ValuesComeBackByTheirStorageClass) {
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT 1 AS a, 2 AS b, 3 AS a", R"([{"a":3,"b":2}])"},
      {"SELECT 9223372036854775807 AS m, -9223372036854775808 AS n",
       R"([{"m":9223372036854775807,"n":-9223372036854775808}])"},
      {"SELECT 9e999 AS p, -9e999 AS q, 2.0 AS r, 0.1 AS s",
       R"([{"p":null,"q":null,"r":2.0,"s":0.1}])"},
      {"SELECT CAST(x'ff' AS TEXT) AS bad, CAST(x'c3a9' AS TEXT) AS good, x'' AS empty",
       R"([{"bad":null,"good":"é","empty":[]}])"},
      {"SELECT 1 AS x WHERE 0", "[]"},
      {"SELECT 1 AS \"a\xff\"", "[{\"a\xef\xbf\xbd\":1}]"},
  };
  for (const auto& [sql, rows] : cases) EXPECT_EQ(tx_select(1, sql), rows) << sql;

  // The declared type plays no part.
  ASSERT_EQ(tx_exec(1, "INSERT INTO v (d, n, r) VALUES ('2024-01-02', 1, 1e999)"), "1");
  EXPECT_EQ(tx_select(1, "SELECT d, n, r FROM v"), R"([{"d":"2024-01-02","n":1,"r":null}])");
}

TEST_F(SqlValues, SelectOfInsertReturningBelongsToTheTransaction) {
  EXPECT_EQ(tx_select(1, "INSERT INTO v (i, t) VALUES (1, 'a'), (2, 'b') RETURNING i, t"),
            R"([{"i":1,"t":"a"},{"i":2,"t":"b"}])");
  EXPECT_EQ(select("SELECT count(*) AS n FROM v"), R"([{"n":0}])");  // not committed yet
  EXPECT_EQ(rollback(1), "null");
  // Transaction 1 ended with the rollback, so the recount needs a new one; it finds neither of the
  // two inserted rows.
  ASSERT_EQ(begin(2), "null");
  EXPECT_EQ(tx_select(2, "SELECT count(*) AS n FROM v"), R"([{"n":0}])");
}

// The result is the sum over the statements in the text. In the third case the inserts add 1 and 2
// and the delete finds nothing, which gives 3.
TEST_F(SqlValues, ChangeCountsCoverOnlyStatementsThatChangedRows) {
  ASSERT_EQ(tx_exec(1, "INSERT INTO v (i) VALUES (1), (2), (3)"), "3");
  // The order matters: the second case creates table w and index vi, which the third and fourth
  // use.
  const std::pair<const char*, const char*> cases[] = {
      {"UPDATE v SET t = 'x'", "3"},
      // DDL after a change would otherwise repeat the last count.
      {"UPDATE v SET t = 'y' WHERE i = 1; CREATE TABLE w(z); CREATE INDEX vi ON v(i)", "1"},
      {"INSERT INTO w VALUES (1); INSERT INTO w VALUES (2), (3); DELETE FROM w WHERE z > 5", "3"},
      {"DROP INDEX vi; -- a trailing comment is no statement", "0"},
      {"SELECT * FROM v", "0"},
      {"UPDATE v SET t = 'z' WHERE i > 100", "0"},
  };
  for (const auto& [sql, n] : cases) EXPECT_EQ(tx_exec(1, sql), n) << sql;
  // A failing statement stops the text; the transaction stays open.
  const std::string failed = tx_exec(1, "INSERT INTO w VALUES (9); SELEC 1");
  EXPECT_NE(failed.find("syntax error"), std::string::npos) << failed;
  // The three rows from the table above plus the 9, whose insert had already run when the next
  // statement failed to parse.
  EXPECT_EQ(tx_select(1, "SELECT count(*) AS n FROM w"), R"([{"n":4}])");
}

// Outside a transaction the reply is [rows changed, last insert rowid], and integers are bound as
// integers: 3 in a TEXT column reads "3", not "3.0" as in BindingTable.
TEST_F(SqlValues, PluginStatementsBindIntegersAsIntegersAndReportLastInsertId) {
  // SQLite admits one writer at a time, so the open transaction is ended before exec writes
  // outside it.
  EXPECT_EQ(rollback(1), "null");
  EXPECT_EQ(exec("INSERT INTO v (t, b) VALUES (?, ?)", Json::array({3, 1.5})), "[1,1]");
  // Two rows are inserted after rowid 1, so the last id is 3; the CREATE adds nothing to the
  // count.
  EXPECT_EQ(exec("CREATE TABLE w(z); INSERT INTO v (t) VALUES (4), (5); -- end"), "[2,3]");
  EXPECT_EQ(select("SELECT t, b FROM v WHERE rowid = 1"), R"([{"t":"3","b":1.5}])");
  EXPECT_EQ(exec("INSERT INTO v (b) VALUES (?)", Json::array({Json::array({1, 2})})), "[1,4]");
  EXPECT_EQ(select("SELECT b FROM v WHERE rowid = ?", Json::array({4})), R"([{"b":[1,2]}])");
  EXPECT_EQ(exec("INSERT INTO v (b) VALUES (?)", Json::array({Json::array({-1})})),
            "error: blob param element is not a byte (0..=255): -1");
  EXPECT_EQ(exec("SELECT 1", Json::array(), "sqlite:other.db"),
            "error: database not loaded: sqlite:other.db");
}

}  // namespace
}  // namespace pemra::testing
