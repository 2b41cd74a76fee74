#include "sqlite/connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>

#include "sqlite/utf8.h"

namespace pemra::sqlite {
namespace {

// How many of SQLite's virtual machine steps a limited read runs between two looks at the clock:
// a few microseconds' worth.
constexpr int kStepsBetweenClockLooks = 1000;
// The calls a limited read passes over after its first give-up, and the most after many.
constexpr unsigned kFirstPassedOver = 8;
constexpr unsigned kMostPassedOver = 1024;

bool only_separators(const char* p, const char* end) {
  for (; p < end; ++p) {
    if (*p != ';' && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t') return false;
  }
  return true;
}

// Whether a limited read may run `stmt`: it only reads, and it is no PRAGMA (a PRAGMA may report
// the connection's settings, and a limited read has a busy handler of its own while it runs).
bool limited_read_may_run(sqlite3_stmt* stmt) {
  if (sqlite3_stmt_readonly(stmt) == 0) return false;
  std::string_view text = sqlite3_sql(stmt);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    text.remove_prefix(1);
  }
  constexpr std::string_view kPragma = "pragma";
  return text.size() < kPragma.size() ||
         !std::equal(kPragma.begin(), kPragma.end(), text.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

// The 1-based position in the values that placeholder `index` takes, or 0 for a named
// placeholder, which the app never uses and which would silently take no value.
std::size_t placeholder_position(sqlite3_stmt* stmt, int index) {
  const char* name = sqlite3_bind_parameter_name(stmt, index);
  if (name == nullptr || name[0] == '?') return static_cast<std::size_t>(index);
  if (name[0] == '$' && name[1] != '\0') {
    std::size_t n = 0;
    const char* end = name + std::strlen(name);
    auto [ptr, ec] = std::from_chars(name + 1, end, n);
    if (ec == std::errc() && ptr == end && n > 0) return n;
  }
  return 0;
}

// Statements that would open a file of their own choosing, outside the folder every other command
// is kept in, are refused on every connection: ATTACH at its preparation, and VACUUM INTO when it
// runs, as it attaches its output file then. An ordinary VACUUM attaches a nameless temporary
// database in the same way, which is allowed.
int authorize(void* state, int action, const char* file, const char*, const char*, const char*) {
  if (action != SQLITE_ATTACH) return SQLITE_OK;
  auto* out = static_cast<AuthorizerState*>(state);
  if (out->stepping) {
    if (file == nullptr || file[0] == '\0') return SQLITE_OK;
    out->refused = "VACUUM INTO";
  } else {
    out->refused = "ATTACH";
  }
  return SQLITE_DENY;
}

}  // namespace

std::string error_text(sqlite3* db, int code) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  const int extended = db != nullptr ? sqlite3_extended_errcode(db) : code;
  return to_valid_utf8(std::string("sqlite error ") + std::to_string(extended) + ": " +
                       (message != nullptr ? message : sqlite3_errstr(code)));
}

Result<std::unique_ptr<Connection>> Connection::open(const std::filesystem::path& path,
                                                     ConnectionOptions options) {
  using R = Result<std::unique_ptr<Connection>>;
  sqlite3* db = nullptr;
  // No URI interpretation: the name is always a plain file path.
  // A database file that is a symbolic link is refused: it could lead the file and its journal
  // out of the app's folder. SQLite refuses a link anywhere in the name, so the folder is named by
  // its real path (a data home reached through a linked folder is fine).
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::canonical(path.parent_path(), ec);
  const std::filesystem::path file = ec ? path : folder / path.filename();
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = error_text(db, rc) + " (" + path.string() + ")";
    sqlite3_close_v2(db);
    return R::fail(to_valid_utf8(text));
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, options.busy_timeout_ms);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, options.max_value_bytes);
  std::unique_ptr<Connection> conn(new Connection(db, options));
  sqlite3_set_authorizer(db, authorize, &conn->authorizer_);
  // In place of SQLite's own hook, which checkpoints inside the commit.
  if (options.checkpoint_after_frames > 0) {
    sqlite3_wal_hook(
        db,
        [](void* self, sqlite3*, const char*, int frames) {
          static_cast<Connection*>(self)->wal_frames_ = frames;
          return SQLITE_OK;
        },
        conn.get());
  }
  // Reading the schema makes an unreadable or foreign file fail here, not at the first query.
  const std::string cache = "PRAGMA cache_size = -" + std::to_string(options.cache_kib);
  for (const char* setup :
       {"PRAGMA foreign_keys = ON", cache.c_str(), "SELECT count(*) FROM sqlite_schema"}) {
    Status st = conn->exec(setup);
    if (!st.ok()) return R::fail(to_valid_utf8(st.error() + " (" + path.string() + ")"));
  }
  return R::ok(std::move(conn));
}

