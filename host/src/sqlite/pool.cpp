#include "sqlite/pool.h"

#include <string>
#include <utility>

namespace pemra::sqlite {

PooledConnection::PooledConnection(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> conn)
    : pool_(std::move(pool)), conn_(std::move(conn)) {}

PooledConnection& PooledConnection::operator=(PooledConnection&& other) noexcept {
  if (this != &other) {
    release();
    pool_ = std::move(other.pool_);
    conn_ = std::move(other.conn_);
  }
  return *this;
}

PooledConnection::~PooledConnection() {
  release();
}

void PooledConnection::release() {
  if (conn_ && pool_) pool_->give_back(std::move(conn_));
  conn_.reset();
  pool_.reset();
}

void PooledConnection::detach_and_close() {
  conn_.reset();
  if (pool_) pool_->forget();
  pool_.reset();
}

std::shared_ptr<Pool> Pool::create(Opener opener, PoolOptions options) {
  return std::shared_ptr<Pool>(new Pool(std::move(opener), options));
}

Pool::Pool(Opener opener, PoolOptions options) : opener_(std::move(opener)), options_(options) {}

Result<PooledConnection> Pool::acquire() {
  using R = Result<PooledConnection>;
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + options_.acquire_timeout;
  for (;;) {
    if (closed_) return R::fail("the database pool is closed");
    if (!idle_.empty()) {
      std::unique_ptr<Connection> conn = std::move(idle_.back());
      idle_.pop_back();
      return R::ok(PooledConnection(shared_from_this(), std::move(conn)));
    }
    if (open_ < options_.max_connections) break;
    ++waiting_;
    const bool timed_out = changed_.wait_until(lock, deadline) == std::cv_status::timeout;
    --waiting_;
    if (timed_out && idle_.empty() && open_ >= options_.max_connections && !closed_) {
      return R::fail("timed out waiting for a database connection: all " +
                     std::to_string(options_.max_connections) + " are in use");
    }
  }
  // Opening happens outside the lock; the slot is counted so that no other caller takes it.
  ++open_;
  lock.unlock();
  Result<std::unique_ptr<Connection>> opened = opener_();
  if (!opened.ok()) {
    forget();
    return R::fail(opened.error());
  }
  return R::ok(PooledConnection(shared_from_this(), opened.take()));
}

void Pool::give_back(std::unique_ptr<Connection> conn) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    --open_;
    lock.unlock();
    conn.reset();
  } else {
    idle_.push_back(std::move(conn));
    lock.unlock();
  }
  changed_.notify_all();
}

void Pool::forget() {
  {
    std::lock_guard lock(mutex_);
    --open_;
  }
  changed_.notify_all();
}

void Pool::close() {
  std::vector<std::unique_ptr<Connection>> idle;
  std::unique_lock lock(mutex_);
  closed_ = true;
  idle.swap(idle_);
  open_ -= idle.size();
  changed_.notify_all();
  lock.unlock();
  idle.clear();
  lock.lock();
  changed_.wait(lock, [&] { return open_ == 0; });
}

bool Pool::is_closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::size_t Pool::open_connections() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::size_t Pool::waiting_callers() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

std::size_t Pool::idle_connections() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

}  // namespace pemra::sqlite
