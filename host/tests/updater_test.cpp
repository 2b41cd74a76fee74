// The updater against a local update endpoint, with packages signed by the real minisign tool
// under a key pair made for this test run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "main/plugins/updater.h"
#include "test_http_server.h"
#include "updater/minisign.h"

namespace pemra {
namespace {

namespace fs = std::filesystem;
using testing::SeenRequest;
using testing::TestHttpServer;

// A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void spit(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
}

// Three bytes become four characters, and a rest of one or two bytes is padded: "a" gives "YQ=="
// and "ab" gives "YWI=". The casts to unsigned char keep bytes above 127 from being sign-extended
// into the other bits.
std::string base64(const std::string& s) {
  std::string out;
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 2 < s.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(s[i]) << 16) |
                       (static_cast<unsigned char>(s[i + 1]) << 8) |
                       static_cast<unsigned char>(s[i + 2]);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
  }
  if (i + 1 == s.size()) {
    const unsigned v = static_cast<unsigned char>(s[i]) << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == s.size()) {
    const unsigned v =
        (static_cast<unsigned char>(s[i]) << 16) | (static_cast<unsigned char>(s[i + 1]) << 8);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

// Each test gets its own directory with a new key pair, an installed program and a signed package.
// The plugin asks the local server for the update record, which offer() fills in, and then fetches
// the package from the URL in that record.
class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest()
      : dir_(fs::temp_directory_path() / ("pemra-updater-" + std::to_string(::getpid()))),
        server_([this](const SeenRequest& r) { return answer(r); }) {
    fs::create_directories(dir_);
    const std::string d = dir_.string();
    // -W makes a key without a password, so neither this call nor the signing below stops to ask
    // for one.
    EXPECT_EQ(
        std::system(("minisign -G -W -p " + d + "/k.pub -s " + d + "/k.key >/dev/null").c_str()),
        0);
    spit(dir_ / "installed", "old program\n");
    // The explicit length carries the text past its embedded NUL: 11 characters, three control
    // bytes and the literal's own terminator make 15. A download cut at the first NUL would
    // therefore differ from package_.
    spit(dir_ / "package", std::string("new program\0\x01\x02", 15));
    EXPECT_EQ(std::system(("minisign -S -s " + d + "/k.key -m " + d +
                           "/package -t 'pemra 1.0.6' >/dev/null")
                              .c_str()),
              0);
    package_ = slurp(dir_ / "package");
  }
  ~UpdaterTest() override { fs::remove_all(dir_); }

  // Runs on the server's thread while the test changes the record, hence the lock. The update path
  // is matched in full, so a placeholder filled in wrongly gets a 404; with no offer made the
  // reply is 204.
  std::string answer(const SeenRequest& r) {
    std::lock_guard lock(mutex_);
    if (r.target == "/desktop/update/linux/x86_64/1.0.5") {
      if (record_.empty()) return TestHttpServer::response(204, "No Content", "");
      return TestHttpServer::response(200, "OK", record_, "Content-Type: application/json\r\n");
    }
    if (r.target == "/package") return TestHttpServer::response(200, "OK", served_package_);
    return TestHttpServer::response(404, "Not Found", "");
  }

  // The signature is that of the package on disk, whatever bytes are passed as served. This is how
  // a test offers a package that does not match its signature.
  void offer(const std::string& version, const std::string& served) {
    std::lock_guard lock(mutex_);
    record_ = Json{{"version", version},
                   {"pub_date", "2026-12-01T00:00:00Z"},
                   {"notes", "Fixes"},
                   {"url", server_.origin() + "/package"},
                   {"signature", base64(slurp(dir_ / "package.minisig"))}}
                  .dump();
    served_package_ = served;
  }

  // The endpoint's placeholders are left for the plugin to fill in, with 1.0.5 as the running
  // version. Without a key the configured pubkey keeps its default.
  std::unique_ptr<Plugin> plugin(bool with_key = true) {
    UpdaterSetup s;
    s.config.endpoints = {server_.origin() +
                          "/desktop/update/{{target}}/{{arch}}/{{current_version}}"};
    if (with_key) s.config.pubkey = base64(slurp(dir_ / "k.pub"));
    s.current_version = "1.0.5";
    s.target_file = (dir_ / "installed").string();
    return make_updater_plugin(s);
  }

  // Calls the plugin directly, with the command both as its bare name and in the full form in cmd.
  Reply run(Plugin& p, const std::string& command, Json args = Json::object()) {
    Invoke inv;
    inv.cmd = "plugin:updater|" + command;
    inv.args = std::move(args);
    return p.call(command, inv);
  }

  // Compared before and after an install to notice temporary files left beside the program.
  std::size_t files_in_dir() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
  std::mutex mutex_;
  std::string record_, served_package_, package_;
  // Declared last, so it is destroyed first: its thread has ended before the mutex and strings
  // used by answer() go away.
  TestHttpServer server_;
};

