// A pool of connections to one database file: at most `max_connections` open at once; a caller
// that finds them all in use waits up to `acquire_timeout` for one to come back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "sqlite/connection.h"
#include "sqlite/result.h"

namespace pemra::sqlite {

struct PoolOptions {
  std::size_t max_connections = 10;
  std::chrono::milliseconds acquire_timeout{30000};
};

class Pool;

// A connection taken from a pool. It goes back to the pool when released or destroyed, unless it
// was detached first.
class PooledConnection {
 public:
  PooledConnection() = default;
  PooledConnection(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn);
  PooledConnection(PooledConnection&&) noexcept = default;
  PooledConnection& operator=(PooledConnection&& other) noexcept;
  ~PooledConnection();

  Connection& operator*() const { return *conn_; }
  Connection* operator->() const { return conn_.get(); }
  explicit operator bool() const { return conn_ != nullptr; }

  // Back to the pool for its next caller.
  void release();
  // The pool forgets the connection (and may open a replacement); the connection is closed, which
  // discards whatever transaction was open on it.
  void detach_and_close();

 private:
  std::shared_ptr<Pool> pool_;
  std::unique_ptr<Connection> conn_;
};

class Pool : public std::enable_shared_from_this<Pool> {
 public:
  using Opener = std::function<Result<std::unique_ptr<Connection>>()>;

  static std::shared_ptr<Pool> create(Opener opener, PoolOptions options = {});

  // An idle connection, a new one while fewer than the maximum are open, or the next one given
  // back within the time-out.
  Result<PooledConnection> acquire();

  // Refuses further acquires, closes the idle connections and waits until every connection in
  // use has come back (and closes those too).
  void close();

  bool is_closed() const;
  std::size_t open_connections() const;  // idle and in use
  std::size_t idle_connections() const;
  std::size_t waiting_callers() const;  // acquires waiting for a connection to come back
  const PoolOptions& options() const { return options_; }

 private:
  friend class PooledConnection;
  Pool(Opener opener, PoolOptions options);
  void give_back(std::unique_ptr<Connection> conn);
  void forget();

  Opener opener_;
  PoolOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t open_ = 0;
  std::size_t waiting_ = 0;
  bool closed_ = false;
};

}  // namespace pemra::sqlite