Connection::Connection(sqlite3* db, ConnectionOptions options) : db_(db), options_(options) {}

Connection::~Connection() {
  for (auto& [sql, stmt] : cache_order_) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

std::string Connection::refusal_or(std::string error) {
  if (authorizer_.refused.empty()) return error;
  return "statement not allowed: " + std::exchange(authorizer_.refused, std::string());
}

std::string Connection::last_error() const {
  return error_text(db_, sqlite3_errcode(db_));
}

Connection::Checkpoint Connection::take_checkpoint_due() {
  const int after = options_.checkpoint_after_frames;
  if (after <= 0 || wal_frames_ < after) return Checkpoint::NotDue;
  const int frames = std::exchange(wal_frames_, 0);
  return frames / 4 >= after ? Checkpoint::Overdue : Checkpoint::Due;
}

Status Connection::checkpoint() {
  wal_frames_ = 0;
  const int rc =
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return rc == SQLITE_OK ? ok_status() : Status::fail(error_text(db_, rc));
}

bool Connection::in_transaction() const {
  return sqlite3_get_autocommit(db_) == 0;
}

Status Connection::exec(const char* sql) {
  Result<RunSummary> r = run(sql, {});
  return r.ok() ? ok_status() : Status::fail(r.error());
}

std::string Connection::bind(sqlite3_stmt* stmt, const std::vector<SqlValue>& params) {
  const int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= count; ++i) {
    const std::size_t pos = placeholder_position(stmt, i);
    if (pos == 0) {
      return to_valid_utf8(std::string("named parameter ") + sqlite3_bind_parameter_name(stmt, i) +
                           " is not supported: use ? or ?N");
    }
    // Values run out: this placeholder and every later one stay NULL.
    if (pos > params.size()) break;
    const SqlValue& v = params[pos - 1];
    int rc = SQLITE_OK;
    // The values outlive the run, and bindings are cleared after it, so nothing is copied.
    if (std::holds_alternative<std::monostate>(v)) {
      rc = sqlite3_bind_null(stmt, i);
    } else if (auto* n = std::get_if<std::int64_t>(&v)) {
      rc = sqlite3_bind_int64(stmt, i, *n);
    } else if (auto* d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(stmt, i, *d);
    } else if (auto* s = std::get_if<std::string>(&v)) {
      rc = sqlite3_bind_text64(stmt, i, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
    } else if (auto* b = std::get_if<Blob>(&v)) {
      // An empty blob through bind_blob would be NULL; it must stay a zero-length BLOB.
      rc = b->empty() ? sqlite3_bind_zeroblob(stmt, i, 0)
                      : sqlite3_bind_blob64(stmt, i, b->data(), b->size(), SQLITE_STATIC);
    }
    if (rc != SQLITE_OK) return error_text(db_, rc);
  }
  return {};
}

std::optional<Result<RunSummary>> Connection::run_read_until(
    std::string_view sql, const std::vector<SqlValue>& params, const RowSink& on_row,
    std::chrono::steady_clock::time_point deadline) {
  auto known = given_up_.find(sql);
  if (known != given_up_.end() && known->second.pass > 0) {
    --known->second.pass;
    return std::nullopt;
  }
  ReadLimit limit{deadline};
  read_limit_ = &limit;
  sqlite3_progress_handler(db_, kStepsBetweenClockLooks, &Connection::past_deadline, &limit);
  // A database that is busy is not waited for here, where the wait would hold the caller's thread.
  sqlite3_busy_handler(db_, &Connection::busy_gives_up, &limit);
  Result<RunSummary> result = run(sql, params, on_row);
  sqlite3_busy_timeout(db_, options_.busy_timeout_ms);
  sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  read_limit_ = nullptr;
  if (!limit.given_up) {
    if (known != given_up_.end()) given_up_.erase(known);
    return result;
  }
  if (known == given_up_.end()) {
    if (given_up_.size() >= options_.statement_cache_capacity) given_up_.clear();
    known = given_up_.emplace(std::string(sql), GivenUp{}).first;
  }
  known->second.next = std::clamp(known->second.next * 2, kFirstPassedOver, kMostPassedOver);
  known->second.pass = known->second.next;
  return std::nullopt;
}

int Connection::past_deadline(void* limit) {
  auto* l = static_cast<ReadLimit*>(limit);
  if (std::chrono::steady_clock::now() < l->deadline) return 0;
  l->given_up = true;
  return 1;  // SQLite stops the statement with SQLITE_INTERRUPT
}

int Connection::busy_gives_up(void* limit, int) {
  static_cast<ReadLimit*>(limit)->given_up = true;
  return 0;  // SQLite answers SQLITE_BUSY at once
}

std::string Connection::give_up() {
  read_limit_->given_up = true;
  return "given up";
}

std::string Connection::step_all(sqlite3_stmt* stmt, const RowSink& on_row, RunSummary& summary) {
  const sqlite3_int64 before = sqlite3_total_changes64(db_);
  bool first = true;
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      if (on_row) {
        std::string err = on_row(stmt, first);
        if (!err.empty()) return err;
      }
      first = false;
      continue;
    }
    if (rc == SQLITE_DONE) break;
    return error_text(db_, rc);
  }
  // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so a DDL statement
  // would repeat it; only a statement that moved the total changed rows itself.
  if (sqlite3_total_changes64(db_) != before) {
    summary.rows_affected += static_cast<std::uint64_t>(sqlite3_changes64(db_));
  }
  return {};
}

