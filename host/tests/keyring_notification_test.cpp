// The credential-store and notification commands over stand-in stores (the real Secret Service
// and notification service are exercised through the harness in the page's tests).
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "main/plugins/keyring.h"
#include "main/plugins/notification.h"

namespace pemra {
namespace {

class MemoryStore final : public SecretStore {
 public:
  std::optional<std::string> store(const std::string& s, const std::string& u, const Bytes& v,
                                   bool) override {
    std::lock_guard lock(mutex);
    entries[{s, u}] = v;
    return std::nullopt;
  }
  std::optional<std::string> lookup(const std::string& s, const std::string& u,
                                    std::optional<Bytes>* out) override {
    // The wait comes before the lock is taken, so a stalled lookup does not hold `mutex` and store
    // or clear can still run.
    if (block) {
      while (!release) std::this_thread::yield();
    }
    std::lock_guard lock(mutex);
    const auto it = entries.find({s, u});
    // A missing entry is a successful lookup with an empty `out`, not an error. The plugin turns
    // this into a null reply.
    if (it == entries.end()) {
      out->reset();
    } else {
      *out = it->second;
    }
    return std::nullopt;
  }
  std::optional<std::string> clear(const std::string& s, const std::string& u) override {
    std::lock_guard lock(mutex);
    entries.erase({s, u});
    return std::nullopt;
  }
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Bytes> entries;
  std::atomic<bool> block{false};
  std::atomic<bool> release{false};
};

// Calls the plugin as the page would, with the full command name in the invoke,
// "plugin:<name>|<command>", and the bare command as the first argument. `args` is moved into the
// invoke, so callers that reuse a Json pass a copy.
Reply run(Plugin& p, const std::string& command, Json args) {
  Invoke inv;
  inv.cmd = "plugin:" + std::string(p.name()) + "|" + command;
  inv.args = std::move(args);
  return p.call(command, inv);
}

TEST(Keyring, BadArgumentsAreClearErrorsAndReachNoStore) {
  auto store = std::make_shared<MemoryStore>();
  auto plugin = make_keyring_plugin(store);
  // The cases are, in order: an empty secret, no secret, a value that does not fit a byte (300), a
  // string in place of bytes, an empty password, an empty service, no user, and a user that is a
  // number.
  const std::pair<const char*, Json> cases[] = {
      {"set_secret",
       {{"service", "app.pemra.desktop"}, {"user", "data-key:u"}, {"secret", Json::array()}}},
      {"set_secret", {{"service", "app.pemra.desktop"}, {"user", "data-key:u"}}},
      {"set_secret",
       {{"service", "app.pemra.desktop"}, {"user", "data-key:u"}, {"secret", {1, 300}}}},
      {"set_secret",
       {{"service", "app.pemra.desktop"}, {"user", "data-key:u"}, {"secret", "text"}}},
      {"set_password",
       {{"service", "app.pemra.desktop"}, {"user", "data-key:u"}, {"password", ""}}},
      {"get_secret", {{"service", ""}, {"user", "data-key:u"}}},
      {"get_secret", {{"service", "app.pemra.desktop"}}},
      {"delete_secret", {{"service", "app.pemra.desktop"}, {"user", 5}}},
  };
  for (const auto& [command, args] : cases) {
    const Reply r = run(*plugin, command, args);
    EXPECT_FALSE(r.ok()) << command << " " << args.dump();
    EXPECT_FALSE(r.message.empty());
  }
  EXPECT_TRUE(store->entries.empty());
}

TEST(Keyring, SecretsKeepEveryByteAndMissingEntriesAreNull) {
  auto store = std::make_shared<MemoryStore>();
  auto plugin = make_keyring_plugin(store);
  const Json entry = {{"service", "app.pemra.desktop"}, {"user", "data-key:u1"}};
  Json secret = Json::array();
  // Mixes zero bytes with values above 127: i = 0, 1, 2, 3 gives 0, 254, 253, 0. Handling the
  // secret as a C string would cut it at the first zero, and handling it as text could alter the
  // high bytes.
  for (int i = 0; i < 32; ++i) secret.push_back(i % 3 == 0 ? 0 : 255 - i);
  Json set = entry;
  set["secret"] = secret;
  EXPECT_TRUE(run(*plugin, "set_secret", set).ok());
  EXPECT_EQ(run(*plugin, "get_secret", entry).value, secret);
  EXPECT_TRUE(run(*plugin, "delete_secret", entry).ok());
  const Reply gone = run(*plugin, "get_secret", entry);
  // Absence is told by a null value in a successful reply, so a caller can tell "nothing stored"
  // from a store that failed.
  ASSERT_TRUE(gone.ok());
  EXPECT_TRUE(gone.value.is_null());
  Json pw = entry;
  pw["password"] = "pässword";
  EXPECT_TRUE(run(*plugin, "set_password", pw).ok());
  EXPECT_EQ(run(*plugin, "get_password", entry).value, "pässword");
}

TEST(Keyring, AStoreThatDoesNotAnswerIsAnErrorNotAHang) {
  auto store = std::make_shared<MemoryStore>();
  store->block = true;
  // The lookup cannot finish by itself, because `release` is set only after the call has returned.
  // The error must therefore come from the 50 ms limit, with the lookup left waiting on another
  // thread.
  auto plugin = make_keyring_plugin(store, {std::chrono::milliseconds(50)});
  const Reply r =
      run(*plugin, "get_secret", {{"service", "app.pemra.desktop"}, {"user", "data-key"}});
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.message.find("did not answer"), std::string::npos) << r.message;
  // Lets the stalled lookup leave its loop; otherwise its thread would keep spinning while later
  // tests run.
  store->release = true;
}

class RecordingNotifier final : public Notifier {
 public:
  bool available() override { return up; }
  std::optional<std::string> show(const DesktopNotification& n) override {
    shown.push_back(n);
    return std::nullopt;
  }
  bool up = true;
  std::vector<DesktopNotification> shown;
};

TEST(Notification, PermissionFollowsTheServiceAndNotifyCarriesTitleBodyAndSound) {
  auto notifier = std::make_shared<RecordingNotifier>();
  auto plugin = make_notification_plugin(notifier);
  EXPECT_EQ(run(*plugin, "is_permission_granted", Json::object()).value, true);
  EXPECT_EQ(run(*plugin, "request_permission", Json::object()).value, "granted");
  // The same plugin must now answer differently, so availability has to be asked for on each
  // request and not remembered from the start.
  notifier->up = false;
  EXPECT_EQ(run(*plugin, "is_permission_granted", Json::object()).value, false);
  EXPECT_EQ(run(*plugin, "request_permission", Json::object()).value, "denied");

  const Json options = {
      {"title", "Reminder"}, {"body", "Buy milk"}, {"sound", "message-new-instant"}};
  EXPECT_TRUE(run(*plugin, "notify", {{"options", options}}).ok());
  // An assertion that ends the test, because the next lines index `shown[0]`.
  ASSERT_EQ(notifier->shown.size(), 1u);
  EXPECT_EQ(notifier->shown[0].title, "Reminder");
  EXPECT_EQ(notifier->shown[0].body, "Buy milk");
  EXPECT_EQ(notifier->shown[0].sound, "message-new-instant");
  // The refused forms are no options at all, options without a title, an empty title, and options
  // that are a string.
  for (const Json& bad : {Json::object(), Json{{"options", {{"body", "x"}}}},
                          Json{{"options", {{"title", ""}}}}, Json{{"options", "Reminder"}}}) {
    EXPECT_FALSE(run(*plugin, "notify", bad).ok()) << bad.dump();
  }
  // Still the one notification from the valid call: a refused request never reaches the notifier.
  EXPECT_EQ(notifier->shown.size(), 1u);
}

}  // namespace
}  // namespace pemra
