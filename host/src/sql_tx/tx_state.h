// The open-transaction table: one pooled connection per transaction id, on which BEGIN ran, kept
// from begin until commit or rollback.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "main/command.h"
#include "main/plugins/sql.h"
#include "sql_tx/fair_mutex.h"
#include "sqlite/connection.h"
#include "sqlite/pool.h"

namespace pemra {

struct TxBeginArgs {
  std::string db;
  std::uint64_t tx_id = 0;
};

struct TxEndArgs {
  std::uint64_t tx_id = 0;
};

// "unknown transaction: " + the id in decimal.
std::string unknown_transaction(std::uint64_t tx_id);

class TxState {
 public:
  // Takes a connection of `db`, runs BEGIN on it and keeps it under the id, for the web view
  // `webview`. An open transaction under the same id is rolled back.
  Reply begin(const LoadedDatabases& databases, const TxBeginArgs& args,
              const std::string& webview = "main");
  // Removes the transaction and runs COMMIT; when COMMIT fails, rolls back and answers its error.
  Reply commit(const TxEndArgs& args);
  // Removes the transaction and runs ROLLBACK; an unknown id or a failed ROLLBACK is no error.
  Reply rollback(const TxEndArgs& args);

  // Runs `statement` on the connection of `tx_id` while holding the table's lock, so statements
  // of all transactions run one at a time. Unknown ids answer unknown_transaction().
  Reply with_connection(std::uint64_t tx_id,
                        const std::function<Reply(sqlite::Connection&)>& statement);

  // Rolls back every transaction that `webview` opened: its page is being replaced, and the new
  // page's ids start again at 1. Answers how many there were.
  std::size_t rollback_all_for_webview(const std::string& webview);
  // Rolls back every open transaction; at exit, before the databases close.
  std::size_t rollback_all();

  std::size_t open_transactions();
  std::size_t commands_waiting() { return lock_.waiting(); }  // blocked on the table's lock
  bool is_open(std::uint64_t tx_id);

 private:
  struct Entry {
    sqlite::PooledConnection connection;
    std::string webview;
  };
  std::size_t rollback_where(const std::function<bool(const Entry&)>& matches);
  // Removes the entry of `tx_id` from the table (holding the lock only for that) and hands it over.
  std::optional<Entry> take(std::uint64_t tx_id);

  FairMutex lock_;
  std::unordered_map<std::uint64_t, Entry> open_;
};

// Runs ROLLBACK on a connection taken out of the table; gives it back to its pool, or closes it
// when ROLLBACK failed.
void end_with_rollback(sqlite::PooledConnection& connection);

}  // namespace pemra
