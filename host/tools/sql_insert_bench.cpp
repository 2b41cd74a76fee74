// Figures for the SQL benchmark (bench/sql-insert.bench.ts): N inserts in one transaction
//  - straight through the sqlite3 C API, on a connection set up as the host sets up its own (WAL,
//    foreign keys, busy time-out), with the values bound as the transaction commands bind them;
//  - through the host's transaction commands in this process: each statement's arguments parsed
//    from JSON text and its reply written as JSON text, as the bridge does, without the transport.
// Prints "c_api_ms <ms>" and "host_ms <ms>", each for BEGIN..COMMIT, in the folder given.
//   pemra-sql-bench <folder> <rows>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "main/command.h"
#include "main/plugins/sql.h"
#include "sql_tx/commands.h"
#include "sql_tx/tx_state.h"

namespace {

// Times the same inserts twice, first through the C API into c.db, then through the host's
// commands into host.db, so neither run meets the other's data. Both create the table before the
// clock starts and stop it right after COMMIT. A failed step ends the program with status 1 before
// any figure is printed. The folder should hold no earlier run, as the keys start again at note-0
// and would collide. SQLITE_DONE and SQLITE_ROW count as success here because sqlite3_step returns
// them when it works.
bool ok(sqlite3* db, int rc, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
  return false;
}

double host_ms(const std::filesystem::path& dir, long rows) {
  using namespace pemra;
  auto databases =
      std::make_shared<LoadedDatabases>(sqlite::PoolOptions{}, sqlite::ConnectionOptions{}, [dir] {
        return paths::DirResult{dir, {}};
      });
  auto state = std::make_shared<TxState>();
  SqlPlugin plugin(databases);
  // Parsing the arguments and dumping the reply both happen in here, so the timed calls pay for
  // both. The prefix "plugin:sql|" is 11 characters long: "plugin:sql|load" reaches the plugin as
  // "load", while "sql_transaction_begin" has no such prefix and goes to the transaction commands.
  // An error reply exits, so callers need not check.
  auto call = [&](const char* cmd, const std::string& args) {
    Invoke inv;
    inv.cmd = cmd;
    inv.args = Json::parse(args);
    const std::string name(cmd);
    Reply r = name.rfind("plugin:sql|", 0) == 0 ? plugin.call(name.substr(11), inv)
                                                : run_transaction_command(state, databases, inv);
    if (!r.ok()) {
      std::fprintf(stderr, "%s: %s\n", cmd, r.message.c_str());
      std::exit(1);
    }
    return r.value.dump();
  };
  const std::string db = "\"db\":\"sqlite:host.db\"";
  call("plugin:sql|load", "{" + db + "}");
  // Set before the transaction begins, since SQLite cannot switch to WAL inside one.
  call("plugin:sql|execute", "{" + db + ",\"query\":\"PRAGMA journal_mode = WAL\",\"values\":[]}");
  call("plugin:sql|execute",
       "{" + db +
           ",\"query\":\"CREATE TABLE bench(id TEXT PRIMARY KEY, title TEXT, body TEXT, n "
           "INTEGER, blob BLOB)\",\"values\":[]}");
  const std::string body(200, 'x');
  const auto t0 = std::chrono::steady_clock::now();
  // The txId given here ties the later execute and commit calls to this transaction.
  call("sql_transaction_begin", "{" + db + ",\"txId\":1}");
  for (long i = 0; i < rows; ++i) {
    // For i = 7 the values are ["note-7","Title 7","xxx...",7,[1,...,16]]. The text holds only
    // letters, digits, hyphens and spaces, so it needs no JSON escaping. The blob travels as an
    // array of numbers.
    call("sql_transaction_execute",
         "{\"txId\":1,\"query\":\"INSERT INTO bench (id, title, body, n, blob) VALUES (?, ?, ?, ?, "
         "?)\","
         "\"values\":[\"note-" +
             std::to_string(i) + "\",\"Title " + std::to_string(i) + "\",\"" + body + "\"," +
             std::to_string(i) + ",[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]]}");
  }
  call("sql_transaction_commit", "{\"txId\":1}");
  // Read before the databases are closed, so closing them is not counted.
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  close_databases_at_exit(*state, *databases);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder> <rows>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const long rows = std::strtol(argv[2], nullptr, 10);
  const std::string c_file = (dir / "c.db").string();
  sqlite3* db = nullptr;
  if (!ok(db,
          sqlite3_open_v2(c_file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
          "open"))
    return 1;
  sqlite3_busy_timeout(db, 5000);
  for (const char* sql : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL",
                          "CREATE TABLE IF NOT EXISTS bench(id TEXT PRIMARY KEY, title TEXT, body "
                          "TEXT, n INTEGER, blob BLOB)"}) {
    if (!ok(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql)) return 1;
  }
  const std::string body(200, 'x');
  const unsigned char blob[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const auto t0 = std::chrono::steady_clock::now();
  if (!ok(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "BEGIN")) return 1;
  sqlite3_stmt* stmt = nullptr;
  // Prepared once, within the timed part, and reused for each row; the host run passes the SQL
  // text with every call.
  if (!ok(db,
          sqlite3_prepare_v2(db,
                             "INSERT INTO bench (id, title, body, n, blob) VALUES (?, ?, ?, ?, ?)",
                             -1, &stmt, nullptr),
          "prepare"))
    return 1;
  for (long i = 0; i < rows; ++i) {
    const std::string id = "note-" + std::to_string(i);
    const std::string title = "Title " + std::to_string(i);
    // SQLITE_TRANSIENT makes SQLite copy the value while binding, so the copies are part of the
    // time measured. A length of -1 reads up to the terminating zero.
    sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, body.c_str(), -1, SQLITE_TRANSIENT);
    // Bound as a double, but the column's INTEGER affinity stores 7.0 as the integer 7.
    sqlite3_bind_double(stmt, 4, static_cast<double>(i));
    sqlite3_bind_blob(stmt, 5, blob, sizeof blob, SQLITE_TRANSIENT);
    if (!ok(db, sqlite3_step(stmt), "insert")) return 1;
    // Reset readies the statement for another step but keeps its bindings, which are cleared
    // separately.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
  // sqlite3_close refuses to close a connection that still has an unfinalized statement.
  sqlite3_finalize(stmt);
  if (!ok(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "COMMIT")) return 1;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  sqlite3_close(db);
  // host_ms runs while the arguments are evaluated, after c.db is closed, so both figures appear
  // together or not at all.
  std::printf("c_api_ms %.3f\nhost_ms %.3f\n", ms, host_ms(dir, rows));
  return 0;
}
