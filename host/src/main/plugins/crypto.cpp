#include "main/plugins/crypto.h"

#include <argon2.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "main/plugins/args.h"
#include "main/wipe.h"

namespace pemra {
namespace {

constexpr std::string_view kArgon2id = "argon2id";

// The bounds every derivation must meet, with the texts the page's own check gives: a hostile
// server chooses the parameters at login, and cheap ones make the auth secret cheap to brute-force
// while huge ones exhaust memory. The floor is OWASP's weakest Argon2id pair (7 MiB, 5 passes).
constexpr std::int64_t kMinMemory = 7 * 1024;
constexpr std::int64_t kMaxMemory = 1024 * 1024;
constexpr std::int64_t kMinIterations = 1;
constexpr std::int64_t kMaxIterations = 16;
constexpr std::int64_t kMinCost = 7 * 1024 * 5;  // memory x iterations, KiB-passes
constexpr std::int64_t kMinParallelism = 1;
constexpr std::int64_t kMaxParallelism = 16;

// One derivation. The password is wiped when the job ends, however it ends.
struct Argon2Job {
  Bytes password;
  Bytes salt;
  std::uint32_t memory = 0;  // KiB
  std::uint32_t iterations = 0;
  std::uint32_t lanes = 0;
  std::uint32_t hash_length = 0;

