// The five transaction commands as the router delivers them (it matches their exact names): their
// arguments taken out of the invocation, and the command run on the caller's thread (a worker,
// never the GTK one).
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "main/command.h"
#include "main/executor.h"
#include "main/plugins/sql.h"
#include "sql_tx/tx_state.h"

namespace pemra {

// Reads the arguments (a missing or mistyped one is refused before anything runs) and runs the
// command, answering through `done`: a begin that must wait for a connection holds no worker
// meanwhile (it goes on through `post` once one comes back, or on the thread that gave it back
// when there is no `post`). `inv.webview_label` records which page opened a transaction.
void run_transaction_command_async(const std::shared_ptr<TxState>& state,
                                   const std::shared_ptr<LoadedDatabases>& databases,
                                   const Executor& post, const Invoke& inv,
                                   std::function<void(Reply)> done);

// The same, waiting for the answer on the calling thread (for callers inside the process).
Reply run_transaction_command(const std::shared_ptr<TxState>& state,
                              const std::shared_ptr<LoadedDatabases>& databases, const Invoke& inv);

// At exit: ends every open transaction, then closes every database. Nothing waits on a page.
void close_databases_at_exit(TxState& state, LoadedDatabases& databases);

}  // namespace pemra
