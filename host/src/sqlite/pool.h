// A pool of connections to one database file: at most `max_connections` open at once; a caller
// that finds them all in use waits up to `acquire_timeout` for one to come back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "main/executor.h"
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

  // An idle connection, taken at once; an empty one when none is idle or the pool is closed: for a
  // caller that would rather go the ordinary way than wait for one or open one.
  PooledConnection take_idle();

  using Ready = std::function<void(Result<PooledConnection>)>;
  // The same without waiting: `ready` gets the connection or the error exactly once, at once when
  // one is free, else from the thread that gives one back (before any blocking `acquire` is
  // served), or from the pool's timer when the time-out passes. `ready` should hand its work on
  // rather than run it there.
  void acquire_async(Ready ready);

  // Refuses further acquires, closes the idle connections and waits until every connection in
  // use has come back (and closes those too).
  void close();
  // The same without waiting: `closed` runs at once when no connection is in use, else on the
  // thread that gives the last one back. Waiting `acquire_async` callers get the closed error.
  void close_async(std::function<void()> closed);

  bool is_closed() const;
  std::size_t open_connections() const;  // idle and in use
  std::size_t idle_connections() const;
  std::size_t waiting_callers() const;  // acquires (of both kinds) waiting for a connection
  const PoolOptions& options() const { return options_; }

 private:
  friend class PooledConnection;
  Pool(Opener opener, PoolOptions options);
  struct Waiter {
    Ready ready;
    std::chrono::steady_clock::time_point deadline;
  };
  void give_back(std::unique_ptr<Connection> conn);
  // Copies the write-ahead log back into the database file, on `checkpointer_`.
  void checkpoint();
  void forget();
  // The idle connection given back last, taken out of `idle_` (under the lock); none when no
  // connection is idle.
  std::unique_ptr<Connection> take_idle_locked();
  // Opens a connection for a caller whose slot is already counted in `open_`.
  void open_for(const Ready& ready);
  // Fails the async waiters whose time-out has passed.
  void expire_waiters();
  // Under the lock: the close callbacks to run once the last connection is back.
  std::vector<std::function<void()>> take_closed_callbacks();

  Opener opener_;
  PoolOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t open_ = 0;
  std::size_t waiting_ = 0;
  std::deque<Waiter> async_waiters_;  // in arrival order, so also in deadline order
  std::vector<std::function<void()>> on_closed_;
  bool closed_ = false;
  // A connection given back with its log grown had it checkpointed: on `checkpointer_` (opened
  // for it the first time), one at a time, on the timer's thread. A close waits for it.
  bool checkpointing_ = false;
  std::unique_ptr<Connection> checkpointer_;
};

// `Pool::acquire_async` for a command: `use` runs on the calling thread when a connection is free
// at once, else through `post` (on the calling thread when there is none), so that the thread that
// gave the connection back is never kept.
void acquire_then(Pool& pool, const Executor& post,
                  std::function<void(Result<PooledConnection>)> use);

}  // namespace pemra::sqlite
