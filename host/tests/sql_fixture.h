// A host side of the database commands on real SQLite files in a fresh temporary folder: the SQL
// plugin and the transaction commands, called as the router calls them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "main/command.h"
#include "main/plugins/sql.h"
#include "rows_json.h"
#include "sql_tx/commands.h"
#include "sql_tx/tx_state.h"

namespace pemra::testing {

inline std::filesystem::path make_temp_dir() {
  // mkdtemp writes the final name over the X's, so it needs a writable string of our own, which
  // must live until the path is built from it.
  std::string tmpl = (std::filesystem::temp_directory_path() / "pemra-test-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  return std::filesystem::path(made);
}

// The helpers return replies as text, with failures starting "error: ", so a test can compare a
// whole answer with one string. Each test has its own folder and its own TxState.
class SqlFixture : public ::testing::Test {
 protected:
  // The databases are made here and not in a member initialiser because they need dir_, and
  // because acquire_timeout() is virtual: during construction an override in a derived fixture
  // would not be called yet.
  void SetUp() override {
    dir_ = make_temp_dir();
    sqlite::PoolOptions pool;
    pool.acquire_timeout = acquire_timeout();
    // The folder is captured by value, so the callback does not depend on the fixture.
    databases_ = std::make_shared<LoadedDatabases>(pool, sqlite::ConnectionOptions{}, [d = dir_] {
      return paths::DirResult{d, {}};
    });
    plugin_ = std::make_unique<SqlPlugin>(databases_);
  }
  // Short, so that a test of a pool that stays full ends quickly.
  virtual std::chrono::milliseconds acquire_timeout() const {
    return std::chrono::milliseconds(200);
  }

  void TearDown() override {
    // The databases are closed before the folder with their files is removed.
    close_databases_at_exit(*tx_, *databases_);
    std::filesystem::remove_all(dir_);
  }

  Reply invoke(const std::string& cmd, Json args, const std::string& webview = "main",
               std::uint64_t page_load = 0) {
    Invoke inv;
    inv.cmd = cmd;
    inv.args = std::move(args);
    inv.webview_label = webview;
    inv.page_load = page_load;
    const std::string prefix = "plugin:sql|";
    // "plugin:sql|load" calls the plugin with "load"; a name without the prefix goes to the
    // transaction commands. No Router is involved, so its checks of window, origin, nesting and
    // page load do not apply here.
    if (cmd.rfind(prefix, 0) == 0) return plugin_->call(cmd.substr(prefix.size()), inv);
    return run_transaction_command(tx_, databases_, inv);
  }

  // A new page load of `webview`, as the router makes one: first the count, then the listener.
  std::size_t page_loaded(const std::string& webview, std::uint64_t load) {
    // The count must be raised first, since tx_ reads it through its callback and would otherwise
    // still see the old load.
    page_load_ = load;
    return tx_->page_loaded(webview, load);
  }

  std::string text(const Reply& r) { return reply_text(r); }
  std::string call(const std::string& cmd, Json args) { return text(invoke(cmd, std::move(args))); }

  // This and the helpers below act as the webview "main" with page load 0; use invoke for another
  // one.
  std::string load(const std::string& db = "sqlite:test.db") {
    return call("plugin:sql|load", {{"db", db}});
  }
  std::string exec(const std::string& sql, Json values = Json::array(),
                   const std::string& db = "sqlite:test.db") {
    return call("plugin:sql|execute", {{"db", db}, {"query", sql}, {"values", values}});
  }
  std::string select(const std::string& sql, Json values = Json::array(),
                     const std::string& db = "sqlite:test.db") {
    return call("plugin:sql|select", {{"db", db}, {"query", sql}, {"values", values}});
  }
  std::string begin(std::uint64_t id, const std::string& db = "sqlite:test.db") {
    return call("sql_transaction_begin", {{"db", db}, {"txId", id}});
  }
  std::string commit(std::uint64_t id) { return call("sql_transaction_commit", {{"txId", id}}); }
  std::string rollback(std::uint64_t id) {
    return call("sql_transaction_rollback", {{"txId", id}});
  }
  std::string tx_exec(std::uint64_t id, const std::string& sql, Json values = Json::array()) {
    return call("sql_transaction_execute", {{"txId", id}, {"query", sql}, {"values", values}});
  }
  std::string tx_select(std::uint64_t id, const std::string& sql, Json values = Json::array()) {
    return call("sql_transaction_select", {{"txId", id}, {"query", sql}, {"values", values}});
  }

  std::filesystem::path dir_;
  std::shared_ptr<LoadedDatabases> databases_;
  std::unique_ptr<SqlPlugin> plugin_;
  std::atomic<std::uint64_t> page_load_{0};  // the router's count of page loads
  // The callback holds a plain this, so tx_ must not be used once the fixture is gone. page_load_
  // is declared before tx_ and is therefore destroyed after it.
  std::shared_ptr<TxState> tx_ = std::make_shared<TxState>([this] { return page_load_.load(); });
};

}  // namespace pemra::testing
