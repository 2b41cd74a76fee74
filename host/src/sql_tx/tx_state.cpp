#include "sql_tx/tx_state.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "main/router.h"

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

namespace {

Reply page_reloaded() {
  return Reply::error(std::string(kPageReloaded));
}

}  // namespace

std::optional<Reply> TxState::refusal(std::uint64_t tx_id, std::uint64_t page_load, Entry** entry) {
  *entry = nullptr;
  if (page_load != 0 && page_load < current_load_) return page_reloaded();
  auto it = open_.find(tx_id);
  if (it == open_.end()) return std::nullopt;
  const std::uint64_t owner = it->second.page_load;
  if (page_load != 0 && owner != 0 && owner != page_load) {
    // A later load's transaction under the same id is none of this caller's business; an earlier
    // load's is about to be rolled back and is unknown to the new page.
    if (owner > page_load) return page_reloaded();
    return std::nullopt;
  }
  *entry = &it->second;
  return std::nullopt;
}

Reply TxState::begin(sqlite::PooledConnection connection, const TxBeginArgs& args,
                     const TxCaller& caller) {
  sqlite::Status begun = connection->exec("BEGIN");
  if (!begun.ok()) return Reply::error(begun.error());  // the connection goes back on return

  std::optional<Entry> replaced;
  {
    std::lock_guard guard(lock_);
    Entry* mine = nullptr;
    if (auto refused = refusal(args.tx_id, caller.page_load, &mine)) {
      end_with_rollback(connection);
      return std::move(*refused);
    }
    Entry fresh{std::move(connection), caller.webview, args.db, caller.page_load};
    auto it = open_.find(args.tx_id);
    if (it != open_.end()) {
      replaced.emplace(std::move(it->second));
      it->second = std::move(fresh);
    } else {
      open_.emplace(args.tx_id, std::move(fresh));
    }
  }
  if (replaced) end_with_rollback(replaced->connection);
  return Reply::json(nullptr);
}

std::optional<TxState::Entry> TxState::take(std::uint64_t tx_id, std::uint64_t page_load,
                                            Reply* refused) {
  std::lock_guard guard(lock_);
  Entry* entry = nullptr;
  if (auto r = refusal(tx_id, page_load, &entry)) {
    *refused = std::move(*r);
    return std::nullopt;
  }
  if (entry == nullptr) return std::nullopt;
  auto it = open_.find(tx_id);
  std::optional<Entry> taken(std::move(it->second));
  open_.erase(it);
  return taken;
}

Reply TxState::commit(const TxEndArgs& args, std::uint64_t page_load) {
  Reply refused = Reply::error(unknown_transaction(args.tx_id));
  std::optional<Entry> entry = take(args.tx_id, page_load, &refused);
  if (!entry) return refused;
  sqlite::Status committed = entry->connection->exec("COMMIT");
  if (committed.ok()) {
    entry->connection.release();
    return Reply::json(nullptr);
  }
  end_with_rollback(entry->connection);
  return Reply::error(committed.error());
}

Reply TxState::rollback(const TxEndArgs& args, std::uint64_t page_load) {
  Reply answer = Reply::json(nullptr);
  std::optional<Entry> entry = take(args.tx_id, page_load, &answer);
  if (entry) end_with_rollback(entry->connection);
  return answer;
}

Reply TxState::with_connection(std::uint64_t tx_id,
                               const std::function<Reply(sqlite::Connection&)>& statement,
                               std::uint64_t page_load) {
  std::lock_guard guard(lock_);
  Entry* entry = nullptr;
  if (auto refused = refusal(tx_id, page_load, &entry)) return std::move(*refused);
  if (entry == nullptr) return Reply::error(unknown_transaction(tx_id));
  return statement(*entry->connection);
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

std::size_t TxState::page_loaded(const std::string& webview, std::uint64_t load) {
  {
    std::lock_guard guard(lock_);
    current_load_ = std::max(current_load_, load);
  }
  return rollback_where([&](const Entry& e) { return e.webview == webview && e.page_load < load; });
}

std::size_t TxState::open_for(const std::optional<std::string>& db, std::uint64_t page_load) {
  std::lock_guard guard(lock_);
  return static_cast<std::size_t>(std::count_if(open_.begin(), open_.end(), [&](const auto& kv) {
    const Entry& e = kv.second;
    return (!db || e.db == *db) && (page_load == 0 || e.page_load == page_load);
  }));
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
