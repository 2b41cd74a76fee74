// The SQL plugin: databases the page loads by name ("sqlite:" + file name), each served by its own
// pool of connections, and the page's statements outside transactions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "main/command.h"
#include "main/paths.h"
#include "main/router.h"
#include "sqlite/connection.h"
#include "sqlite/pool.h"
#include "sqlite/result.h"

namespace pemra {

// "database not loaded: " + name, the answer to any use of a name that no load put in place.
std::string database_not_loaded(std::string_view db);

// Name of a loaded database -> its pool. A closed pool stays under its name until the name is
// loaded again.
class LoadedDatabases {
 public:
  using DirProvider = std::function<paths::DirResult()>;

  explicit LoadedDatabases(sqlite::PoolOptions pool_options = {},
                           sqlite::ConnectionOptions connection_options = {},
                           DirProvider directory = paths::app_config_dir);

  // Opens (creating when missing) the file named after "sqlite:" in the app's directory and puts a
  // new pool under `db`, replacing an earlier one. Answers the name.
  sqlite::Result<std::string> load(const std::string& db);

  // The pool under `db`, or null when the name was never loaded.
  std::shared_ptr<sqlite::Pool> find(const std::string& db) const;

  // Closes the pool of `db` (every pool when none is named), waiting for each connection to come
  // back. The names stay.
  sqlite::Status close(const std::optional<std::string>& db);
  void close_all() { close(std::nullopt); }

  // Refuses a close that would strand work of the closing page (its open transactions, which
  // could never be committed once the pool is gone): answers the refusal text, or nothing.
  using CloseCheck = std::function<std::optional<std::string>(const std::optional<std::string>& db,
                                                              std::uint64_t page_load)>;
  void set_close_check(CloseCheck check) { close_check_ = std::move(check); }
  // The page's close: refused by the close check, else `close` without waiting; `done` is called
  // once every connection has come back (from the thread that gave the last one back).
  void close_async(const std::optional<std::string>& db, std::uint64_t page_load,
                   std::function<void(sqlite::Status)> done);

 private:
  sqlite::PoolOptions pool_options_;
  sqlite::ConnectionOptions connection_options_;
  DirProvider directory_;
  CloseCheck close_check_;
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::shared_ptr<sqlite::Pool>> pools_;
  // The pools `close` acts on, or the error when `db` was never loaded.
  sqlite::Result<std::vector<std::shared_ptr<sqlite::Pool>>> pools_for(
      const std::optional<std::string>& db) const;
};

// Parameters of the plugin's own statements: like the transaction commands' binding, except that
// an integer that fits 64 bits is bound as INTEGER.
sqlite::Result<std::vector<sqlite::SqlValue>> bind_plugin_params(const Json& values);

class SqlPlugin final : public Plugin {
 public:
  // `post` runs a statement whose connection had to be waited for on a worker (see
  // Router::post); without one it runs on the thread that gave the connection back.
  explicit SqlPlugin(std::shared_ptr<LoadedDatabases> databases, Executor post = nullptr);
  std::string_view name() const override { return "sql"; }
  bool has_command(std::string_view command) const override;
  // load {db} -> db; execute {db, query, values} -> [rowsAffected, lastInsertId];
  // select {db, query, values} -> rows (sql_tx/row.h); close {db?} -> null.
  Reply call(std::string_view command, const Invoke& inv) override;
  // A statement that waits for a connection, and a close that waits for the connections in use,
  // hold no worker meanwhile.
  void call_async(std::string_view command, const Invoke& inv,
                  std::function<void(Reply)> done) override;
  // A select, at once on a free connection when it only reads and ends soon enough.
  bool answers_now(std::string_view command) const override;
  std::optional<Reply> call_now(std::string_view command, const Invoke& inv) override;

 private:
  std::shared_ptr<LoadedDatabases> databases_;
  Executor post_;
};

// The plugin over a new, empty LoadedDatabases, which it also puts into the router's managed state
// for the transaction commands.
std::unique_ptr<Plugin> make_sql_plugin(Router& router);

}  // namespace pemra
