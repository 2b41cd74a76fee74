// The host's own commands as the page reaches them: through the router, its access check and the
// registered plugins.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "main/acl.h"
#include "main/plugins.h"
#include "main/plugins/os.h"
#include "main/router.h"
#include "rows_json.h"
#include "temp_home.h"

namespace pemra {
namespace {
namespace fs = std::filesystem;

// A missing file reads as empty text, so absence is tested with fs::exists.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Builds the complete router with its registered plugins over a temporary home, so that a request
// meets the access check before it reaches a plugin.
class HostCommands : public ::testing::Test {
 protected:
  // The two variables must be set before the plugins are registered, because that is when their
  // paths are taken up. They are unset straight afterwards so that they do not leak into other
  // tests of the process, yet the tests go on using the files they named.
  void SetUp() override {
    queue_ = home_.root() / "dialog-queue";
    opened_ = home_.root() / "opened";
    ::setenv("PEMRA_TEST_DIALOG_QUEUE", queue_.c_str(), 1);
    ::setenv("PEMRA_TEST_OPENER_LOG", opened_.c_str(), 1);
    setup_.log.to_file = false;
    setup_.log.to_stdout = false;
    register_plugins(router_, setup_);
    install_transaction_service(router_);
    ::unsetenv("PEMRA_TEST_DIALOG_QUEUE");
    ::unsetenv("PEMRA_TEST_OPENER_LOG");
  }

  // By default a request comes from the main window and the application's own origin. A test of
  // refusals passes another label; one with a foreign origin has to build its own Invoke.
  Reply run(std::string cmd, Json args = Json::object(), std::string label = "main") const {
    Invoke inv;
    inv.cmd = std::move(cmd);
    inv.args = std::move(args);
    inv.webview_label = std::move(label);
    inv.origin = std::string(kAppOrigin);
    return router_.dispatch(inv);
  }