sqlite3_stmt* Connection::cached(std::string_view sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) return nullptr;
  cache_order_.splice(cache_order_.begin(), cache_order_, it->second);
  return it->second->second;
}

void Connection::remember(std::string_view sql, sqlite3_stmt* stmt) {
  cache_order_.emplace_front(std::string(sql), stmt);
  cache_.emplace(cache_order_.front().first, cache_order_.begin());
  while (cache_order_.size() > options_.statement_cache_capacity) {
    sqlite3_finalize(cache_order_.back().second);
    cache_.erase(cache_order_.back().first);
    cache_order_.pop_back();
  }
}

Result<RunSummary> Connection::run(std::string_view sql, const std::vector<SqlValue>& params,
                                   const RowSink& on_row) {
  using R = Result<RunSummary>;
  RunSummary summary;
  const char* p = sql.data();
  const char* const end = sql.data() + sql.size();
  bool first = true;
  while (p < end) {
    sqlite3_stmt* stmt = first ? cached(sql) : nullptr;
    const char* tail = end;
    bool keep = stmt != nullptr;
    if (stmt == nullptr) {
      const int rc = sqlite3_prepare_v3(db_, p, static_cast<int>(end - p),
                                        first ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
      if (rc != SQLITE_OK) return R::fail(refusal_or(error_text(db_, rc)));
      if (stmt == nullptr) {  // only white space or a comment left
        if (tail == p) break;
        p = tail;
        continue;
      }
      // A text of exactly one statement is kept for reuse; texts of several run once.
      keep = first && options_.statement_cache_capacity > 0 && only_separators(tail, end);
      if (keep) remember(sql, stmt);
    }
    const bool single = first && only_separators(tail, end);
    first = false;
    std::string err = read_limit_ != nullptr && !(single && limited_read_may_run(stmt))
                          ? give_up()
                          : bind(stmt, params);
    if (err.empty()) {
      authorizer_.stepping = true;
      err = step_all(stmt, on_row, summary);
      authorizer_.stepping = false;
      if (!err.empty()) err = refusal_or(std::move(err));
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!keep) sqlite3_finalize(stmt);
    if (!err.empty()) return R::fail(err);
    p = tail;
  }
  summary.last_insert_id = sqlite3_last_insert_rowid(db_);
  return R::ok(summary);
}

}  // namespace pemra::sqlite
