/*
 * Lends out a bounded number of SQLite connections, opened on demand and kept for reuse, to
 * callers that block or leave a callback. A returned connection goes to the oldest callback
 * waiter, else to the idle list, where blocked threads find it. One mutex guards the counts, the
 * idle list and the waiters; connections are opened and callbacks called with it released, as both
 * may take long or come back into the pool. Closing turns new callers away at once and reports its
 * end when no connection is counted as open and no checkpoint is running.
 */
#include "sqlite/pool.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <utility>

namespace pemra::sqlite {
namespace {

std::string closed_text() {
  return "the database pool is closed";
}

std::string timed_out_text(std::size_t max) {
  return "timed out waiting for a database connection: all " + std::to_string(max) + " are in use";
}

// One thread for the time-outs of every pool's waiting callers and for the pools' checkpoints: a
// job runs once its time has come. Never destroyed, so that no pool outlives it at exit.
class Timer {
 public:
  static Timer& instance() {
    static Timer* timer = new Timer();
    return *timer;
  }
  // May be called with a pool's mutex held, as `give_back` does: `run` holds no timer lock while a
  // job takes a pool's mutex, so the two are nested only in the order pool, then timer.
  void at(std::chrono::steady_clock::time_point when, std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.emplace(when, std::move(job));
    }
    changed_.notify_one();
  }

 private:
  Timer() {
    std::thread([this] { run(); }).detach();
  }
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (jobs_.empty()) {
        changed_.wait(lock);
        continue;
      }
      const auto first = jobs_.begin();
      if (std::chrono::steady_clock::now() < first->first) {
        // `at` ends this wait too, as the new job may be due earlier; the first job is then looked
        // up afresh.
        changed_.wait_until(lock, first->first);
        continue;
      }
      std::function<void()> job = std::move(first->second);
      jobs_.erase(first);
      // A job may itself call `at`, for instance when an answered caller returns its connection.
      // Jobs run one after another, so a slow one delays those behind it.
      lock.unlock();
      job();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> jobs_;
};

}  // namespace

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

// Closes the connection before its slot is freed, so that a caller given the slot does not open
// another beside it.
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
  // Fixed once, so that waking up without getting a connection does not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + options_.acquire_timeout;
  for (;;) {
    if (closed_) return R::fail(closed_text());
    if (auto conn = take_idle_locked())
      return R::ok(PooledConnection(shared_from_this(), std::move(conn)));
    if (open_ < options_.max_connections) break;
    ++waiting_;
    const bool timed_out = changed_.wait_until(lock, deadline) == std::cv_status::timeout;
    --waiting_;
    // A connection or slot that came free at the last moment is still used, on the next round; a
    // pool closed meanwhile answers with its own error there.
    if (timed_out && idle_.empty() && open_ >= options_.max_connections && !closed_) {
      return R::fail(timed_out_text(options_.max_connections));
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
  // The pool may have been closed during the opening. The connection is handed out all the same,
  // and closing waits for it because its slot is counted.
  return R::ok(PooledConnection(shared_from_this(), opened.take()));
}

PooledConnection Pool::take_idle() {
  std::unique_lock lock(mutex_);
  std::unique_ptr<Connection> conn = closed_ ? nullptr : take_idle_locked();
  lock.unlock();
  if (!conn) return {};
  return PooledConnection(shared_from_this(), std::move(conn));
}

// The caller must hold `mutex_`. The connection given back last is taken first.
std::unique_ptr<Connection> Pool::take_idle_locked() {
  if (idle_.empty()) return nullptr;
  std::unique_ptr<Connection> conn = std::move(idle_.back());
  idle_.pop_back();
  return conn;
}

// `ready` runs before this returns when a connection is idle, a slot is free or the pool is
// closed; otherwise later, on the thread that frees a connection, closes the pool or runs the
// timer.
void Pool::acquire_async(Ready ready) {
  using R = Result<PooledConnection>;
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    return ready(R::fail(closed_text()));
  }
  if (auto conn = take_idle_locked()) {
    lock.unlock();
    return ready(R::ok(PooledConnection(shared_from_this(), std::move(conn))));
  }
  if (open_ < options_.max_connections) {
    ++open_;
    lock.unlock();
    return open_for(ready);
  }
  // Taken under the lock and with the same time-out for each caller, so the queue stays sorted by
  // deadline, which `expire_waiters` relies on.
  const auto deadline = std::chrono::steady_clock::now() + options_.acquire_timeout;
  async_waiters_.push_back(Waiter{std::move(ready), deadline});
  ++waiting_;
  lock.unlock();
  // A weak pointer, so that a pending time-out does not keep the pool alive.
  Timer::instance().at(deadline, [weak = weak_from_this()] {
    if (auto pool = weak.lock()) pool->expire_waiters();
  });
}

// The caller must have counted the slot in `open_` already; on failure `forget` gives it up again,
// which may pass it to the next waiter.
void Pool::open_for(const Ready& ready) {
  using R = Result<PooledConnection>;
  Result<std::unique_ptr<Connection>> opened = opener_();
  if (!opened.ok()) {
    forget();
    return ready(R::fail(opened.error()));
  }
  ready(R::ok(PooledConnection(shared_from_this(), opened.take())));
}

// A waiter served in time has left the queue, so its timer job finds nothing of it here.
void Pool::expire_waiters() {
  std::vector<Waiter> expired;
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    while (!async_waiters_.empty() && async_waiters_.front().deadline <= now) {
      expired.push_back(std::move(async_waiters_.front()));
      async_waiters_.pop_front();
      --waiting_;
    }
  }
  for (Waiter& w : expired) {
    w.ready(Result<PooledConnection>::fail(timed_out_text(options_.max_connections)));
  }
}