  Argon2Job() = default;
  Argon2Job(const Argon2Job&) = delete;
  Argon2Job& operator=(const Argon2Job&) = delete;
  ~Argon2Job() { wipe(password); }
};

// A number that JavaScript's Number.isInteger accepts, else nothing; beyond 64 bits it saturates
// (the bounds refuse it either way).
std::optional<std::int64_t> integer(const Json& params, const char* key) {
  const auto it = params.find(key);
  if (it == params.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(v);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (!it->is_number_float()) return std::nullopt;
  const double d = it->get<double>();
  if (!std::isfinite(d) || std::floor(d) != d) return std::nullopt;
  if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

std::string refused(const std::string& why) {
  return "Refused Argon2 parameters: " + why;
}

// The checks of the page's Argon2id function, in its order and with its texts, then the bounds.
std::optional<std::string> parse(const Invoke& inv, Argon2Job* job) {
  if (inv.body.empty()) return "Password must be specified";
  Json params = Json::object();
  if (const auto it = inv.headers.find("params"); it != inv.headers.end()) {
    params = Json::parse(it->second, nullptr, false);
    if (params.is_discarded() || !params.is_object())
      return "invalid header params: expected a JSON object";
  }
  const auto salt = params.find("salt");
  if (salt == params.end() || salt->is_null()) return "Salt must be specified";
  if (auto err = args::bytes(*salt, "salt", &job->salt)) return err;
  if (job->salt.size() < 8) return "Salt should be at least 8 bytes long";
  const auto t = integer(params, "iterations");
  if (!t || *t < 1) return "Iterations should be a positive number";
  const auto p = integer(params, "parallelism");
  if (!p || *p < 1) return "Parallelism should be a positive number";
  const auto length = integer(params, "hashLength");
  if (!length || *length < 4) return "Hash length should be at least 4 bytes.";
  const auto m = integer(params, "memorySize");
  if (!m) return "Memory size should be specified.";
  if (*m / 8 < *p) return "Memory size should be at least 8 * parallelism.";

  if (*m < kMinMemory || *m > kMaxMemory) {
    return refused("memory must be an integer from " + std::to_string(kMinMemory) + " to " +
                   std::to_string(kMaxMemory) + " KiB, got " + std::to_string(*m));
  }
  if (*t < kMinIterations || *t > kMaxIterations) {
    return refused("iterations must be an integer from " + std::to_string(kMinIterations) + " to " +
                   std::to_string(kMaxIterations) + ", got " + std::to_string(*t));
  }
  if (*m * *t < kMinCost) {
    return refused("memory x iterations must be at least " + std::to_string(kMinCost) +
                   " KiB, got " + std::to_string(*m) + " x " + std::to_string(*t));
  }
  if (*p < kMinParallelism || *p > kMaxParallelism) {
    return refused("parallelism must be an integer from " + std::to_string(kMinParallelism) +
                   " to " + std::to_string(kMaxParallelism) + ", got " + std::to_string(*p));
  }
  if (*length > ARGON2_MAX_OUTLEN) return argon2_error_message(ARGON2_OUTPUT_TOO_LONG);
  if (inv.body.size() > ARGON2_MAX_PWD_LENGTH) return argon2_error_message(ARGON2_PWD_TOO_LONG);

  job->password = inv.body;
  job->memory = static_cast<std::uint32_t>(*m);
  job->iterations = static_cast<std::uint32_t>(*t);
  job->lanes = static_cast<std::uint32_t>(*p);
  job->hash_length = static_cast<std::uint32_t>(*length);
  return std::nullopt;
}

// Argon2id version 0x13 with one thread per lane; the library wipes its memory blocks when it
// frees them, and the password as soon as it has been absorbed.
Reply derive(Argon2Job& job) {
  Bytes out(job.hash_length);
  argon2_context ctx{};
  ctx.out = out.data();
  ctx.outlen = job.hash_length;
  ctx.pwd = job.password.data();
  ctx.pwdlen = static_cast<std::uint32_t>(job.password.size());
  ctx.salt = job.salt.data();
  ctx.saltlen = static_cast<std::uint32_t>(job.salt.size());
  ctx.t_cost = job.iterations;
  ctx.m_cost = job.memory;
  ctx.lanes = job.lanes;
  ctx.threads = job.lanes;
  ctx.version = ARGON2_VERSION_13;
  ctx.flags = ARGON2_FLAG_CLEAR_PASSWORD;
  const int rc = argon2id_ctx(&ctx);
  if (rc != ARGON2_OK) {
    wipe(out);
    return Reply::error(argon2_error_message(rc));
  }
  return Reply::bytes(std::move(out));
}

class CryptoPlugin final : public Plugin {
 public:
  CryptoPlugin() = default;
  CryptoPlugin(const CryptoPlugin&) = delete;
  CryptoPlugin& operator=(const CryptoPlugin&) = delete;

  // Derivations not started yet are refused; the one under way finishes (and wipes what it
  // holds) before the process goes on.
  ~CryptoPlugin() override {
    std::deque<Queued> dropped;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      dropped.swap(queue_);
    }
    cv_.notify_all();
    for (auto& q : dropped) q.done(Reply::error("the host is closing"));
    if (thread_.joinable()) thread_.join();
  }

  std::string_view name() const override { return "crypto"; }
  bool has_command(std::string_view command) const override { return command == kArgon2id; }

  // For a caller that waits on its own thread; the router answers through call_async.
  Reply call(std::string_view, const Invoke& inv) override {
    Argon2Job job;
    if (auto err = parse(inv, &job)) return Reply::error(std::move(*err));
    return derive(job);
  }

  // The derivation holds no command worker: it queues for the plugin's own thread, so the page's
  // other commands go on while it runs (and a second derivation waits for the first, which keeps
  // the memory in use at one derivation's).
  void call_async(std::string_view, const Invoke& inv, std::function<void(Reply)> done) override {
    auto job = std::make_unique<Argon2Job>();
    if (auto err = parse(inv, job.get())) return done(Reply::error(std::move(*err)));
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return done(Reply::error("the host is closing"));
      queue_.push_back({std::move(job), std::move(done)});
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    cv_.notify_one();
  }

 private:
  struct Queued {
    std::unique_ptr<Argon2Job> job;
    std::function<void(Reply)> done;
  };

  void run() {
    for (;;) {
      Queued next;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      Reply reply = Reply::error("Argon2id failed");
      try {
        reply = derive(*next.job);
      } catch (const std::exception& e) {
        reply = Reply::error(std::string("Argon2id failed: ") + e.what());
      }
      next.job.reset();  // the password is wiped before the answer leaves
      next.done(std::move(reply));
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Queued> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Plugin> make_crypto_plugin() {
  return std::make_unique<CryptoPlugin>();
}

}  // namespace pemra
