// Statements inside an open transaction: run on the transaction's own connection, one at a time
// across all transactions.
#pragma once

#include <cstdint>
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
  std::uint64_t page_load = 0;  // of the caller
};

// Answers the number of rows the text changed (summed over its statements).
Reply sql_transaction_execute(TxState& state, TxStatementArgs args);
// Answers an array of SqlRow in delivery order.
Reply sql_transaction_select(TxState& state, TxStatementArgs args);

}  // namespace pemra
