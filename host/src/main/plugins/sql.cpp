/*
 * Serves the page's load, select, execute and close over pools of SQLite connections kept in a map
 * by database name. A load checks the name, opens one trial connection and swaps the new pool into
 * the map. A statement finds its pool there, gets a connection through `acquire_then` and answers
 * from the continuation; `call_now` first tries a select on an idle connection and leaves what it
 * cannot finish to that route. The map's lock covers lookups and swaps, not SQL or waiting for
 * connections.
 */
#include "main/plugins/sql.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <utility>

#include "main/plugin_base.h"
#include "sql_tx/args.h"
#include "sql_tx/binding.h"
#include "sql_tx/row.h"

namespace pemra {
namespace {

constexpr std::string_view kScheme = "sqlite:";

// The file part of a database name. Only a plain file name is accepted: the page chooses the
// name, and it must not reach outside the app's own directory.
sqlite::Result<std::string> file_name_of(const std::string& db) {
  using R = sqlite::Result<std::string>;
  if (db.rfind(kScheme, 0) != 0) {
    return R::fail("database name must start with \"sqlite:\": " + db);
  }
  std::string file = db.substr(kScheme.size());
  // The tests run on the part after the scheme: `sqlite:notes.db` gives `notes.db`, while
  // `sqlite:`, `sqlite:..` and `sqlite:a/b.db` are refused. A NUL is refused because a C string
  // made from the path would end there and name another file.
  if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos ||
      file.find('\0') != std::string::npos) {
    return R::fail("database file must be a plain file name: " + db);
  }
  return R::ok(std::move(file));
}

}  // namespace

std::string database_not_loaded(std::string_view db) {
  return "database not loaded: " + std::string(db);
}

LoadedDatabases::LoadedDatabases(sqlite::PoolOptions pool_options,
                                 sqlite::ConnectionOptions connection_options,
                                 DirProvider directory)
    : pool_options_(pool_options),
      connection_options_(connection_options),
      directory_(std::move(directory)) {}

// The map changes only after a connection has opened, so a failed load leaves an earlier pool of
// that name in place. The key is the full name with its scheme, not the file name.
sqlite::Result<std::string> LoadedDatabases::load(const std::string& db) {
  using R = sqlite::Result<std::string>;
  sqlite::Result<std::string> file = file_name_of(db);
  if (!file.ok()) return R::fail(file.error());
  paths::DirResult dir = directory_();
  if (!dir.ok()) return R::fail(dir.error);
  const std::filesystem::path path = dir.path / file.value();
  // Copied so that the pool's factory owns its path and options; it may run long after this call
  // has returned.
  const sqlite::ConnectionOptions options = connection_options_;
  auto pool = sqlite::Pool::create(
      [path, options] { return sqlite::Connection::open(path, options); }, pool_options_);
  // Open one connection now, so that a file that cannot be opened fails the load itself.
  sqlite::Result<sqlite::PooledConnection> first = pool->acquire();
  if (!first.ok()) return R::fail(first.error());
  first.value().release();

  // Declared outside the locked block so that the old pool outlives the lock: dropping the last
  // reference may close connections, which must not hold up lookups.
  std::shared_ptr<sqlite::Pool> replaced;
  {
    std::unique_lock guard(mutex_);
    auto& slot = pools_[db];
    replaced = std::move(slot);
    slot = std::move(pool);
  }
  // An earlier pool's connections close once nobody holds them (a transaction may still).
  replaced.reset();
  return R::ok(db);
}

// Hands out shared ownership, so a caller can go on using the pool even if a later load replaces
// it in the map.
std::shared_ptr<sqlite::Pool> LoadedDatabases::find(const std::string& db) const {
  std::shared_lock guard(mutex_);
  auto it = pools_.find(db);
  return it == pools_.end() ? nullptr : it->second;
}

// Takes a snapshot under the shared lock for both kinds of close. An unknown name is an error, but
// no name with nothing loaded gives an empty list, which counts as success.
sqlite::Result<std::vector<std::shared_ptr<sqlite::Pool>>> LoadedDatabases::pools_for(
    const std::optional<std::string>& db) const {
  using R = sqlite::Result<std::vector<std::shared_ptr<sqlite::Pool>>>;
  std::vector<std::shared_ptr<sqlite::Pool>> pools;
  std::shared_lock guard(mutex_);
  if (db) {
    auto it = pools_.find(*db);
    if (it == pools_.end()) return R::fail(database_not_loaded(*db));
    pools.push_back(it->second);
  } else {
    for (const auto& [name, pool] : pools_) pools.push_back(pool);
  }
  return R::ok(std::move(pools));
}