// Covers no offer at all, the running version itself and an older one.
TEST_F(UpdaterTest, NoUpdateOrNoNewerVersionIsNull) {
  auto p = plugin();
  EXPECT_TRUE(run(*p, "check").value.is_null());
  offer("1.0.5", package_);
  EXPECT_TRUE(run(*p, "check").value.is_null());
  offer("0.9.0", package_);
  EXPECT_TRUE(run(*p, "check").value.is_null());
}

// The rid from check names the update that download_and_install is to fetch.
TEST_F(UpdaterTest, ASignedPackageReplacesTheProgram) {
  auto p = plugin();
  offer("1.0.6", package_);
  const Reply checked = run(*p, "check");
  ASSERT_TRUE(checked.ok()) << checked.message;
  EXPECT_EQ(checked.value["version"], "1.0.6");
  EXPECT_EQ(checked.value["currentVersion"], "1.0.5");
  EXPECT_EQ(checked.value["date"], "2026-12-01T00:00:00Z");
  EXPECT_EQ(checked.value["body"], "Fixes");
  EXPECT_EQ(checked.value["rawJson"]["version"], "1.0.6");
  const std::size_t before = files_in_dir();
  const Reply installed =
      run(*p, "download_and_install", {{"rid", checked.value["rid"]}, {"onEvent", "__channel"}});
  ASSERT_TRUE(installed.ok()) << installed.message;
  EXPECT_EQ(slurp(dir_ / "installed"), package_);
  // The installed file was written without execute permission, so the bit must come from the
  // installation.
  EXPECT_NE(fs::status(dir_ / "installed").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(files_in_dir(), before);  // no temporary file left behind
}

// In both cases check still succeeds and offers the update; the refusal comes from
// download_and_install, before the installed file is changed.
TEST_F(UpdaterTest, ARefusedPackageLeavesTheProgramUntouched) {
  std::string tampered = package_;
  // Flips one bit, turning the leading "n" into "o", while the signature stays that of the
  // original.
  tampered[0] ^= 1;
  struct Case {
    const char* name;
    bool with_key;
    std::string served;
    const char* error;
  };
  const Case cases[] = {
      {"tampered package", true, tampered, "update refused: signature verification failed"},
      {"no key in the build", false, package_,
       "this build has no update key: updates cannot be verified"},
  };
  for (const auto& c : cases) {
    auto p = plugin(c.with_key);
    offer("1.0.6", c.served);
    const Reply checked = run(*p, "check");
    ASSERT_TRUE(checked.ok()) << checked.message;
    const std::size_t before = files_in_dir();
    const Reply r = run(*p, "download_and_install", {{"rid", checked.value["rid"]}});
    EXPECT_EQ(r.message, c.error) << c.name;
    EXPECT_EQ(slurp(dir_ / "installed"), "old program\n") << c.name;
    EXPECT_EQ(files_in_dir(), before) << c.name;
  }
  auto p = plugin();
  // No check has run on this new plugin, so 99 is a rid it never handed out.
  EXPECT_FALSE(run(*p, "download_and_install", {{"rid", 99}}).ok());
}

}  // namespace
}  // namespace pemra
