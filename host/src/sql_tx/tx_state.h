// The open-transaction table: one pooled connection per transaction id, on which BEGIN ran, kept
// from begin until commit or rollback.
//
// The commands after a begin may carry their place in the transaction (`seq`, 1 for the first
// after the begin), so that the page can send a whole transaction without waiting for a reply in
// between: each such step runs once every step before it has, in that order, whatever order the
// workers take them up in (one reads the next command while another starts on the one before).
// A step that comes early waits in the table without holding a thread, and the thread that ran
// the step before it runs it next. A step may come before its begin, or before the begin has its
// connection; when the begin fails, its steps answer its error, every one up to its end step
// whatever order they come in. Once a step's statement fails (or throws), the later statements
// fail without running and the commit rolls the transaction back: what was sent after a failure
// was sent without knowing of it. A commit or rollback without a place ends the transaction as
// it stands: the steps still waiting answer an error, and a failed step rolls it back too.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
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

// A command of a transaction in its order: the `seq`-th after the begin.
struct TxStep {
  std::uint64_t tx_id = 0;
  std::uint64_t seq = 0;
  std::uint64_t page_load = 0;  // of the caller (0: not stated, never refused)
};

enum class TxStepKind { Statement, Commit, Rollback };

class TxState {
 public:
  // `current_load` answers the newest page load, as the router counts them (none: no load is ever
  // replaced).
  explicit TxState(std::function<std::uint64_t()> current_load = nullptr);

  // Every command below is refused with "page was reloaded" when its caller's page load has been
  // replaced, and a transaction is only seen by the page load that began it: the ids of each
  // load start again at 1.

  using Statement = std::function<Reply(sqlite::Connection&)>;
  using Done = std::function<void(Reply)>;

  // A begin has come and waits for its connection. Refused while another begin of the same id
  // and page load is waiting.
  std::optional<Reply> begin_came(std::uint64_t tx_id, std::uint64_t page_load);
  // The begin of `tx_id` failed with `error` (after begin_came, or before it could be): the steps
  // of its transaction answer the error (its rollback: nothing).
  void begin_failed(std::uint64_t tx_id, std::uint64_t page_load, const std::string& error);
  // The connection for a begin that came (or why there is none). Runs BEGIN on it (of database
  // `args.db`) and keeps it under the id for the caller, answers through `done`, then runs the
  // steps that came early. An open transaction under the same id is rolled back.
  void begin(sqlite::Result<sqlite::PooledConnection> connection, const TxBeginArgs& args,
             const TxCaller& caller, const Done& done);
  // Runs the step once the steps before it have run (`statement` on the transaction's connection,
  // while holding the table's lock, or the commit or rollback), answering through `done`, at once
  // or on the thread that runs the step before it. A step of an id with no open transaction waits
  // for its begin; one whose place was taken answers an error.
  void step(const TxStep& at, TxStepKind kind, Statement statement, Done done);
  // Removes the transaction and runs COMMIT; when COMMIT fails, rolls back and answers its error.
  // When one of its steps failed, it rolls back and answers that instead. The steps still waiting
  // answer unknown_transaction().
  Reply commit(const TxEndArgs& args, std::uint64_t page_load = 0);
  // Removes the transaction and runs ROLLBACK; an unknown id or a failed ROLLBACK is no error. The
  // steps still waiting answer unknown_transaction().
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
  std::size_t steps_waiting();  // steps that came before the steps ahead of them had run
  // Ids not open that the table keeps a record of: steps wait for their begin, or their begin
  // failed and steps of it are still to come.
  std::size_t ids_waiting();
  bool is_open(std::uint64_t tx_id);

 private:
  // A step that came before the steps ahead of it had run.
  struct Early {
    TxStepKind kind = TxStepKind::Statement;
    Statement statement;
    Done done;
  };
  using EarlySteps = std::map<std::uint64_t, Early>;  // by seq
  struct Entry {
    sqlite::PooledConnection connection;
    std::string webview;
    std::string db;
    std::uint64_t page_load = 0;
    std::uint64_t next_seq = 1;  // the step that runs next
    EarlySteps early;
    std::optional<std::string> failed;  // the first failed step's error
  };
  // The steps of an id whose transaction is not open (yet): its begin is to come, waits for its
  // connection, or failed.
  struct Unbegun {
    std::uint64_t page_load = 0;
    bool begin_came = false;
    std::optional<std::string> failed;  // the begin's error
    EarlySteps early;
    // Once the begin failed: the steps answered, and the first end step's place. The record goes
    // once every step up to the end has been answered, not when the end comes: the steps before
    // it may come after it.
    std::set<std::uint64_t> answered;
    std::optional<std::uint64_t> end;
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
  // Takes out the records that match and answers their steps `error`.
  void drop_unbegun(const std::function<bool(const Unbegun&)>& matches, const std::string& error);
  // Removes the entry of `tx_id` from the table (holding the lock only for that) and hands it over.
  std::optional<Entry> take(std::uint64_t tx_id, std::uint64_t page_load, Reply* refused);
  // The record of `tx_id` for a step of `page_load` (made when there is none), or why the step is
  // refused (under the lock). A record of an earlier load goes, its steps into `dropped`.
  Unbegun* unbegun_for(std::uint64_t tx_id, std::uint64_t page_load, EarlySteps* dropped);
  // The steps that waited for the begin of `tx_id`, taken out of the table (under the lock).
  EarlySteps take_unbegun(std::uint64_t tx_id, std::uint64_t page_load);
  // Runs `next` (the step due on `tx_id`) and every early step due after it; called with `guard`
  // held, which it lets go while it answers (and may leave let go).
  void run_due(std::unique_lock<FairMutex>& guard, std::uint64_t tx_id, Early next);
  // The early step due next on the open transaction `tx_id`, taken out of the table (under the
  // lock); none when it has not come or the transaction is no longer open.
  std::optional<Early> take_due(std::uint64_t tx_id);
  // Ends a transaction taken out of the table by its commit or rollback step (without the lock).
  static Reply end_by_step(Entry& ended, std::uint64_t tx_id, TxStepKind kind);
  // Answers `error` to each step (without the lock).
  static void refuse_all(EarlySteps& steps, const std::string& error);
  // Answers a step of a transaction whose begin failed with `error`.
  static void answer_unbegun(Early& step, const std::string& error);
  // Notes the step `seq` (of `kind`) of a transaction whose begin failed as answered: false when
  // its place was taken already.
  static bool note_answered(Unbegun& record, std::uint64_t seq, TxStepKind kind);
  // Every step up to the end of a transaction whose begin failed has been answered.
  static bool all_answered(const Unbegun& record);

  std::function<std::uint64_t()> current_load_;
  FairMutex lock_;
  Table open_;
  std::unordered_map<std::uint64_t, Unbegun> unbegun_;
};

// Runs ROLLBACK on a connection taken out of the table; gives it back to its pool, or closes it
// when ROLLBACK failed.
void end_with_rollback(sqlite::PooledConnection& connection);

// Runs COMMIT on a connection taken out of the table; gives it back to its pool, or rolls back
// and answers COMMIT's error.
Reply end_with_commit(sqlite::PooledConnection& connection);

}  // namespace pemra
