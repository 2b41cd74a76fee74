/*
 * Checks each command's arguments on the calling thread, then runs the blocking store call on a
 * thread of its own through with_timeout. The work passed there holds its own reference to the
 * store and its own copies of the arguments, not the plugin, so a call that outlasts its timeout
 * still has what it uses. The store side turns these calls into libsecret calls and GErrors into
 * error texts. The password and secret commands work on the same entries: they differ in how the
 * value is passed and in the content type it is stored with.
 */
#include "main/plugins/keyring.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "main/plugin_base.h"
#include "main/plugins/args.h"
#include "sqlite/utf8.h"

namespace pemra {
namespace {

// The schema is static because worker threads may still be using it after their command was
// answered. The row with the null name ends the attribute list.
const SecretSchema* schema() {
  // Found by attribute only, so that entries written by other tools under the same service and
  // user are found too.
  static const SecretSchema s = {"org.freedesktop.Secret.Generic",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// Takes ownership of `error` and frees it, so the caller must not touch it afterwards. A null
// error gives just the first part, such as "credential store: storing the secret failed".
std::string take_error(GError* error, const char* what) {
  std::string text = std::string("credential store: ") + what + " failed";
  if (error != nullptr) {
    text += ": ";
    text += error->message;
    g_error_free(error);
  }
  return text;
}

class SecretServiceStore final : public SecretStore {
 public:
  std::optional<std::string> store(const std::string& service, const std::string& user,
                                   const Bytes& secret, bool is_text) override {
    // The length is passed explicitly, so zero bytes inside a secret are kept. libsecret makes its
    // own copy of the data.
    SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                          static_cast<gssize>(secret.size()),
                                          is_text ? "text/plain" : "application/octet-stream");
    // The label is only what keyring programs display; lookups go by the two attributes.
    const std::string label = service + " " + user;
    GError* error = nullptr;
    // The attributes are a variadic list of name and value pairs that must end in nullptr. Storing
    // under attributes that already have an item updates that item.
    const gboolean ok = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error, "service",
        service.c_str(), "user", user.c_str(), nullptr);
    // Released before the result is looked at, so both outcomes free it.
    secret_value_unref(value);
    if (!ok) return take_error(error, "storing the secret");
    return std::nullopt;
  }

  std::optional<std::string> lookup(const std::string& service, const std::string& user,
                                    std::optional<Bytes>* secret) override {
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(
        schema(), nullptr, &error, "service", service.c_str(), "user", user.c_str(), nullptr);
    // A null value alone is no failure, it also means that no entry matched; only `error` tells
    // the two apart.
    if (error != nullptr) return take_error(error, "reading the secret");
    secret->reset();
    if (value != nullptr) {
      gsize length = 0;
      const gchar* data = secret_value_get(value, &length);
      // The data belongs to `value`, so it is copied out before the unref below.
      secret->emplace(reinterpret_cast<const std::uint8_t*>(data),
                      reinterpret_cast<const std::uint8_t*>(data) + length);
      secret_value_unref(value);
    }
    return std::nullopt;
  }

  std::optional<std::string> clear(const std::string& service, const std::string& user) override {
    GError* error = nullptr;
    // The returned boolean is also false when nothing matched, so only `error` counts as a
    // failure: deleting an entry that does not exist succeeds.
    secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "user",
                               user.c_str(), nullptr);
    if (error != nullptr) return take_error(error, "deleting the secret");
    return std::nullopt;
  }
};

// Runs `work` on its own thread and waits at most `timeout` for it. A call that does not come
// back (a prompt nobody answers) is left to finish on its own; the page gets an error now.
template <typename Work>
Reply with_timeout(std::chrono::milliseconds timeout, Work work) {
  // Owned jointly by the waiting call and the worker. After a timeout the worker still writes its
  // reply here, which it could not do if this lived on the caller's stack.
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    Reply reply;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, work = std::move(work)]() mutable {
    // Runs without the mutex: the waiter has to take it again to leave wait_for, so holding it
    // here would defeat the timeout.
    Reply r = work();
    std::lock_guard lock(shared->mutex);
    shared->reply = std::move(r);
    shared->done = true;
    shared->cv.notify_all();
  }).detach();
  std::unique_lock lock(shared->mutex);
  // The predicate covers a worker that finished before the wait began, as well as spurious
  // wakeups. A timeout cancels nothing: a set or delete reported as failed here may still take
  // effect later.
  if (!shared->cv.wait_for(lock, timeout, [&] { return shared->done; })) {
    return Reply::error(
        "credential store did not answer in time (is the keyring locked or its unlock prompt "
        "unanswered?)");
  }
  return std::move(shared->reply);
}

