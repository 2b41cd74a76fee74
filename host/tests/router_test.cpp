/*
 * Calls a Router directly through dispatch and dispatch_async with hand-built Invokes and compares
 * the replies. Most tests register a small plugin under the name "probe" and address its commands
 * as plugin:probe|name, while the names in kTransactionCommands go to the function given to
 * set_invoke_handler. Every test builds a Router of its own, so nothing carries over from one to
 * the next. The last two tests fill the router with register_plugins instead, and the final one
 * holds the result against the capability table.
 */
#include "main/router.h"

#include <gtest/gtest.h>

#include <set>

#include "capability_table.h"
#include "main/plugin_base.h"
#include "main/plugins.h"

namespace pemra {
namespace {

class Probe final : public TablePlugin {
 public:
  Probe() : TablePlugin("probe") {
    add("ping", [](const Invoke&) { return Reply::json("pong"); });
    // make leaves args at its default, so at() throws before get<int>() is reached.
    add("throws", [](const Invoke& inv) { return Reply::json(inv.args.at("missing").get<int>()); });
    // Texts from outside (a file name, a stored secret) that are not UTF-8.
    add("stray_value", [](const Invoke&) { return Reply::json(std::string("caf\xe9")); });
    // The byte e9 opens a three-byte UTF-8 sequence, but the text ends there. In an error the
    // stray byte is replaced and the rest of the text survives; the same bytes in a value turn the
    // whole reply into an error.
    add("stray_error", [](const Invoke&) { return Reply::error("no such file: caf\xe9"); });
  }
};

// The defaults pass the window and origin checks, so a test overrides only the one it is about.
// args and page_load keep the defaults of Invoke.
Invoke make(std::string cmd, std::string label = "main",
            std::string origin = std::string(kAppOrigin)) {
  Invoke inv;
  inv.cmd = std::move(cmd);
  inv.webview_label = std::move(label);
  inv.origin = std::move(origin);
  return inv;
}

TEST(Router, DispatchesPluginAndTransactionCommands) {
  Router router;
  router.add_plugin(std::make_unique<Probe>());
  std::vector<std::string> seen;
  router.set_invoke_handler([&](const Invoke& inv) {
    seen.push_back(inv.cmd);
    return Reply::json(nullptr);
  });
  EXPECT_EQ(router.dispatch(make("plugin:probe|ping")).value, "pong");
  for (auto name : kTransactionCommands) EXPECT_TRUE(router.dispatch(make(std::string(name))).ok());
  // The five transaction commands reached the handler once each, and ping did not, because it went
  // to the plugin. The number has to follow the length of kTransactionCommands.
  EXPECT_EQ(seen.size(), 5u);
}

TEST(Router, RefusesEverythingElseWithAClearText) {
  Router router;
  router.add_plugin(std::make_unique<Probe>());
  // No invoke handler is set in this test, so a real transaction command is answered with "not
  // available" while a misspelt one is unknown. The last two cases name a command that exists,
  // which leaves the window label or the origin as the reason for the refusal.
  const struct {
    Invoke inv;
    std::string message;
  } cases[] = {
      {make("plugin:probe|nope"), "unknown command: plugin:probe|nope"},
      {make("plugin:missing|ping"), "unknown command: plugin:missing|ping"},
      {make("plugin:probe|"), "unknown command: plugin:probe|"},
      {make("plugin:|ping"), "unknown command: plugin:|ping"},
      {make("probe|ping"), "unknown command: probe|ping"},
      {make("sql_transaction_begins"), "unknown command: sql_transaction_begins"},
      {make(""), "unknown command: "},
      {make("sql_transaction_begin"), "transaction service is not available"},
      {make("plugin:probe|ping", "other"),
       "command plugin:probe|ping not allowed on window \"other\""},
      {make("plugin:probe|ping", "main", "https://evil.example"),
       "command plugin:probe|ping not allowed from origin \"https://evil.example\""},
  };
  for (const auto& c : cases) {
    const Reply r = router.dispatch(c.inv);
    EXPECT_EQ(r.kind, Reply::Kind::Error) << c.inv.cmd;
    EXPECT_EQ(r.message, c.message) << c.inv.cmd;
  }
}

TEST(Router, EveryPluginCommandPassesTheAccessCheckFirst) {
  Router router;
  router.add_plugin(std::make_unique<Probe>());
  std::vector<std::string> checked;
  router.set_access_check([&](const Invoke&, std::string_view plugin, std::string_view command) {
    checked.push_back(std::string(plugin) + "/" + std::string(command));
    // An empty optional lets the command through; a text refuses it and becomes the message of the
    // error reply.
    return command == "ping" ? std::nullopt : std::optional<std::string>("denied");
  });
  EXPECT_TRUE(router.dispatch(make("plugin:probe|ping")).ok());
  EXPECT_EQ(router.dispatch(make("plugin:probe|throws")).message, "denied");
  // No plugin "ghost" is registered, yet the answer is "denied" and not "unknown command": the
  // check runs before the plugin is looked up.
  EXPECT_EQ(router.dispatch(make("plugin:ghost|x")).message, "denied");
  EXPECT_EQ(checked, (std::vector<std::string>{"probe/ping", "probe/throws", "ghost/x"}));
}

TEST(Router, AHandlerThatThrowsBecomesAnErrorReply) {
  Router router;
  router.add_plugin(std::make_unique<Probe>());
  const Reply r = router.dispatch(make("plugin:probe|throws"));
  EXPECT_EQ(r.kind, Reply::Kind::Error);
  // Only the presence of a text is checked, so the wording of the exception may change.
  EXPECT_FALSE(r.message.empty());
}

// What the harness and the bridge do with a reply: write it as JSON text.
std::string written(const Reply& r) {
  // dump() throws on a string that is not UTF-8, so a reply that still held stray bytes would fail
  // the test here.
  return r.ok() ? r.value.dump() : Json{{"error", r.message}}.dump();
}

TEST(Router, EveryCommandAnswersOnceWithAReplyThatCanBeWritten) {
  Router router;
  router.add_plugin(std::make_unique<Probe>());
  const struct {
    std::string cmd;
    std::string text;  // how the written reply begins
  } cases[] = {
      {"plugin:probe|stray_value",
       R"({"error":"command plugin:probe|stray_value: the reply could not be written: )"},
      {"plugin:probe|stray_error", "{\"error\":\"no such file: caf\xef\xbf\xbd\"}"},
      {"plugin:probe\xff|ping", "{\"error\":\"unknown command: plugin:probe\xef\xbf\xbd|ping\"}"},
  };
  // Only the start of the answer is compared, as the first case ends in an error text that the
  // test does not fix. The bytes ef bf bd are U+FFFD in UTF-8, which stands in for each stray
  // byte.
  for (const auto& c : cases) {
    std::vector<std::string> answers;
    router.dispatch_async(make(c.cmd), [&](Reply r) { answers.push_back(written(r)); });
    // The size is read right after the call, so the answer must have come before dispatch_async
    // returned, and only once.
    ASSERT_EQ(answers.size(), 1u) << c.cmd;
    EXPECT_EQ(answers[0].substr(0, c.text.size()), c.text) << c.cmd;
  }
}

TEST(Router, ArgumentsNestedPastTheLimitAreRefusedBeforeAnyHandler) {
  Router router;
  router.add_plugin(std::make_unique<Probe>());
  int handled = 0;
  router.set_invoke_handler([&](const Invoke&) {
    ++handled;
    return Reply::json(nullptr);
  });
  for (const std::string cmd : {"plugin:probe|ping", "sql_transaction_execute"}) {
    Invoke inv = make(cmd);
    // The limit is 128 levels within one argument: 129 nested arrays are refused and 128 pass. The
    // object around the arguments is not counted, or the second call would fail as well.
    inv.args = Json::parse(std::string(129, '[') + std::string(129, ']'));
    inv.args = Json{{"txId", 1}, {"values", std::move(inv.args)}};
    EXPECT_EQ(router.dispatch(inv).message,
              "command " + cmd + ": argument values is nested too deeply");
    inv.args["values"] = Json::parse(std::string(128, '[') + std::string(128, ']'));
    EXPECT_TRUE(router.dispatch(inv).ok()) << cmd;
  }
  // Ping runs in the plugin and the refused calls run nowhere, so only the accepted
  // sql_transaction_execute is counted.
  EXPECT_EQ(handled, 1);
}

TEST(Router, CommandsOfAReplacedPageLoadAreRefusedWithoutRunning) {
  Router router;
  int runs = 0;
  router.set_invoke_handler([&](const Invoke&) {
    ++runs;
    return Reply::json(nullptr);
  });
  std::vector<std::uint64_t> told;
  router.add_page_load_listener([&](std::uint64_t load) { told.push_back(load); });
  EXPECT_EQ(router.page_loaded(), 1u);
  EXPECT_EQ(router.begin_page_load(), 2u);  // the listeners are told later
  EXPECT_EQ(told, std::vector<std::uint64_t>{1});
  Invoke inv = make("sql_transaction_execute");
  // The current load is 2, so a command of load 1 is refused. Load 0 still runs although it is
  // lower, so the check must not become a plain "less than current".
  for (const std::uint64_t load : {1u, 0u, 2u}) {
    inv.page_load = load;
    const Reply r = router.dispatch(inv);
    EXPECT_EQ(r.ok() ? "ran" : r.message, load == 1 ? "page was reloaded" : "ran") << load;
  }
  EXPECT_EQ(runs, 2);
  inv.page_load = 1;
  std::string async_answer;
  router.dispatch_async(inv, [&](Reply r) { async_answer = r.message; });
  EXPECT_EQ(async_answer, "page was reloaded");
}

TEST(Router, ManagedStateIsFoundByType) {
  struct Counter {
    int n = 0;
  };
  Router router;
  // A type that was never handed to manage gives a null pointer, so callers have to test for it.
  EXPECT_EQ(router.state<Counter>(), nullptr);
  router.manage(std::make_shared<Counter>(Counter{4}));
  EXPECT_EQ(router.state<Counter>()->n, 4);
}

TEST(Plugins, HarnessRegistrationKeepsWindowPluginsOut) {
  HostSetup setup;
  setup.test_seams = true;
  Router router;
  register_plugins(router, setup);
  EXPECT_NE(router.find_plugin("app"), nullptr);
  EXPECT_NE(router.find_plugin("echo"), nullptr);
  EXPECT_EQ(router.find_plugin("window"), nullptr);
  // Without the window the dialogs answer only from the test queue.
  EXPECT_EQ(router.dispatch(make("plugin:dialog|open")).message,
            "file dialogs need the application window");
  // This literal has to change together with the version that the app plugin reports.
  EXPECT_EQ(router.dispatch(make("plugin:app|version")).value, "1.0.5");
}

// A granted command the platform lacks answers so, rather than being unknown; only the plugins
// that need the window are missing from the harness.
TEST(Plugins, EveryGrantedCommandHasAnAnswer) {
  HostSetup setup;
  Router router;
  register_plugins(router, setup);
  std::set<std::string> missing_plugins;
  for (const auto& [cmd, grants] : capability_table().allowed) {
    const auto bar = cmd.find('|');
    // The 7 is the length of "plugin:". For "plugin:tray|new" the bar is at 11, so the plugin is
    // the 4 characters from 7, "tray", and the command is what follows the bar.
    const std::string plugin = cmd.substr(7, bar - 7);
    const Plugin* p = router.find_plugin(plugin);
    if (p == nullptr) {
      missing_plugins.insert(plugin);
      continue;
    }
    EXPECT_TRUE(p->has_command(cmd.substr(bar + 1))) << cmd;
  }
  // The sets must be equal, so this fails when a further granted plugin is missing and also when
  // one of these two gets registered.
  EXPECT_EQ(missing_plugins, (std::set<std::string>{"webview", "window"}));
  for (const char* cmd : {"plugin:notification|batch", "plugin:notification|create_channel",
                          "plugin:updater|install", "plugin:tray|new"}) {
    EXPECT_EQ(router.dispatch(make(cmd)).message,
              std::string(cmd) + " is not supported on this platform");
  }
}

}  // namespace
}  // namespace pemra
