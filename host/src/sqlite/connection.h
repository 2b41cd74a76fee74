// One SQLite connection with the settings every database of the app uses (foreign keys on, a busy
// time-out, a cache of prepared statements) and a runner for texts of one or more statements.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "sqlite/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pemra::sqlite {

using Blob = std::vector<std::uint8_t>;

// A parameter as it is bound: NULL, INTEGER, REAL, TEXT or BLOB.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

struct ConnectionOptions {
  int busy_timeout_ms = 5000;
  std::size_t statement_cache_capacity = 100;
  // The largest string or BLOB SQLite may make (SQLITE_LIMIT_LENGTH): no value larger than one
  // select reply may carry to the page is ever built, e.g. by zeroblob() or randomblob().
  int max_value_bytes = 256 << 20;
  // The most of the file's pages the connection keeps in memory, in KiB (SQLite's own default is
  // 2,000). A statement that reads more pages than the cache holds reads every one of them from
  // the file again each time it runs: 1,000 rows of 4 KiB BLOBs (4.6 MB of pages) took about 6 ms
  // to select that way, 1.4 ms from the cache. Pages take memory only once they are read.
  int cache_kib = 8 << 10;
  // A write-ahead log that has grown to this many frames (pages) is copied back into the database
  // file, as SQLite would do inside the commit that got it there (its own default size). Here the
  // pool does it once the connection is given back, on a connection and a thread of its own, so
  // that the commit waits for its own pages only; 0 leaves it to SQLite, inside the commit.
  int checkpoint_after_frames = 1000;
};

struct RunSummary {
  std::uint64_t rows_affected = 0;  // summed over the statements of the text that changed rows
  std::int64_t last_insert_id = 0;
};

// What the connection's authorizer saw: whether a statement is being stepped (so that an ATTACH is
// a VACUUM's own) and the kind of the statement it refused last.
struct AuthorizerState {
  bool stepping = false;
  std::string refused;
};

// Called once per result row, with the statement positioned on that row; `first` is true on the
// first row of each statement of the text (its columns may differ from the previous one's).
// Returning a non-empty text stops the run with that text as its error.
using RowSink = std::function<std::string(sqlite3_stmt* stmt, bool first)>;

class Connection {
 public:
  // Opens (creating when missing) the database file at `path`.
  static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& path,
                                                  ConnectionOptions options = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs every statement of `sql` in order, each with `params` bound by position. A statement
  // that yields rows passes each row to `on_row` when one is given; otherwise its rows are
  // stepped over. Stops at the first error and answers its text.
  Result<RunSummary> run(std::string_view sql, const std::vector<SqlValue>& params,
                         const RowSink& on_row = nullptr);

  // As `run`, for a text of one statement that only reads (no PRAGMA), run on the calling thread
  // and given up once `deadline` has passed (SQLite stops it, and it has changed nothing). Nothing
  // when it was given up, or when the text holds several statements or one that writes: the caller
  // then runs it the ordinary way, from the start. A text given up is passed over (nothing at once)
  // for its next few calls, twice as many after each further give-up, so that a read that always
  // takes long seldom runs twice.
  std::optional<Result<RunSummary>> run_read_until(std::string_view sql,
                                                   const std::vector<SqlValue>& params,
                                                   const RowSink& on_row,
                                                   std::chrono::steady_clock::time_point deadline);

  // Runs a parameterless statement such as "BEGIN".
  Status exec(const char* sql);

  // Whether a transaction is open on this connection.
  bool in_transaction() const;

  // How far the write-ahead log has grown, as this connection's last commit left it: to
  // `checkpoint_after_frames` (Due), or to four times that (Overdue: a log that checkpoints behind
  // the commits could not restart from its beginning, as writes went on while they ran). Once
  // answered, it is not due again before the connection's next commit has grown the log.
  enum class Checkpoint { NotDue, Due, Overdue };
  Checkpoint take_checkpoint_due();
  // Copies what the log holds back into the database file as far as no reader or writer of the
  // moment prevents it, without waiting for them.
  Status checkpoint();

  std::size_t cached_statements() const { return cache_order_.size(); }
  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db, ConnectionOptions options);
  std::string last_error() const;
  // "statement not allowed: <kind>" when the authorizer refused the statement, else `error`.
  std::string refusal_or(std::string error);
  std::string bind(sqlite3_stmt* stmt, const std::vector<SqlValue>& params);
  // While `run_read_until` runs: when it is given up, and whether it was.
  struct ReadLimit {
    std::chrono::steady_clock::time_point deadline;
    bool given_up = false;
  };
  static int past_deadline(void* limit);
  static int busy_gives_up(void* limit, int tries);
  std::string give_up();
  std::string step_all(sqlite3_stmt* stmt, const RowSink& on_row, RunSummary& summary);
  sqlite3_stmt* cached(std::string_view sql);
  void remember(std::string_view sql, sqlite3_stmt* stmt);

  sqlite3* db_;
  ConnectionOptions options_;
  // The frames in the write-ahead log after this connection's last commit.
  int wal_frames_ = 0;
  AuthorizerState authorizer_;
  ReadLimit* read_limit_ = nullptr;
  // Looked up by the text as it came, without copying it into a key first.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  // Least recently used statement at the back.
  std::list<std::pair<std::string, sqlite3_stmt*>> cache_order_;
  std::unordered_map<std::string, decltype(cache_order_)::iterator, TextHash, std::equal_to<>>
      cache_;
  // The texts `run_read_until` gave up: how many calls it still passes over, and how many it passes
  // over after the next give-up.
  struct GivenUp {
    unsigned pass = 0;
    unsigned next = 0;
  };
  std::unordered_map<std::string, GivenUp, TextHash, std::equal_to<>> given_up_;
};

// SQLite's message for `code` on `db`, with the extended result code, as callers see it.
std::string error_text(sqlite3* db, int code);

}  // namespace pemra::sqlite
