#include "sql_tx/commands.h"

#include <future>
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
                               inv.page_load});
}

Reply statement(TxState& state, const Invoke& inv, bool select) {
  if (!inv.body.empty()) {
    auto a = packed_args(inv);
    if (!a.ok()) return Reply::error(a.error());
    return select ? sql_transaction_select(state, a.take())
                  : sql_transaction_execute(state, a.take());
  }
  auto id = args::u64_arg(inv.args, inv.cmd, "txId");
  if (!id.ok()) return Reply::error(id.error());
  auto query = args::string_arg(inv.args, inv.cmd, "query");
  if (!query.ok()) return Reply::error(query.error());
  auto values = args::array_arg(inv.args, inv.cmd, "values");
  if (!values.ok()) return Reply::error(values.error());
  TxStatementArgs a{id.value(), query.take(), bind_json_params(*values.value()), inv.page_load};
  return select ? sql_transaction_select(state, std::move(a))
                : sql_transaction_execute(state, std::move(a));
}

// The commands other than begin: none of them waits for a connection.
Reply run_on_open_transaction(TxState& state, const Invoke& inv) {
  const std::string_view cmd = inv.cmd;
  if (cmd == "sql_transaction_commit" || cmd == "sql_transaction_rollback") {
    auto id = args::u64_arg(inv.args, cmd, "txId");
    if (!id.ok()) return Reply::error(id.error());
    return cmd == "sql_transaction_commit" ? state.commit(TxEndArgs{id.value()}, inv.page_load)
                                           : state.rollback(TxEndArgs{id.value()}, inv.page_load);
  }
  if (cmd == "sql_transaction_execute") return statement(state, inv, false);
  if (cmd == "sql_transaction_select") return statement(state, inv, true);
  return Reply::error("unknown command: " + inv.cmd);
}

}  // namespace

void run_transaction_command_async(const std::shared_ptr<TxState>& state,
                                   const std::shared_ptr<LoadedDatabases>& databases,
                                   const Executor& post, const Invoke& inv,
                                   std::function<void(Reply)> done) {
  if (inv.cmd != "sql_transaction_begin") return done(run_on_open_transaction(*state, inv));
  auto args = begin_args(inv);
  if (!args.ok()) return done(Reply::error(args.error()));
  std::shared_ptr<sqlite::Pool> pool = databases->find(args.value().db);
  if (!pool) return done(Reply::error(database_not_loaded(args.value().db)));
  TxCaller caller{inv.webview_label, inv.page_load};
  sqlite::acquire_then(*pool, post,
                       [state, args = args.take(), caller = std::move(caller),
                        done = std::move(done)](sqlite::Result<sqlite::PooledConnection> conn) {
                         if (!conn.ok()) return done(Reply::error(conn.error()));
                         done(state->begin(conn.take(), args, caller));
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