  testing::TempHome home_;
  fs::path queue_, opened_;
  HostSetup setup_;
  // Declared last, so it is destroyed first, while the setup it was built from and the temporary
  // home still exist.
  Router router_;
};

TEST_F(HostCommands, EveryGrantedCommandPassesTheCheckAndAnswers) {
  // Called without arguments, each command answers: a value, or an error that is not a refusal.
  for (const auto& [name, grants] : capability_table().allowed) {
    // Many commands fail here for want of arguments, which is fine: only a message saying "not
    // allowed" would mean that the table and the check disagree.
    const Reply r = run(name);
    if (!r.ok())
      EXPECT_EQ(r.message.find("not allowed"), std::string::npos) << name << ": " << r.message;
  }
  EXPECT_EQ(run("plugin:app|name").value, "Pemra");
  EXPECT_EQ(run("plugin:app|identifier").value, "app.pemra.desktop");
  EXPECT_EQ(run("plugin:os|platform").value, "linux");
  // A machine may have no usable name, so null is accepted, but an empty string is not.
  const Json host_name = run("plugin:os|hostname").value;
  EXPECT_TRUE(host_name.is_null() ||
              (host_name.is_string() && !host_name.get<std::string>().empty()));
  EXPECT_NE(os_info_script().find("platform: \"linux\""), std::string::npos) << os_info_script();
  EXPECT_EQ(run("plugin:path|resolve_directory", {{"directory", 14}}).value,
            home_.app_dir().string());
  // Menu and tray commands are granted, so they pass the check and fail later with a message of
  // their own, distinct from a refusal.
  EXPECT_EQ(run("plugin:menu|new").message, "plugin:menu|new is not supported on this platform");
  EXPECT_EQ(run("plugin:tray|set_title").message,
            "plugin:tray|set_title is not supported on this platform");
}

TEST_F(HostCommands, RefusesWhatTheTableDoesNotGrant) {
  // The first two rows are commands the main window is not granted. The last two are granted to
  // the main window but come from another one.
  const struct {
    const char* cmd;
    const char* label;
  } cases[] = {
      {"plugin:window|set_title", "main"},
      {"plugin:fs|fstat", "main"},
      {"plugin:fs|read_file", "other"},
      {"plugin:os|hostname", "other"},
  };
  for (const auto& c : cases) {
    // Sends a usable path and title with every command, so that a refusal cannot be mistaken for a
    // missing argument.
    const Reply r =
        run(c.cmd, {{"path", (home_.app_dir() / "x").string()}, {"title", "t"}}, c.label);
    ASSERT_FALSE(r.ok()) << c.cmd;
    EXPECT_NE(r.message.find("not allowed"), std::string::npos) << c.cmd << ": " << r.message;
  }
  Invoke foreign;
  foreign.cmd = "plugin:os|hostname";
  foreign.origin = "https://evil.example";
  EXPECT_NE(router_.dispatch(foreign).message.find("not allowed"), std::string::npos);
}

TEST_F(HostCommands, DialogPickedPathsAndNoOthers) {
  const fs::path outside = home_.root() / "Documents";
  fs::create_directories(outside);
  const fs::path picked = outside / "pemra-export-2026-12-14.zip";
  // One JSON answer a line, taken in order: null stands for a cancelled dialog, the quoted path
  // for a chosen file.
  std::ofstream(queue_) << "null\n\"" << picked.string() << "\"\n";

  EXPECT_TRUE(
      run("plugin:dialog|save", {{"options", {{"defaultPath", "pemra-export-2026-12-14.zip"}}}})
          .value.is_null());
  const Reply saved = run("plugin:dialog|save",
                          {{"options",
                            {{"defaultPath", "pemra-export-2026-12-14.zip"},
                             {"filters", {{{"name", "Pemra Export"}, {"extensions", {"zip"}}}}}}}});
  ASSERT_EQ(saved.value, picked.string()) << saved.message;
  // Both prepared lines are used up by now, so a third dialog is an error.
  const Reply none_left = run("plugin:dialog|open");
  EXPECT_NE(none_left.message.find("no prepared dialog answer"), std::string::npos)
      << none_left.message;
  // The options of the dialogs are recorded in a file beside the queue, which shows that the
  // filter's extension list reached the dialog.
  const auto requests = slurp(queue_.string() + ".requests");
  EXPECT_NE(requests.find("\"extensions\":[\"zip\"]"), std::string::npos) << requests;

  Invoke write;
  write.cmd = "plugin:fs|write_file";
  write.origin = std::string(kAppOrigin);
  write.body = {'P', 'K'};
  write.headers["path"] = picked.string();
  // The file lies outside the application folder and may be written because the save dialog has
  // just answered with it.
  ASSERT_TRUE(router_.dispatch(write).ok());
  EXPECT_EQ(slurp(picked), "PK");
  // In the same folder but never picked: choosing a file grants that file and not the folder
  // around it.
  write.headers["path"] = (outside / "sibling.zip").string();
  EXPECT_NE(router_.dispatch(write).message.find("not allowed"), std::string::npos);
  EXPECT_FALSE(fs::exists(outside / "sibling.zip"));
  EXPECT_TRUE(run("plugin:fs|read_file", {{"path", picked.string()}}).ok());
}

TEST_F(HostCommands, ASelectAnsweredAtOnceIsTheOrdinaryAnswerAndOnlyWhereThatWouldRun) {
  const std::string db = "sqlite:now.db";
  router_.begin_page_load();
  ASSERT_TRUE(run("plugin:sql|load", {{"db", db}}).ok());
  ASSERT_TRUE(run("plugin:sql|execute", {{"db", db},
                                         {"query",
                                          "CREATE TABLE t(x, y); INSERT INTO t VALUES "
                                          "(1, 'one'), (2, 'two'), (3, NULL)"},
                                         {"values", Json::array()}})
                  .ok());
  // Reads the current page load at the moment it is called, so a request built after another
  // begin_page_load() carries the newer one.
  const auto statement = [&](std::string cmd, std::string query, Json values = Json::array()) {
    Invoke inv;
    inv.cmd = std::move(cmd);
    inv.args = {{"db", db}, {"query", std::move(query)}, {"values", std::move(values)}};
    inv.webview_label = std::string(kMainLabel);
    inv.origin = std::string(kAppOrigin);
    inv.page_load = router_.current_page_load();
    return inv;
  };
  // The single value 2 fills the placeholder, so the query gives the rows 2 and 3, the latter with
  // a NULL in y.
  Invoke read = statement("plugin:sql|select", "SELECT x, y FROM t WHERE x >= ? ORDER BY x", {2});
  ASSERT_TRUE(router_.answers_now(read.cmd));
  const std::optional<Reply> now = router_.dispatch_now(read);
  ASSERT_TRUE(now && now->kind == Reply::Kind::Rows) << (now ? now->message : "nothing");
  // Compares the encoded rows byte for byte with those of the ordinary dispatch, so the page
  // cannot tell which way was taken.
  EXPECT_EQ(now->data, router_.dispatch(read).data);

  // Each of these goes the ordinary way, which answers (or refuses) it as before.
  Invoke other_window = read;
  other_window.webview_label = "other";
  Invoke foreign = read;
  foreign.origin = "https://evil.example";
  Invoke unloaded = read;
  unloaded.args["db"] = "sqlite:never.db";
  // Keeps the page load it was built with, which the next line makes an old one.
  Invoke replaced = read;
  router_.begin_page_load();
  // The last two rows are sent as selects but would write: a DELETE with RETURNING gives rows like
  // a query, and the other hides its DELETE behind a harmless first statement.
  const Invoke cases[] = {
      other_window,
      foreign,
      unloaded,
      replaced,
      statement("plugin:sql|execute", "SELECT 1"),
      statement("sql_transaction_select", "SELECT 1"),
      statement("plugin:sql|select", "DELETE FROM t WHERE x = 1 RETURNING x"),
      statement("plugin:sql|select", "SELECT 1; DELETE FROM t WHERE x = 2"),
  };
  for (const Invoke& inv : cases) {
    // An empty result means that the request was not handled here at all, which is different from
    // an error reply.
    const std::optional<Reply> answered = router_.dispatch_now(inv);
    EXPECT_FALSE(answered) << inv.cmd << " " << inv.args.dump() << ": " << answered->message;
  }
  // answers_now decides on the command's name alone, before any look at the statement or its
  // sender.
  EXPECT_FALSE(router_.answers_now("plugin:sql|execute"));
  EXPECT_FALSE(router_.answers_now("sql_transaction_select"));
  // The statements that write were not run at all.
  const Invoke all = statement("plugin:sql|select", "SELECT count(*) AS n FROM t");
  EXPECT_EQ(testing::rows_to_json(router_.dispatch(all).data).dump(), R"([{"n":3}])");
}

TEST_F(HostCommands, OpenerTakesWebUrlsOnly) {
  EXPECT_TRUE(
      run("plugin:opener|open_url", {{"url", "HTTPS://Example.COM:443/a/../docs?x=1"}}).ok());
  for (const char* url : {"file:///etc/passwd", "mailto:someone@example.com", "tel:+358401234567",
                          "javascript:void 0"}) {
    const Reply r = run("plugin:opener|open_url", {{"url", url}});
    EXPECT_FALSE(r.ok()) << url;
  }
  // The URL by itself would be accepted; it is the request for a particular program that is
  // refused.
  EXPECT_FALSE(
      run("plugin:opener|open_url", {{"url", "https://example.com"}, {"with", "firefox"}}).ok());
  // The one accepted URL is logged in normal form: scheme and host in lower case, the default port
  // 443 dropped and "/a/../docs" reduced to "/docs". A single line also proves that none of the
  // refused URLs reached the opener.
  EXPECT_EQ(slurp(opened_), "https://example.com/docs?x=1\n");
}

}  // namespace
}  // namespace pemra