class KeyringPlugin final : public TablePlugin {
 public:
  KeyringPlugin(std::shared_ptr<SecretStore> store, KeyringOptions options)
      : TablePlugin("keyring"), store_(std::move(store)), options_(options) {
    add("set_secret", [this](const Invoke& inv) { return set(inv, false); });
    add("set_password", [this](const Invoke& inv) { return set(inv, true); });
    add("get_secret", [this](const Invoke& inv) { return get(inv, false); });
    add("get_password", [this](const Invoke& inv) { return get(inv, true); });
    add("delete_secret", [this](const Invoke& inv) { return remove(inv); });
    add("delete_password", [this](const Invoke& inv) { return remove(inv); });
  }

 private:
  // Reads the two attributes that every command needs. Empty ones are refused here, before a
  // thread is started.
  static std::optional<std::string> entry(const Invoke& inv, std::string* service,
                                          std::string* user) {
    if (auto err = args::string(inv.args, "service", service)) return err;
    if (auto err = args::string(inv.args, "user", user)) return err;
    if (service->empty()) return std::string("invalid argument service: must not be empty");
    if (user->empty()) return std::string("invalid argument user: must not be empty");
    return std::nullopt;
  }

  Reply set(const Invoke& inv, bool text) {
    std::string service, user;
    if (auto err = entry(inv, &service, &user)) return Reply::error(*err);
    Bytes secret;
    if (text) {
      std::string password;
      if (auto err = args::string(inv.args, "password", &password)) return Reply::error(*err);
      secret.assign(password.begin(), password.end());
    } else {
      const auto it = inv.args.find("secret");
      if (it == inv.args.end() || it->is_null()) {
        return Reply::error("missing required argument: secret");
      }
      if (auto err = args::bytes(*it, "secret", &secret)) return Reply::error(*err);
    }
    // Checked after both branches, so text and binary values follow the same rule and the error
    // names the argument the page used.
    if (secret.empty()) {
      return Reply::error(std::string("invalid argument ") + (text ? "password" : "secret") +
                          ": must not be empty");
    }
    return with_timeout(
        options_.timeout,
        [store = store_, service, user, secret = std::move(secret), text]() -> Reply {
          if (auto err = store->store(service, user, secret, text)) return Reply::error(*err);
          return Reply::json(nullptr);
        });
  }

  Reply get(const Invoke& inv, bool text) {
    std::string service, user;
    if (auto err = entry(inv, &service, &user)) return Reply::error(*err);
    return with_timeout(options_.timeout, [store = store_, service, user, text]() -> Reply {
      std::optional<Bytes> secret;
      if (auto err = store->lookup(service, user, &secret)) return Reply::error(*err);
      // A missing entry is answered as null, not as an error.
      if (!secret) return Reply::json(nullptr);
      if (text) {
        std::string password(secret->begin(), secret->end());
        // An entry may have been written by set_secret or by another program and hold arbitrary
        // bytes, which a JSON string cannot carry.
        if (!sqlite::is_valid_utf8(password)) {
          return Reply::error("the secret stored for " + service + " / " + user +
                              " is not text (not valid UTF-8): read it with get_secret");
        }
        return Reply::json(std::move(password));
      }
      // Binary secrets are answered as a list of numbers: the bytes 00 ff become [0, 255].
      Json bytes = Json::array();
      for (std::uint8_t b : *secret) bytes.push_back(b);
      return Reply::json(std::move(bytes));
    });
  }

  Reply remove(const Invoke& inv) {
    std::string service, user;
    if (auto err = entry(inv, &service, &user)) return Reply::error(*err);
    return with_timeout(options_.timeout, [store = store_, service, user]() -> Reply {
      if (auto err = store->clear(service, user)) return Reply::error(*err);
      return Reply::json(nullptr);
    });
  }

  std::shared_ptr<SecretStore> store_;
  KeyringOptions options_;
};

}  // namespace

std::shared_ptr<SecretStore> make_secret_service_store() {
  return std::make_shared<SecretServiceStore>();
}

std::unique_ptr<Plugin> make_keyring_plugin(std::shared_ptr<SecretStore> store,
                                            KeyringOptions options) {
  return std::make_unique<KeyringPlugin>(std::move(store), options);
}

}  // namespace pemra
