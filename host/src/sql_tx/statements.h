// Statements inside an open transaction: run on the transaction's own connection, one at a time
// across all transactions.
#pragma once

#include <cstdint>
#include <string>

#include "main/command.h"
#include "sql_tx/tx_state.h"

namespace pemra {

struct TxStatementArgs {
  std::uint64_t tx_id = 0;
  std::string query;
  Json values = Json::array();
  std::uint64_t page_load = 0;  // of the caller
};

// Answers the number of rows the text changed (summed over its statements).
Reply sql_transaction_execute(TxState& state, TxStatementArgs args);
// Answers an array of SqlRow in delivery order.
Reply sql_transaction_select(TxState& state, TxStatementArgs args);

}  // namespace pemra
