// Statements inside an open transaction: run on the transaction's own connection, one at a time
// across all transactions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/command.h"
#include "sql_tx/tx_state.h"
#include "sqlite/connection.h"
#include "sqlite/result.h"

namespace pemra {

struct TxStatementArgs {
  std::uint64_t tx_id = 0;
  std::string query;
  // The values to bind, or why they cannot be bound: that is answered only once the id is known
  // to be the caller's, so an unknown id wins over a bad parameter.
  sqlite::Result<std::vector<sqlite::SqlValue>> params =
      sqlite::Result<std::vector<sqlite::SqlValue>>::ok({});
  std::uint64_t page_load = 0;       // of the caller
  std::optional<std::uint64_t> seq;  // its place in the transaction, when it has one
};

// The statement's work on the transaction's connection: the number of rows the text changed
// (summed over its statements), or a select's rows in delivery order.
TxState::Statement statement_work(TxStatementArgs args, bool select);

// Runs the statement at once: answers the number of rows the text changed.
Reply sql_transaction_execute(TxState& state, TxStatementArgs args);
// Runs the statement at once: answers an array of SqlRow in delivery order.
Reply sql_transaction_select(TxState& state, TxStatementArgs args);

}  // namespace pemra