// The caller must hold `mutex_` and run the result after unlocking. The swap empties the list, so
// each callback is handed out once.
std::vector<std::function<void()>> Pool::take_closed_callbacks() {
  std::vector<std::function<void()>> callbacks;
  if (closed_ && open_ == 0 && !checkpointing_) callbacks.swap(on_closed_);
  return callbacks;
}

// With the default of 1,000 frames, a log of 1,000 to 3,999 is Due and left to the timer thread;
// from 4,000 it is Overdue and copied here, holding up this caller.
void Pool::give_back(std::unique_ptr<Connection> conn) {
  const Connection::Checkpoint due = conn->take_checkpoint_due();
  // What SQLite would have done inside the commit; the log starts again from its beginning at the
  // next write. A failed checkpoint is tried again after a later commit, as SQLite's own would be.
  if (due == Connection::Checkpoint::Overdue) (void)conn->checkpoint();
  std::unique_lock lock(mutex_);
  if (!closed_ && !checkpointing_ && due == Connection::Checkpoint::Due) {
    checkpointing_ = true;
    // A checkpoint copies pages and waits for the disk, which no command's thread should wait for.
    Timer::instance().at(std::chrono::steady_clock::now(),
                         [pool = shared_from_this()] { pool->checkpoint(); });
  }
  if (closed_) {
    --open_;
    auto callbacks = take_closed_callbacks();
    lock.unlock();
    conn.reset();
    changed_.notify_all();
    for (auto& closed : callbacks) closed();
    return;
  }
  // The connection changes hands without becoming idle, so `open_` stays as it is, and callback
  // waiters come before blocked threads.
  if (!async_waiters_.empty()) {
    Waiter next = std::move(async_waiters_.front());
    async_waiters_.pop_front();
    --waiting_;
    lock.unlock();
    return next.ready(
        Result<PooledConnection>::ok(PooledConnection(shared_from_this(), std::move(conn))));
  }
  idle_.push_back(std::move(conn));
  lock.unlock();
  changed_.notify_all();
}

// This connection is not counted in `open_`, so it comes on top of `max_connections`;
// `checkpointing_` is what makes closing wait for it.
void Pool::checkpoint() {
  std::unique_lock lock(mutex_);
  std::unique_ptr<Connection> conn = std::move(checkpointer_);
  lock.unlock();
  // A connection of its own: the one that committed goes back at once, its pages still cached
  // (another connection starts its next transaction with none of them, as the file has changed).
  if (!conn) {
    Result<std::unique_ptr<Connection>> opened = opener_();
    if (opened.ok()) conn = opened.take();
  }
  if (conn) (void)conn->checkpoint();
  lock.lock();
  checkpointing_ = false;
  if (!closed_) {
    checkpointer_ = std::move(conn);
    return;
  }
  auto callbacks = take_closed_callbacks();
  lock.unlock();
  conn.reset();
  for (auto& closed : callbacks) closed();
}

void Pool::forget() {
  std::unique_lock lock(mutex_);
  --open_;
  if (!closed_ && !async_waiters_.empty()) {
    // The slot goes to the first waiting caller, with a connection of its own.
    Waiter next = std::move(async_waiters_.front());
    async_waiters_.pop_front();
    --waiting_;
    ++open_;
    lock.unlock();
    return open_for(next.ready);
  }
  auto callbacks = take_closed_callbacks();
  lock.unlock();
  changed_.notify_all();
  for (auto& closed : callbacks) closed();
}

// Must not be called by a thread that still holds a connection of this pool: it would wait for
// itself.
void Pool::close() {
  std::promise<void> done;
  close_async([&done] { done.set_value(); });
  done.get_future().wait();
}

void Pool::close_async(std::function<void()> closed) {
  std::vector<std::unique_ptr<Connection>> idle;
  std::deque<Waiter> waiters;
  std::unique_lock lock(mutex_);
  closed_ = true;
  idle.swap(idle_);
  // One at work is closed when its checkpoint ends.
  std::unique_ptr<Connection> checkpointer = std::move(checkpointer_);
  open_ -= idle.size();
  waiters.swap(async_waiters_);
  // Only the callback waiters are subtracted; threads blocked in `acquire` take themselves off the
  // count when they wake.
  waiting_ -= waiters.size();
  on_closed_.push_back(std::move(closed));
  auto callbacks = take_closed_callbacks();
  lock.unlock();
  changed_.notify_all();
  idle.clear();
  checkpointer.reset();
  for (Waiter& w : waiters) w.ready(Result<PooledConnection>::fail(closed_text()));
  for (auto& done : callbacks) done();
}

void acquire_then(Pool& pool, const Executor& post,
                  std::function<void(Result<PooledConnection>)> use) {
  const std::thread::id caller = std::this_thread::get_id();
  auto inside = std::make_shared<std::atomic<bool>>(true);
  pool.acquire_async([post, use = std::move(use), caller, inside](Result<PooledConnection> got) {
    // Both tests are needed: another thread may answer while `acquire_async` is still returning,
    // and this thread may answer later, from unrelated work.
    const bool at_once = inside->load() && std::this_thread::get_id() == caller;
    if (at_once || !post) return use(std::move(got));
    // std::function must be able to copy the job; the connection is moved through a shared box.
    auto box = std::make_shared<Result<PooledConnection>>(std::move(got));
    post([use, box] { use(std::move(*box)); });
  });
  inside->store(false);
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
