// The open-transaction table: one pooled connection per transaction id, on which BEGIN ran, kept
// from begin until commit or rollback.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "main/command.h"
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

// Who sent a transaction command: the web view and its page load (0: not stated, never refused).
struct TxCaller {
  std::string webview = "main";
  std::uint64_t page_load = 0;
};

// "unknown transaction: " + the id in decimal.
std::string unknown_transaction(std::uint64_t tx_id);

class TxState {
 public:
  // `current_load` answers the newest page load, as the router counts them (none: no load is ever
  // replaced).
  explicit TxState(std::function<std::uint64_t()> current_load = nullptr);

  // Every command below is refused with "page was reloaded" when its caller's page load has been
  // replaced, and a transaction is only seen by the page load that began it: the ids of each
  // load start again at 1.

  // Runs BEGIN on `connection` (of database `args.db`) and keeps it under the id for the caller.
  // An open transaction under the same id is rolled back.
  Reply begin(sqlite::PooledConnection connection, const TxBeginArgs& args,
              const TxCaller& caller = {});
  // Removes the transaction and runs COMMIT; when COMMIT fails, rolls back and answers its error.
  Reply commit(const TxEndArgs& args, std::uint64_t page_load = 0);
  // Removes the transaction and runs ROLLBACK; an unknown id or a failed ROLLBACK is no error.
  Reply rollback(const TxEndArgs& args, std::uint64_t page_load = 0);

  // Runs `statement` on the connection of `tx_id` while holding the table's lock, so statements
  // of all transactions run one at a time. Unknown ids answer unknown_transaction().
  Reply with_connection(std::uint64_t tx_id,
                        const std::function<Reply(sqlite::Connection&)>& statement,
                        std::uint64_t page_load = 0);

  // Page load `load` replaced the page of `webview` (the older loads' commands are already
  // refused): every transaction they opened is rolled back (it can never be ended, and it would
  // keep the database's write lock). Answers how many there were.
  std::size_t page_loaded(const std::string& webview, std::uint64_t load);
  // The open transactions of database `db` (of every database when none is named) begun by page
  // load `page_load` (by any load when it is 0).
  std::size_t open_for(const std::optional<std::string>& db, std::uint64_t page_load);
  // Rolls back every open transaction; at exit, before the databases close.
  std::size_t rollback_all();

  std::size_t open_transactions();
  std::size_t commands_waiting() { return lock_.waiting(); }  // blocked on the table's lock
  bool is_open(std::uint64_t tx_id);

 private:
  struct Entry {
    sqlite::PooledConnection connection;
    std::string webview;
    std::string db;
    std::uint64_t page_load = 0;
  };
  using Table = std::unordered_map<std::uint64_t, Entry>;
  // A command of `page_load` on `tx_id`, as the table sees it (under the lock).
  struct Lookup {
    std::optional<Reply> refused;  // the command may not run
    Table::iterator slot;          // the id's entry, end() when none
    bool mine = false;             // `slot` is open for the command's page load
  };
  Lookup look_up(std::uint64_t tx_id, std::uint64_t page_load);
  std::size_t rollback_where(const std::function<bool(const Entry&)>& matches);
  // Removes the entry of `tx_id` from the table (holding the lock only for that) and hands it over.
  std::optional<Entry> take(std::uint64_t tx_id, std::uint64_t page_load, Reply* refused);

  std::function<std::uint64_t()> current_load_;
  FairMutex lock_;
  Table open_;
};

// Runs ROLLBACK on a connection taken out of the table; gives it back to its pool, or closes it
// when ROLLBACK failed.
void end_with_rollback(sqlite::PooledConnection& connection);

}  // namespace pemra