sqlite::Status LoadedDatabases::close(const std::optional<std::string>& db) {
  auto pools = pools_for(db);
  if (!pools.ok()) return sqlite::Status::fail(pools.error());
  // Waits for connections in use without holding the map's lock: the transactions holding
  // them must still be able to finish.
  for (const auto& pool : pools.value()) pool->close();
  return sqlite::ok_status();
}

void LoadedDatabases::close_async(const std::optional<std::string>& db, std::uint64_t page_load,
                                  std::function<void(sqlite::Status)> done) {
  auto pools = pools_for(db);
  if (!pools.ok()) return done(sqlite::Status::fail(pools.error()));
  // Asked before any pool is touched, since a refusal must leave them all open.
  if (close_check_) {
    if (auto refused = close_check_(db, page_load)) {
      return done(sqlite::Status::fail(std::move(*refused)));
    }
  }
  // The loop below would never call `done` for an empty list.
  if (pools.value().empty()) return done(sqlite::ok_status());
  // Set to the full count before the first pool is asked, so early callbacks cannot reach zero too
  // soon: with two pools the first takes it from 2 to 1 and the second to 0, which calls `done`.
  // Atomic because the callbacks may come from different threads.
  auto remaining = std::make_shared<std::atomic<std::size_t>>(pools.value().size());
  for (const auto& pool : pools.value()) {
    pool->close_async([remaining, done] {
      if (--*remaining == 0) done(sqlite::ok_status());
    });
  }
}

sqlite::Result<std::vector<sqlite::SqlValue>> bind_plugin_params(const Json& values) {
  using R = sqlite::Result<std::vector<sqlite::SqlValue>>;
  std::vector<sqlite::SqlValue> out;
  out.reserve(values.size());
  for (const Json& v : values) {
    // An unsigned value also counts as an integer, so it is left to the next branch, where its
    // range is checked before the cast: 9223372036854775807 is bound as INTEGER,
    // 9223372036854775808 goes to the shared binding below.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
      out.emplace_back(v.get<std::int64_t>());
    } else if (v.is_number_unsigned() &&
               v.get<std::uint64_t>() <=
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      out.emplace_back(static_cast<std::int64_t>(v.get<std::uint64_t>()));
    } else {
      // The shared binding takes a list, so the value is wrapped in a list of one; a value it
      // rejects fails the whole call.
      auto one = bind_json_params(Json::array({v}));
      if (!one.ok()) return R::fail(one.error());
      out.push_back(std::move(one.value().front()));
    }
  }
  return R::ok(std::move(out));
}

SqlPlugin::SqlPlugin(std::shared_ptr<LoadedDatabases> databases, Executor post)
    : databases_(std::move(databases)), post_(std::move(post)) {}

bool SqlPlugin::has_command(std::string_view command) const {
  return command == "load" || command == "execute" || command == "select" || command == "close";
}

Reply SqlPlugin::call(std::string_view command, const Invoke& inv) {
  return wait_for_answer(*this, command, inv);
}

namespace {

// A read answered where its request arrived (the harness's reader, the web view's main loop) holds
// that thread for at most this long; past it the read is given up and runs again on a worker. The
// feed's page of 50 takes about 130 us at 10^5 notes on a busy machine, a frame 16 ms.
constexpr std::chrono::microseconds kAnswerNowWithin{300};

// A statement's arguments: {db, query, values}.
struct StatementArgs {
  std::string db;
  std::string query;
  std::vector<sqlite::SqlValue> params;
};

// Stops at the first bad argument and leaves the reaction to the caller: `call_async` answers the
// error, `call_now` steps aside. Missing and null `values` both mean no parameters.
sqlite::Result<StatementArgs> statement_args(const Invoke& inv, const std::string& cmd) {
  using R = sqlite::Result<StatementArgs>;
  auto db = args::string_arg(inv.args, cmd, "db");
  if (!db.ok()) return R::fail(db.error());
  auto query = args::string_arg(inv.args, cmd, "query");
  if (!query.ok()) return R::fail(query.error());
  // Read where they stand in the arguments: a copy of the list cost an allocation per value.
  static const Json kNoValues = Json::array();
  const Json* values = &kNoValues;
  if (auto it = inv.args.find("values"); it != inv.args.end() && !it->is_null()) {
    auto given = args::array_arg(inv.args, cmd, "values");
    if (!given.ok()) return R::fail(given.error());
    values = given.value();
  }
  auto params = bind_plugin_params(*values);
  if (!params.ok()) return R::fail(params.error());
  return R::ok(StatementArgs{db.take(), query.take(), params.take()});
}

// Without rows the answer is a pair: one row inserted with id 42 gives [1,42]. For a select the
// callback passes each row to the writer as the statement reaches it, and an error discards the
// rows written so far.
Reply run_statement(sqlite::Connection& conn, bool select, const std::string& query,
                    const std::vector<sqlite::SqlValue>& params) {
  if (!select) {
    auto run = conn.run(query, params);
    if (!run.ok()) return Reply::error(run.error());
    return Reply::json(Json::array({run.value().rows_affected, run.value().last_insert_id}));
  }
  RowsWriter rows;
  auto run = conn.run(query, params,
                      [&](sqlite3_stmt* stmt, bool first) { return rows.add(stmt, first); });
  if (!run.ok()) return Reply::error(run.error());
  return Reply::rows(rows.take());
}

}  // namespace

