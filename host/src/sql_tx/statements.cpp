#include "sql_tx/statements.h"

#include <utility>

#include "sql_tx/row.h"

namespace pemra {

Reply sql_transaction_execute(TxState& state, TxStatementArgs args) {
  return state.with_connection(
      args.tx_id,
      [&](sqlite::Connection& conn) {
        if (!args.params.ok()) return Reply::error(args.params.error());
        auto run = conn.run(args.query, args.params.value());
        if (!run.ok()) return Reply::error(run.error());
        return Reply::json(run.value().rows_affected);
      },
      args.page_load);
}

Reply sql_transaction_select(TxState& state, TxStatementArgs args) {
  return state.with_connection(
      args.tx_id,
      [&](sqlite::Connection& conn) {
        if (!args.params.ok()) return Reply::error(args.params.error());
        RowsWriter rows;
        auto run = conn.run(args.query, args.params.value(),
                            [&](sqlite3_stmt* stmt, bool first) { return rows.add(stmt, first); });
        // No partial list: a failure part-way answers only the error.
        if (!run.ok()) return Reply::error(run.error());
        return Reply::rows(rows.take());
      },
      args.page_load);
}

}  // namespace pemra
