#include "sql_tx/commands.h"

#include <future>
#include <optional>
#include <string>
#include <utility>

#include "sql_tx/args.h"
#include "sql_tx/binding.h"
#include "sql_tx/packed.h"
#include "sql_tx/statements.h"

namespace pemra {
namespace {

sqlite::Result<TxBeginArgs> begin_args(const Invoke& inv) {
  using R = sqlite::Result<TxBeginArgs>;
  auto db = args::string_arg(inv.args, inv.cmd, "db");
  if (!db.ok()) return R::fail(db.error());
  auto id = args::u64_arg(inv.args, inv.cmd, "txId");
  if (!id.ok()) return R::fail(id.error());
  return R::ok(TxBeginArgs{db.take(), id.value()});
}

// The arguments of a statement in the packed form, its values decoded outside the table's lock.
sqlite::Result<TxStatementArgs> packed_args(const Invoke& inv) {
  using R = sqlite::Result<TxStatementArgs>;
  auto packed = unpack_statement(inv.body, inv.cmd);
  if (!packed.ok()) return R::fail(packed.error());
  PackedStatement& p = packed.value();
  return R::ok(TxStatementArgs{p.tx_id, std::move(p.query), unpack_values(p.values, inv.cmd),
                               inv.page_load, p.seq});
}

sqlite::Result<TxStatementArgs> json_args(const Invoke& inv) {
  using R = sqlite::Result<TxStatementArgs>;
  auto id = args::u64_arg(inv.args, inv.cmd, "txId");
  if (!id.ok()) return R::fail(id.error());
  auto query = args::string_arg(inv.args, inv.cmd, "query");
  if (!query.ok()) return R::fail(query.error());
  auto values = args::array_arg(inv.args, inv.cmd, "values");
  if (!values.ok()) return R::fail(values.error());
  auto seq = args::seq_arg(inv.args, inv.cmd, "seq");
  if (!seq.ok()) return R::fail(seq.error());
  return R::ok(TxStatementArgs{id.value(), query.take(), bind_json_params(*values.value()),
                               inv.page_load, seq.value()});
}

// The place of a step whose other arguments may not be readable.
std::optional<TxStep> place_of(const Invoke& inv) {
  if (!inv.body.empty()) {
    const auto place = packed_place(inv.body);
    if (!place) return std::nullopt;
    return TxStep{place->tx_id, place->seq, inv.page_load};
  }
  auto id = args::u64_arg(inv.args, inv.cmd, "txId");
  auto seq = args::seq_arg(inv.args, inv.cmd, "seq");
  if (!id.ok() || !seq.ok() || !seq.value()) return std::nullopt;
  return TxStep{id.value(), *seq.value(), inv.page_load};
}

void statement(TxState& state, const Invoke& inv, bool select, std::function<void(Reply)> done) {
  auto a = inv.body.empty() ? json_args(inv) : packed_args(inv);
  if (!a.ok()) {
    // A step refused outside its place would leave the steps after it waiting for good: it takes
    // its place and fails there, and the transaction with it.
    const auto at = place_of(inv);
    if (!at) return done(Reply::error(a.error()));
    return state.step(
        *at, TxStepKind::Statement,
        [error = a.error()](sqlite::Connection&) { return Reply::error(error); }, std::move(done));
  }
  TxStatementArgs& args = a.value();
  if (!args.seq) {
    return done(select ? sql_transaction_select(state, a.take())
                       : sql_transaction_execute(state, a.take()));
  }
  const TxStep at{args.tx_id, *args.seq, args.page_load};
  state.step(at, TxStepKind::Statement, statement_work(a.take(), select), std::move(done));
}

// The commands other than begin: none of them waits for a connection (a step in order may wait
// for the steps before it, holding no thread).
void run_on_open_transaction(TxState& state, const Invoke& inv, std::function<void(Reply)> done) {
  const std::string_view cmd = inv.cmd;
  if (cmd == "sql_transaction_commit" || cmd == "sql_transaction_rollback") {
    const bool commit = cmd == "sql_transaction_commit";
    auto id = args::u64_arg(inv.args, cmd, "txId");
    if (!id.ok()) return done(Reply::error(id.error()));
    auto seq = args::seq_arg(inv.args, cmd, "seq");
    if (!seq.ok()) return done(Reply::error(seq.error()));
    if (seq.value()) {
      const TxStep at{id.value(), *seq.value(), inv.page_load};
      return state.step(at, commit ? TxStepKind::Commit : TxStepKind::Rollback, nullptr,
                        std::move(done));
    }
    return done(commit ? state.commit(TxEndArgs{id.value()}, inv.page_load)
                       : state.rollback(TxEndArgs{id.value()}, inv.page_load));
  }
  if (cmd == "sql_transaction_execute") return statement(state, inv, false, std::move(done));
  if (cmd == "sql_transaction_select") return statement(state, inv, true, std::move(done));
  done(Reply::error("unknown command: " + inv.cmd));
}

}  // namespace

void run_transaction_command_async(const std::shared_ptr<TxState>& state,
                                   const std::shared_ptr<LoadedDatabases>& databases,
                                   const Executor& post, const Invoke& inv,
                                   std::function<void(Reply)> done) {
  if (inv.cmd != "sql_transaction_begin")
    return run_on_open_transaction(*state, inv, std::move(done));
  auto args = begin_args(inv);
  const auto id = args::u64_arg(inv.args, inv.cmd, "txId");
  // A begin under the id of one still waiting for its connection is refused before anything else:
  // failing, it would answer that one's steps with its error.
  if (id.ok()) {
    if (auto refused = state->begin_came(id.value(), inv.page_load)) {
      return done(std::move(*refused));
    }
  }
  // The steps sent behind a begin that fails answer its error (when its id can be read).
  const auto fail = [&](const std::string& error) {
    if (id.ok()) state->begin_failed(id.value(), inv.page_load, error);
    done(Reply::error(error));
  };
  if (!args.ok()) return fail(args.error());
  std::shared_ptr<sqlite::Pool> pool = databases->find(args.value().db);
  if (!pool) return fail(database_not_loaded(args.value().db));
  TxCaller caller{inv.webview_label, inv.page_load};
  sqlite::acquire_then(*pool, post,
                       [state, args = args.take(), caller = std::move(caller),
                        done = std::move(done)](sqlite::Result<sqlite::PooledConnection> conn) {
                         state->begin(std::move(conn), args, caller, done);
                       });
}

Reply run_transaction_command(const std::shared_ptr<TxState>& state,
                              const std::shared_ptr<LoadedDatabases>& databases,
                              const Invoke& inv) {
  std::promise<Reply> answer;
  auto result = answer.get_future();
  run_transaction_command_async(state, databases, nullptr, inv,
                                [&answer](Reply r) { answer.set_value(std::move(r)); });
  return result.get();
}

void close_databases_at_exit(TxState& state, LoadedDatabases& databases) {
  state.rollback_all();
  databases.close_all();
}

}  // namespace pemra
