/*
 * Keeps the table of open transactions and ends them on a commit or rollback without a place, on a
 * page reload, or at exit. The id of a command goes through look_up(), which settles under the
 * lock whether the command is refused, unknown or allowed. Ending has two stages: the entry is
 * moved out of the table under the lock, then COMMIT or ROLLBACK runs and the waiting steps are
 * answered with the lock let go, so that neither holds up other transactions. with_connection()
 * instead holds the lock while its statement runs, so the entry cannot be taken out meanwhile.
 */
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
    // A failed ROLLBACK may leave the transaction open on the connection, so it must not go back
    // to the pool for the next user.
    connection.detach_and_close();
  }
}

Reply end_with_commit(sqlite::PooledConnection& connection) {
  sqlite::Status committed = connection->exec("COMMIT");
  if (committed.ok()) {
    connection.release();
    return Reply::json(nullptr);
  }
  // SQLite can leave the transaction open when COMMIT fails, as when the database is busy, hence
  // the rollback. `committed` was read before it, so the caller gets COMMIT's own error whatever
  // ROLLBACK does.
  end_with_rollback(connection);
  return Reply::error(committed.error());
}

namespace {

Reply page_reloaded() {
  return Reply::error(std::string(kPageReloaded));
}

}  // namespace

TxState::TxState(std::function<std::uint64_t()> current_load)
    : current_load_(std::move(current_load)) {}

// There are three outcomes: `refused` is set, `mine` is true, or neither, which callers treat as
// an unknown id. With the current load at 3, a caller of load 2 is refused outright. A caller of
// load 3 that finds an entry of load 1 gets neither, but `slot` still points at that entry, so
// that begin() can replace it.
TxState::Lookup TxState::look_up(std::uint64_t tx_id, std::uint64_t page_load) {
  Lookup found{std::nullopt, open_.end(), false};
  if (page_load != 0 && current_load_ && page_load < current_load_()) {
    found.refused = page_reloaded();
    return found;
  }
  found.slot = open_.find(tx_id);
  if (found.slot == open_.end()) return found;
  const std::uint64_t owner = found.slot->second.page_load;
  if (page_load != 0 && owner != 0 && owner != page_load) {
    // A later load's transaction under the same id is none of this caller's business; an earlier
    // load's is about to be rolled back and is unknown to the new page.
    if (owner > page_load) found.refused = page_reloaded();
    return found;
  }
  found.mine = true;
  return found;
}

std::optional<TxState::Entry> TxState::take(std::uint64_t tx_id, std::uint64_t page_load,
                                            Reply* refused) {
  std::lock_guard guard(lock_);
  Lookup found = look_up(tx_id, page_load);
  if (found.refused) {
    *refused = std::move(*found.refused);
    return std::nullopt;
  }
  // `*refused` is left alone here, so the answer the caller put there stands: an error for
  // commit(), success for rollback().
  if (!found.mine) return std::nullopt;
  std::optional<Entry> taken(std::move(found.slot->second));
  open_.erase(found.slot);
  return taken;
}

Reply TxState::commit(const TxEndArgs& args, std::uint64_t page_load) {
  Reply refused = Reply::error(unknown_transaction(args.tx_id));
  std::optional<Entry> entry = take(args.tx_id, page_load, &refused);
  if (!entry) return refused;
  // As a commit in its place would: a failed step rolls it back, and what waits is not run.
  Reply answer = end_by_step(*entry, args.tx_id, TxStepKind::Commit);
  refuse_all(entry->early, unknown_transaction(args.tx_id));
  return answer;
}

Reply TxState::rollback(const TxEndArgs& args, std::uint64_t page_load) {
  Reply answer = Reply::json(nullptr);
  std::optional<Entry> entry = take(args.tx_id, page_load, &answer);
  if (entry) {
    end_with_rollback(entry->connection);
    refuse_all(entry->early, unknown_transaction(args.tx_id));
  }
  return answer;
}

Reply TxState::with_connection(std::uint64_t tx_id,
                               const std::function<Reply(sqlite::Connection&)>& statement,
                               std::uint64_t page_load) {
  std::lock_guard guard(lock_);
  Lookup found = look_up(tx_id, page_load);
  if (found.refused) return std::move(*found.refused);
  if (!found.mine) return Reply::error(unknown_transaction(tx_id));
  return statement(*found.slot->second.connection);
}

std::size_t TxState::rollback_where(const std::function<bool(const Entry&)>& matches) {
  std::vector<std::pair<std::uint64_t, Entry>> ended;
  {
    std::lock_guard guard(lock_);
    for (auto it = open_.begin(); it != open_.end();) {
      if (matches(it->second)) {
        ended.emplace_back(it->first, std::move(it->second));
        it = open_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& [tx_id, e] : ended) {
    end_with_rollback(e.connection);
    refuse_all(e.early, unknown_transaction(tx_id));
  }
  return ended.size();
}

std::size_t TxState::page_loaded(const std::string& webview, std::uint64_t load) {
  // The record of an unbegun id names no web view, so it is matched by load alone: load 3 drops
  // those of loads 0, 1 and 2.
  drop_unbegun([&](const Unbegun& u) { return u.page_load < load; }, std::string(kPageReloaded));
  return rollback_where([&](const Entry& e) { return e.webview == webview && e.page_load < load; });
}

void TxState::drop_unbegun(const std::function<bool(const Unbegun&)>& matches,
                           const std::string& error) {
  std::vector<EarlySteps> dropped;
  {
    std::lock_guard guard(lock_);
    for (auto it = unbegun_.begin(); it != unbegun_.end();) {
      if (matches(it->second)) {
        dropped.push_back(std::move(it->second.early));
        it = unbegun_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (EarlySteps& steps : dropped) refuse_all(steps, error);
}

std::size_t TxState::open_for(const std::optional<std::string>& db, std::uint64_t page_load) {
  std::lock_guard guard(lock_);
  return static_cast<std::size_t>(std::count_if(open_.begin(), open_.end(), [&](const auto& kv) {
    const Entry& e = kv.second;
    return (!db || e.db == *db) && (page_load == 0 || e.page_load == page_load);
  }));
}

std::size_t TxState::rollback_all() {
  drop_unbegun([](const Unbegun&) { return true; }, "the transactions were ended");
  return rollback_where([](const Entry&) { return true; });
}

std::size_t TxState::open_transactions() {
  std::lock_guard guard(lock_);
  return open_.size();
}

std::size_t TxState::steps_waiting() {
  std::lock_guard guard(lock_);
  // One hold of the lock covers both tables, so a step that a begin moves from unbegun_ to open_
  // is counted once.
  std::size_t n = 0;
  for (const auto& [id, entry] : open_) n += entry.early.size();
  for (const auto& [id, record] : unbegun_) n += record.early.size();
  return n;
}

std::size_t TxState::ids_waiting() {
  std::lock_guard guard(lock_);
  return unbegun_.size();
}

// Looks at the id alone, whichever page load began it.
bool TxState::is_open(std::uint64_t tx_id) {
  std::lock_guard guard(lock_);
  return open_.count(tx_id) != 0;
}

}  // namespace pemra
