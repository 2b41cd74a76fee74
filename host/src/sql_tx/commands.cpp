#include "sql_tx/commands.h"

#include <string>

#include "sql_tx/args.h"
#include "sql_tx/statements.h"

namespace pemra {
namespace {

Reply statement(TxState& state, const Invoke& inv, bool select) {
  auto id = args::u64_arg(inv.args, inv.cmd, "txId");
  if (!id.ok()) return Reply::error(id.error());
  auto query = args::string_arg(inv.args, inv.cmd, "query");
  if (!query.ok()) return Reply::error(query.error());
  auto values = args::array_arg(inv.args, inv.cmd, "values");
  if (!values.ok()) return Reply::error(values.error());
  TxStatementArgs a{id.value(), query.take(), values.take(), inv.page_load};
  return select ? sql_transaction_select(state, std::move(a))
                : sql_transaction_execute(state, std::move(a));
}

}  // namespace

Reply run_transaction_command(TxState& state, const LoadedDatabases& databases, const Invoke& inv) {
  const std::string_view cmd = inv.cmd;
  if (cmd == "sql_transaction_begin") {
    auto db = args::string_arg(inv.args, cmd, "db");
    if (!db.ok()) return Reply::error(db.error());
    auto id = args::u64_arg(inv.args, cmd, "txId");
    if (!id.ok()) return Reply::error(id.error());
    return state.begin(databases, TxBeginArgs{db.take(), id.value()},
                       TxCaller{inv.webview_label, inv.page_load});
  }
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

void run_transaction_command_async(const std::shared_ptr<TxState>& state,
                                   const std::shared_ptr<LoadedDatabases>& databases,
                                   const sqlite::Post& post, const Invoke& inv,
                                   std::function<void(Reply)> done) {
  if (inv.cmd != "sql_transaction_begin")
    return done(run_transaction_command(*state, *databases, inv));
  auto db = args::string_arg(inv.args, inv.cmd, "db");
  if (!db.ok()) return done(Reply::error(db.error()));
  auto id = args::u64_arg(inv.args, inv.cmd, "txId");
  if (!id.ok()) return done(Reply::error(id.error()));
  std::shared_ptr<sqlite::Pool> pool = databases->find(db.value());
  if (!pool) return done(Reply::error(database_not_loaded(db.value())));
  TxBeginArgs args{db.take(), id.value()};
  TxCaller caller{inv.webview_label, inv.page_load};
  sqlite::acquire_then(*pool, post,
                       [state, args = std::move(args), caller = std::move(caller),
                        done = std::move(done)](sqlite::Result<sqlite::PooledConnection> conn) {
                         if (!conn.ok()) return done(Reply::error(conn.error()));
                         done(state->begin(conn.take(), args, caller));
                       });
}

void close_databases_at_exit(TxState& state, LoadedDatabases& databases) {
  state.rollback_all();
  databases.close_all();
}

}  // namespace pemra
