// The order of a transaction's steps: the steps sent behind a begin wait for it, and each step
// runs once the steps before it have run (see tx_state.h).
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "main/router.h"
#include "sql_tx/tx_state.h"

namespace pemra {
namespace {

std::string place_taken(const TxStep& at) {
  return "transaction " + std::to_string(at.tx_id) + " already had its step " +
         std::to_string(at.seq);
}

// A statement that throws fails its own step: the thread may be running it for another command
// than its own, whose caller would get the error while this step went unanswered.
Reply run_statement(const TxState::Statement& statement, sqlite::Connection& connection) {
  // The error reply also makes run_due() mark the transaction failed, so a throw leads to a
  // rollback like any other failed statement.
  try {
    return statement(connection);
  } catch (const std::exception& e) {
    return Reply::error(std::string("the statement failed: ") + e.what());
  } catch (...) {
    return Reply::error("the statement failed");
  }
}

}  // namespace

void TxState::refuse_all(EarlySteps& steps, const std::string& error) {
  for (auto& [seq, step] : steps) step.done(Reply::error(error));
  steps.clear();
}

void TxState::answer_unbegun(Early& step, const std::string& error) {
  // Nothing began, so nothing is left to roll back.
  step.done(step.kind == TxStepKind::Rollback ? Reply::json(nullptr) : Reply::error(error));
}

bool TxState::note_answered(Unbegun& record, std::uint64_t seq, TxStepKind kind) {
  if (!record.answered.insert(seq).second) return false;
  // `end` keeps the lowest place of a commit or rollback, whatever order they come in: a commit at
  // 5 and then a rollback at 3 leave 3.
  if (kind != TxStepKind::Statement && (!record.end || seq < *record.end)) record.end = seq;
  return true;
}

// Places start at 1 and the set holds each once, so there is no gap up to the end exactly when the
// count of places up to it equals it. With the end at 3, {1, 3} counts 2 and the record stays;
// once 2 comes, the count is 3.
bool TxState::all_answered(const Unbegun& record) {
  if (!record.end) return false;
  const auto upto =
      std::distance(record.answered.begin(), record.answered.upper_bound(*record.end));
  return static_cast<std::uint64_t>(upto) == *record.end;
}

// The pointer leads into unbegun_ and holds only until the record is erased, so it is used under
// the same hold of the lock. When it is null, `dropped` is untouched; otherwise the caller must
// answer `dropped` after letting the lock go.
TxState::Unbegun* TxState::unbegun_for(std::uint64_t tx_id, std::uint64_t page_load,
                                       EarlySteps* dropped) {
  // A replaced load's record would only wait for the next load to be dropped.
  if (page_load != 0 && current_load_ && page_load < current_load_()) return nullptr;
  auto [slot, fresh] = unbegun_.try_emplace(tx_id);
  Unbegun& record = slot->second;
  if (fresh) {
    record.page_load = page_load;
    return &record;
  }
  if (record.page_load == page_load) return &record;
  if (record.page_load > page_load) return nullptr;
  // An earlier load's: that page is gone.
  *dropped = std::move(record.early);
  record = Unbegun{};
  record.page_load = page_load;
  return &record;
}

TxState::EarlySteps TxState::take_unbegun(std::uint64_t tx_id, std::uint64_t page_load) {
  auto slot = unbegun_.find(tx_id);
  if (slot == unbegun_.end() || slot->second.page_load != page_load) return {};
  EarlySteps early = std::move(slot->second.early);
  unbegun_.erase(slot);
  return early;
}

std::optional<Reply> TxState::begin_came(std::uint64_t tx_id, std::uint64_t page_load) {
  EarlySteps dropped;
  std::optional<Reply> refused;
  {
    std::lock_guard guard(lock_);
    Unbegun* record = unbegun_for(tx_id, page_load, &dropped);
    if (record == nullptr) {
      refused = Reply::error(std::string(kPageReloaded));
    } else if (record->begin_came && !record->failed) {
      refused = Reply::error("transaction " + std::to_string(tx_id) + " is already beginning");
    } else {
      // A begin under the id of one that failed starts afresh.
      record->begin_came = true;
      record->failed.reset();
      record->answered.clear();
      record->end.reset();
    }
  }
  refuse_all(dropped, std::string(kPageReloaded));
  return refused;
}

void TxState::begin_failed(std::uint64_t tx_id, std::uint64_t page_load, const std::string& error) {
  EarlySteps early;
  EarlySteps dropped;
  {
    std::lock_guard guard(lock_);
    Unbegun* record = unbegun_for(tx_id, page_load, &dropped);
    if (record == nullptr) return;
    early = std::move(record->early);
    record->early.clear();
    record->failed = error;
    // Noted before the lock goes, so that while the record is kept, a second step with one of
    // these places is told that its place is taken, even if the first is still being answered.
    for (auto& [seq, step] : early) note_answered(*record, seq, step.kind);
    // Kept for the steps still to come, up to the transaction's end step.
    if (all_answered(*record)) unbegun_.erase(tx_id);
  }
  for (auto& [seq, step] : early) answer_unbegun(step, error);
  refuse_all(dropped, std::string(kPageReloaded));
}

void TxState::begin(sqlite::Result<sqlite::PooledConnection> connection, const TxBeginArgs& args,
                    const TxCaller& caller, const Done& done) {
  const auto fail = [&](const std::string& error) {
    begin_failed(args.tx_id, caller.page_load, error);
    done(Reply::error(error));
  };
  if (!connection.ok()) return fail(connection.error());
  sqlite::PooledConnection conn = connection.take();
  sqlite::Status begun = conn->exec("BEGIN");
  if (!begun.ok()) return fail(begun.error());  // the connection goes back on return

  // The page may have been reloaded while the connection was awaited or BEGIN ran, so the caller
  // is checked here, in the same hold of the lock that opens the entry.
  std::unique_lock guard(lock_);
  Lookup found = look_up(args.tx_id, caller.page_load);
  if (found.refused) {
    guard.unlock();
    end_with_rollback(conn);
    return fail(found.refused->message);
  }
  Entry fresh;
  fresh.connection = std::move(conn);
  fresh.webview = caller.webview;
  fresh.db = args.db;
  fresh.page_load = caller.page_load;
  // Taken in the same hold of the lock that opens the entry: a step coming in between would
  // otherwise wait in unbegun_ with nobody to run it.
  fresh.early = take_unbegun(args.tx_id, caller.page_load);
  // An earlier load's transaction under the id goes too, not only the caller's own.
  std::optional<Entry> replaced;
  if (found.slot != open_.end()) {
    replaced.emplace(std::move(found.slot->second));
    found.slot->second = std::move(fresh);
  } else {
    open_.emplace(args.tx_id, std::move(fresh));
  }
  guard.unlock();
  if (replaced) {
    end_with_rollback(replaced->connection);
    refuse_all(replaced->early, unknown_transaction(args.tx_id));
  }
  // The begin is answered before this thread runs an early step. Another step may come while the
  // lock is off: if step 2 waits and step 1 comes now, the thread of step 1 may run both, and
  // take_due() below then finds nothing.
  done(Reply::json(nullptr));
  guard.lock();
  if (std::optional<Early> next = take_due(args.tx_id))
    run_due(guard, args.tx_id, std::move(*next));
}

void TxState::step(const TxStep& at, TxStepKind kind, Statement statement, Done done) {
  Early job{kind, std::move(statement), std::move(done)};
  std::unique_lock guard(lock_);
  const auto answer = [&](Reply reply) {
    guard.unlock();
    job.done(std::move(reply));
  };
  Lookup found = look_up(at.tx_id, at.page_load);
  if (found.refused) return answer(std::move(*found.refused));
  if (!found.mine) {
    // Its begin is still to come, waits for its connection, or failed.
    EarlySteps dropped;
    Unbegun* record = unbegun_for(at.tx_id, at.page_load, &dropped);
    if (record == nullptr) return answer(Reply::error(std::string(kPageReloaded)));
    if (record->failed) {
      // Copied, because erasing the record below destroys the original.
      const std::string error = *record->failed;
      const bool fresh = note_answered(*record, at.seq, kind);
      if (all_answered(*record)) unbegun_.erase(at.tx_id);
      guard.unlock();
      if (fresh) {
        answer_unbegun(job, error);
      } else {
        job.done(Reply::error(place_taken(at)));
      }
    } else if (!record->early.try_emplace(at.seq, std::move(job)).second) {
      // try_emplace() leaves `job` unmoved when the place is already held, so its `done` can still
      // be called.
      guard.unlock();
      job.done(Reply::error(place_taken(at)));
    } else {
      guard.unlock();
    }
    refuse_all(dropped, std::string(kPageReloaded));
    return;
  }
  Entry& entry = found.slot->second;
  // With `next_seq` at 3, step 2 is answered as taken, step 5 is stored and answered later, and
  // step 3 runs on this thread.
  if (at.seq < entry.next_seq) return answer(Reply::error(place_taken(at)));
  if (at.seq > entry.next_seq) {
    if (!entry.early.try_emplace(at.seq, std::move(job)).second) {
      answer(Reply::error(place_taken(at)));
    }
    return;
  }
  run_due(guard, at.tx_id, std::move(job));
}

// The id must be open on entry, since its slot is used unchecked. A loop rather than recursion
// keeps a long run of waiting steps from deepening the stack. `entry` must not be used once the
// lock is let go, as another thread may end the transaction then; that is why take_due() looks the
// id up again.
void TxState::run_due(std::unique_lock<FairMutex>& guard, std::uint64_t tx_id, Early next) {
  for (;;) {
    auto slot = open_.find(tx_id);
    Entry& entry = slot->second;
    // A failed or skipped statement uses up its place too; otherwise the steps after it would go
    // on waiting.
    ++entry.next_seq;
    if (next.kind != TxStepKind::Statement) {
      Entry ended = std::move(entry);
      open_.erase(slot);
      guard.unlock();
      next.done(end_by_step(ended, tx_id, next.kind));
      refuse_all(ended.early, unknown_transaction(tx_id));
      return;
    }
    Reply reply =
        entry.failed
            ? Reply::error("an earlier statement of the transaction failed: " + *entry.failed)
            : run_statement(next.statement, *entry.connection);
    // Only the first error is kept. If step 1 fails with E, step 2 answers that an earlier
    // statement failed with E, and a commit at 3 rolls back and names E as well.
    if (reply.kind == Reply::Kind::Error && !entry.failed) entry.failed = reply.message;
    guard.unlock();
    next.done(std::move(reply));
    guard.lock();
    std::optional<Early> due = take_due(tx_id);
    if (!due) return;
    next = std::move(*due);
  }
}

std::optional<TxState::Early> TxState::take_due(std::uint64_t tx_id) {
  auto slot = open_.find(tx_id);
  if (slot == open_.end()) return std::nullopt;
  EarlySteps& early = slot->second.early;
  // A gap holds back what follows it: with `next_seq` at 3 and steps 4 and 5 waiting, nothing is
  // due until 3 comes.
  auto due = early.find(slot->second.next_seq);
  if (due == early.end()) return std::nullopt;
  Early next = std::move(due->second);
  early.erase(due);
  return next;
}

// `kind` must be Commit or Rollback, as whatever is not a rollback goes on towards COMMIT. A
// rollback answers null even when a statement failed before it.
Reply TxState::end_by_step(Entry& ended, std::uint64_t tx_id, TxStepKind kind) {
  if (kind == TxStepKind::Rollback) {
    end_with_rollback(ended.connection);
    return Reply::json(nullptr);
  }
  if (ended.failed) {
    end_with_rollback(ended.connection);
    return Reply::error("transaction " + std::to_string(tx_id) +
                        " was rolled back: a statement of it failed: " + *ended.failed);
  }
  return end_with_commit(ended.connection);
}

}  // namespace pemra