// Each branch returns right after calling or handing over `done`, so a request gets one answer. A
// load runs on the calling thread, opening its file included; a close or a statement may answer
// later from another thread.
void SqlPlugin::call_async(std::string_view command, const Invoke& inv,
                           std::function<void(Reply)> done) {
  const std::string cmd = "plugin:sql|" + std::string(command);
  if (command == "close") {
    std::optional<std::string> db;
    // A missing or null `db` leaves the name unset, which closes every pool.
    if (inv.args.is_object() && inv.args.contains("db") && !inv.args["db"].is_null()) {
      auto name = args::string_arg(inv.args, cmd, "db");
      if (!name.ok()) return done(Reply::error(name.error()));
      db = name.take();
    }
    return databases_->close_async(db, inv.page_load, [done](sqlite::Status closed) {
      done(closed.ok() ? Reply::json(nullptr) : Reply::error(closed.error()));
    });
  }

  if (command == "load") {
    auto db = args::string_arg(inv.args, cmd, "db");
    if (!db.ok()) return done(Reply::error(db.error()));
    auto loaded = databases_->load(db.value());
    return done(loaded.ok() ? Reply::json(loaded.value()) : Reply::error(loaded.error()));
  }
  if (command != "execute" && command != "select") {
    return done(Reply::error("unknown command: " + cmd));
  }
  auto args = statement_args(inv, cmd);
  if (!args.ok()) return done(Reply::error(args.error()));
  StatementArgs& given = args.value();

  std::shared_ptr<sqlite::Pool> pool = databases_->find(given.db);
  if (!pool) return done(Reply::error(database_not_loaded(given.db)));
  // Shared by the continuation below, which std::function must be able to copy.
  struct Statement {
    bool select;
    std::string query;
    std::vector<sqlite::SqlValue> params;
    std::function<void(Reply)> done;
  };
  auto statement = std::make_shared<Statement>(Statement{
      command == "select", std::move(given.query), std::move(given.params), std::move(done)});
  sqlite::acquire_then(*pool, post_, [statement](sqlite::Result<sqlite::PooledConnection> conn) {
    if (!conn.ok()) return statement->done(Reply::error(conn.error()));
    Reply reply =
        run_statement(*conn.value(), statement->select, statement->query, statement->params);
    // The connection goes back before the answer, so a statement sent from within `done` can
    // already use it.
    conn.value().release();
    statement->done(std::move(reply));
  });
}

bool SqlPlugin::answers_now(std::string_view command) const {
  return command == "select";
}

// Answers a select on the spot or returns nothing, in which case the caller must send it through
// `call_async`, where it starts afresh. No rows leave this method until the run has ended, so
// giving up midway cannot produce a partial answer.
std::optional<Reply> SqlPlugin::call_now(std::string_view command, const Invoke& inv) {
  if (command != "select") return std::nullopt;
  // Whatever is wrong with the arguments, the ordinary way answers it.
  auto args = statement_args(inv, "plugin:sql|select");
  if (!args.ok()) return std::nullopt;
  std::shared_ptr<sqlite::Pool> pool = databases_->find(args.value().db);
  if (!pool) return std::nullopt;
  sqlite::PooledConnection conn = pool->take_idle();
  if (!conn) return std::nullopt;
  RowsWriter rows;
  auto run = conn->run_read_until(
      args.value().query, args.value().params,
      [&](sqlite3_stmt* stmt, bool first) { return rows.add(stmt, first); },
      std::chrono::steady_clock::now() + kAnswerNowWithin);
  conn.release();
  // Two layers of result: empty means the run was given up and its rows are dropped, while a
  // failure inside is a real error of the statement and is answered at once.
  if (!run) return std::nullopt;
  if (!run->ok()) return Reply::error(run->error());
  return Reply::rows(rows.take());
}

// The router and the plugin share one LoadedDatabases, so the transaction commands see the
// databases loaded here. It is registered before the move, which empties the local pointer.
std::unique_ptr<Plugin> make_sql_plugin(Router& router) {
  auto databases = std::make_shared<LoadedDatabases>();
  router.manage(databases);
  return std::make_unique<SqlPlugin>(std::move(databases), router.poster());
}

}  // namespace pemra
