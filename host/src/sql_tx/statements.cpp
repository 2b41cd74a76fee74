#include "sql_tx/statements.h"

#include <memory>
#include <utility>

#include "sql_tx/row.h"

namespace pemra {

TxState::Statement statement_work(TxStatementArgs args, bool select) {
  // Shared, not copied: a step may wait in the table, and its values can be large.
  auto held = std::make_shared<TxStatementArgs>(std::move(args));
  return [held, select](sqlite::Connection& conn) {
    TxStatementArgs& a = *held;
    if (!a.params.ok()) return Reply::error(a.params.error());
    if (!select) {
      auto run = conn.run(a.query, a.params.value());
      if (!run.ok()) return Reply::error(run.error());
      return Reply::json(run.value().rows_affected);
    }
    RowsWriter rows;
    auto run = conn.run(a.query, a.params.value(),
                        [&](sqlite3_stmt* stmt, bool first) { return rows.add(stmt, first); });
    // No partial list: a failure part-way answers only the error.
    if (!run.ok()) return Reply::error(run.error());
    return Reply::rows(rows.take());
  };
}

Reply sql_transaction_execute(TxState& state, TxStatementArgs args) {
  const std::uint64_t tx_id = args.tx_id;
  const std::uint64_t page_load = args.page_load;
  return state.with_connection(tx_id, statement_work(std::move(args), false), page_load);
}

Reply sql_transaction_select(TxState& state, TxStatementArgs args) {
  const std::uint64_t tx_id = args.tx_id;
  const std::uint64_t page_load = args.page_load;
  return state.with_connection(tx_id, statement_work(std::move(args), true), page_load);
}

}  // namespace pemra
