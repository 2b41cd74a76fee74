#include "sql_tx/tx_state.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pemra {

std::string unknown_transaction(std::uint64_t tx_id) {
  return "unknown transaction: " + std::to_string(tx_id);
}

void end_with_rollback(sqlite::PooledConnection& connection) {
  if (connection->exec("ROLLBACK").ok()) {
    connection.release();
  } else {
    connection.detach_and_close();
  }
}

Reply TxState::begin(const LoadedDatabases& databases, const TxBeginArgs& args,
                     const std::string& webview) {
  std::shared_ptr<sqlite::Pool> pool = databases.find(args.db);
  if (!pool) return Reply::error(database_not_loaded(args.db));
  // No lock is held while waiting for a connection or running BEGIN.
  sqlite::Result<sqlite::PooledConnection> acquired = pool->acquire();
  if (!acquired.ok()) return Reply::error(acquired.error());
  sqlite::PooledConnection connection = acquired.take();
  sqlite::Status begun = connection->exec("BEGIN");
  if (!begun.ok()) return Reply::error(begun.error());  // the connection goes back on return

  std::optional<Entry> replaced;
  {
    std::lock_guard guard(lock_);
    auto it = open_.find(args.tx_id);
    if (it != open_.end()) {
      replaced.emplace(std::move(it->second));
      it->second = Entry{std::move(connection), webview};
    } else {
      open_.emplace(args.tx_id, Entry{std::move(connection), webview});
    }
  }
  if (replaced) end_with_rollback(replaced->connection);
  return Reply::json(nullptr);
}

std::optional<TxState::Entry> TxState::take(std::uint64_t tx_id) {
  std::lock_guard guard(lock_);
  auto it = open_.find(tx_id);
  if (it == open_.end()) return std::nullopt;
  std::optional<Entry> entry(std::move(it->second));
  open_.erase(it);
  return entry;
}

Reply TxState::commit(const TxEndArgs& args) {
  std::optional<Entry> entry = take(args.tx_id);
  if (!entry) return Reply::error(unknown_transaction(args.tx_id));
  sqlite::Status committed = entry->connection->exec("COMMIT");
  if (committed.ok()) {
    entry->connection.release();
    return Reply::json(nullptr);
  }
  end_with_rollback(entry->connection);
  return Reply::error(committed.error());
}

Reply TxState::rollback(const TxEndArgs& args) {
  std::optional<Entry> entry = take(args.tx_id);
  if (entry) end_with_rollback(entry->connection);
  return Reply::json(nullptr);
}

Reply TxState::with_connection(std::uint64_t tx_id,
                               const std::function<Reply(sqlite::Connection&)>& statement) {
  std::lock_guard guard(lock_);
  auto it = open_.find(tx_id);
  if (it == open_.end()) return Reply::error(unknown_transaction(tx_id));
  return statement(*it->second.connection);
}

std::size_t TxState::rollback_where(const std::function<bool(const Entry&)>& matches) {
  std::vector<Entry> ended;
  {
    std::lock_guard guard(lock_);
    for (auto it = open_.begin(); it != open_.end();) {
      if (matches(it->second)) {
        ended.push_back(std::move(it->second));
        it = open_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Entry& e : ended) end_with_rollback(e.connection);
  return ended.size();
}

std::size_t TxState::rollback_all_for_webview(const std::string& webview) {
  return rollback_where([&](const Entry& e) { return e.webview == webview; });
}

std::size_t TxState::rollback_all() {
  return rollback_where([](const Entry&) { return true; });
}

std::size_t TxState::open_transactions() {
  std::lock_guard guard(lock_);
  return open_.size();
}

bool TxState::is_open(std::uint64_t tx_id) {
  std::lock_guard guard(lock_);
  return open_.count(tx_id) != 0;
}

}  // namespace pemra
