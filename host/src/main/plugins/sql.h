// The SQL plugin: databases the page loads by name ("sqlite:" + file name), each served by its own
// pool of connections, and the page's statements outside transactions.
#pragma once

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

 private:
  sqlite::PoolOptions pool_options_;
  sqlite::ConnectionOptions connection_options_;
  DirProvider directory_;
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::shared_ptr<sqlite::Pool>> pools_;
};

// Parameters of the plugin's own statements: like the transaction commands' binding, except that
// an integer that fits 64 bits is bound as INTEGER.
sqlite::Result<std::vector<sqlite::SqlValue>> bind_plugin_params(const Json& values);

class SqlPlugin final : public Plugin {
 public:
  explicit SqlPlugin(std::shared_ptr<LoadedDatabases> databases);
  std::string_view name() const override { return "sql"; }
  bool has_command(std::string_view command) const override;
  // load {db} -> db; execute {db, query, values} -> [rowsAffected, lastInsertId];
  // select {db, query, values} -> [row, ...]; close {db?} -> null.
  Reply call(std::string_view command, const Invoke& inv) override;

 private:
  std::shared_ptr<LoadedDatabases> databases_;
};

// The plugin over a new, empty LoadedDatabases, which it also puts into the router's managed state
// for the transaction commands.
std::unique_ptr<Plugin> make_sql_plugin(Router& router);

}  // namespace pemra
