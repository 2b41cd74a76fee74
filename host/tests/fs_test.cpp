/*
 * Exercises the file commands by calling the plugin directly with hand-built requests, and the
 * atomic write and directory entry helpers on their own. The fixture makes a temporary home first,
 * then a scope from the capability table's "fs" entry, then a plugin that holds that scope. Tests
 * prepare and inspect files with the standard library, so the plugin's answers are compared with
 * the disk itself. Refusals are matched by a fragment of their message, and the tests of bad input
 * and interrupted writes also prove that the files stayed as they were.
 */
#include "main/plugins/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "main/atomic_write.h"
#include "main/base_dirs.h"
#include "main/dir_entry.h"
#include "main/kept_buffers.h"
#include "main/plugins/path.h"
#include "temp_home.h"

namespace pemra {
namespace {
namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so a missing file has to be tested with
// fs::exists and not through its contents.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is in the file before the caller's next line. The parent folder must exist, and a failed
// write is not reported.
void spit(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

class FsTest : public ::testing::Test {
 protected:
  // The scope is shared with the plugin so that a test can check a path against the very object
  // the plugin uses. at("fs") throws if the table has no such entry, and base_dir(14) must have a
  // value because it is dereferenced unchecked.
  FsTest()
      : scope_(std::make_shared<PathScope>(
            capability_table().global_scopes.at("fs"),
            [](std::string_view v) { return base_dir_by_variable(v); })),
        plugin_(scope_),
        app_(*base_dir(14)) {}

  // The command goes in twice, with its plugin prefix in the request and bare as the argument the
  // plugin dispatches on. Body and headers keep their defaults, so everything travels in the JSON
  // arguments.
  Reply call(const std::string& command, Json args) {
    Invoke inv;
    inv.cmd = "plugin:fs|" + command;
    inv.args = std::move(args);
    return plugin_.call(command, inv);
  }

  // The page's form of a write: the bytes as the body, the path URI-encoded in a header.
  Reply write_raw(const std::string& command, const std::string& encoded_path, Bytes body) {
    Invoke inv;
    inv.cmd = "plugin:fs|" + command;
    inv.body = std::move(body);
    // Passed on as given: the caller does the encoding. A plain path works too as long as it has
    // no percent sign, since decoding then leaves it unchanged.
    inv.headers["path"] = encoded_path;
    inv.headers["options"] = "{}";
    return plugin_.call(command, inv);
  }

  // Every entry under the application folder, to prove that bad input changed nothing.
  std::vector<std::string> listing() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(app_)) {
      // A regular file is listed as "path:contents" and anything else by its path alone, so a
      // changed file shows up just as an added or removed one does.
      out.push_back(e.path().string() + (e.is_regular_file() ? ":" + slurp(e.path()) : ""));
    }
    // Directory iteration has no specified order, so two listings can only be compared once
    // sorted.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Has to stay the first member: members are constructed in declaration order, and the
  // initialisers after it look up base folders. For the same reason the scope comes before the
  // plugin that takes it.
  testing::TempHome home_;
  std::shared_ptr<PathScope> scope_;
  FsPlugin plugin_;
  fs::path app_;
};

TEST_F(FsTest, AllByteValuesRoundTripThroughRawBodyAndHeaders) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  const fs::path target = app_ / "a file é.bin";
  // %20 is a space and %C3%A9 the two UTF-8 bytes of é, so once decoded this names the same file
  // as target.
  const Reply w = write_raw("write_file", (app_ / "a%20file%20%C3%A9.bin").string(), all);
  ASSERT_TRUE(w.ok()) << w.message;
  const Reply r = call("read_file", {{"path", target.string()}});
  ASSERT_EQ(r.kind, Reply::Kind::Bytes) << r.message;
  EXPECT_EQ(r.data, all);

  // A write replaces the whole contents; a text read answers raw bytes too.
  ASSERT_TRUE(write_raw("write_text_file", target.string(), Bytes{'o', 'k'}).ok());
  EXPECT_EQ(call("read_text_file", {{"path", target.string()}}).data, (Bytes{'o', 'k'}));
  // An empty body is a valid write that leaves an empty file, not a missing argument.
  ASSERT_TRUE(write_raw("write_file", target.string(), {}).ok());
  EXPECT_TRUE(call("read_file", {{"path", target.string()}}).data.empty());
}

TEST_F(FsTest, ReadFileGivesExactlyTheFileAfterLongerReads) {
  // Large reads go through buffers kept from one command to the next: a shorter file read after
  // a longer one must not carry the longer one's tail.
  const fs::path target = app_ / "sized.bin";
  // The sizes go down from 3 MiB to one byte, up to 1 MiB and 3 bytes, then down to 256 KiB and 16
  // KiB, so both a shrinking and a growing read follow an earlier one.
  for (const std::size_t size : {std::size_t{3} << 20, std::size_t{1}, (std::size_t{1} << 20) + 3,
                                 std::size_t{256} << 10, std::size_t{16} << 10}) {
    SCOPED_TRACE(size);
    Bytes data(size);
    // The cast keeps the low byte, so the pattern starts at 0 for 3 MiB, at 1 for the single byte
    // and at 3 for 1 MiB and 3 bytes. Leftover bytes would also make the lengths differ in the
    // comparison below.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + size);
    ASSERT_TRUE(write_raw("write_file", target.string(), data).ok());
    Reply r = call("read_file", {{"path", target.string()}});
    ASSERT_EQ(r.kind, Reply::Kind::Bytes) << r.message;
    EXPECT_EQ(r.data, data);
    kept_buffers::give(std::move(r.data));  // as the reply's stream does once it is read
  }
}

TEST_F(FsTest, FoldersExistsAndRemove) {
  // Two levels deep with neither present, which is what makes the mkdir without recursive fail.
  const fs::path dir = app_ / "attachments" / "_login";
  EXPECT_EQ(call("exists", {{"path", dir.string()}}).value, false);
  EXPECT_FALSE(call("mkdir", {{"path", dir.string()}}).ok());  // parent missing without recursive
  ASSERT_TRUE(call("mkdir", {{"path", dir.string()}, {"options", {{"recursive", true}}}}).ok());
  // Repeated on purpose: a recursive mkdir of a folder that already exists succeeds.
  ASSERT_TRUE(call("mkdir", {{"path", dir.string()}, {"options", {{"recursive", true}}}}).ok());
  EXPECT_EQ(call("exists", {{"path", dir.string()}}).value, true);
  spit(dir / "f", "x");

  EXPECT_FALSE(call("remove", {{"path", (app_ / "attachments").string()}}).ok());  // not empty
  ASSERT_TRUE(call("remove",
                   {{"path", (app_ / "attachments").string()}, {"options", {{"recursive", true}}}})
                  .ok());
  EXPECT_FALSE(fs::exists(app_ / "attachments"));
  // Removing something that is not there is an error, and its message carries the system's own
  // text.
  const Reply missing = call("remove", {{"path", (app_ / "nothing").string()}});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.message.find("No such file"), std::string::npos) << missing.message;
  EXPECT_FALSE(call("read_file", {{"path", (app_ / "nothing").string()}}).ok());
}

TEST_F(FsTest, ReadDirListsEntriesByNameWithTheirKindsAndFollowsNoLink) {
  const fs::path dir = app_ / "attachments" / "u";
  fs::create_directories(dir / "sub");
  spit(dir / "b", "x");
  spit(dir / ".b.tmp-Ab12Cd", "partial");
  fs::create_directories(home_.root() / "outside");
  // The link leads out of the application folder. Listing its parent reports it as a link and
  // neither as a folder nor as a file, while listing the link itself is refused at the end.
  fs::create_symlink(home_.root() / "outside", dir / "a-link");
  const Reply r = call("read_dir", {{"path", dir.string()}});
  ASSERT_TRUE(r.ok()) << r.message;
  const auto kind = [](const char* name, bool d, bool f, bool l) {
    return Json{{"name", name}, {"isDirectory", d}, {"isFile", f}, {"isSymlink", l}};
  };
  // Sorted by byte value, so the dot of the partial file comes before the letters. The entries
  // were created in another order, which shows that the answer does not follow creation.
  EXPECT_EQ(r.value, Json::array({kind(".b.tmp-Ab12Cd", false, true, false),
                                  kind("a-link", false, false, true), kind("b", false, true, false),
                                  kind("sub", true, false, false)}));

  // An empty folder answers an empty array, not null.
  EXPECT_EQ(call("read_dir", {{"path", (dir / "sub").string()}}).value, Json::array());
  const Reply missing = call("read_dir", {{"path", (dir / "none").string()}});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.message.find("No such file"), std::string::npos) << missing.message;
  // A folder reached through a link is checked where it really is.
  EXPECT_FALSE(call("read_dir", {{"path", (dir / "a-link").string()}}).ok());
}

TEST_F(FsTest, BadInputIsRefusedAndChangesNothing) {
  spit(app_ / "registry.json", "{\"v\":1}");
  fs::create_directories(home_.root() / "outside");
  spit(home_.root() / "outside" / "keep.txt", "keep");
  // Taken after the setup. It covers the application folder only, so the file outside is compared
  // by itself at the end.
  const auto before = listing();
  const std::string in = (app_ / "registry.json").string();
  const std::string out = (home_.root() / "outside" / "keep.txt").string();

  // Both files exist, so no row fails merely because its file is missing. The rows that use the
  // permitted path fail on their other argument: 256 is one past the largest byte, and "yes" or 1
  // is not accepted for a boolean. The "../escape" path begins with the application folder but
  // leads out of it.
  const struct {
    const char* command;
    Json args;
    const char* error;
  } cases[] = {
      {"read_file", Json::object(), "missing required argument: path"},
      {"read_file", {{"path", 7}}, "invalid argument path"},
      {"read_file", {{"path", out}}, "not allowed"},
      {"read_file", {{"path", "registry.json"}}, "must be absolute"},
      {"exists", {{"path", out}}, "not allowed"},
      {"read_dir", {{"path", (home_.root() / "outside").string()}}, "not allowed"},
      {"remove", {{"path", out}}, "not allowed"},
      {"remove", {{"path", in}, {"options", "recursive"}}, "invalid argument options"},
      {"remove", {{"path", in}, {"options", {{"recursive", "yes"}}}}, "invalid option recursive"},
      {"mkdir",
       {{"path", (app_ / "../escape").string()}, {"options", {{"recursive", true}}}},
       "not allowed"},
      {"write_file", {{"path", out}, {"data", {1, 2}}}, "not allowed"},
      {"write_file", {{"path", in}, {"data", {1, 256}}}, "invalid argument data"},
      {"write_file",
       {{"path", in}, {"data", {1}}, {"options", {{"append", 1}}}},
       "invalid option append"},
      {"write", {{"rid", -1}}, "invalid argument rid"},
      {"write", {{"rid", 999999}}, "unknown file resource id"},
  };
  for (const auto& c : cases) {
    const Reply r = call(c.command, c.args);
    ASSERT_FALSE(r.ok()) << c.command << " " << c.args.dump();
    EXPECT_NE(r.message.find(c.error), std::string::npos) << c.command << ": " << r.message;
  }
  EXPECT_FALSE(write_raw("write_file", out, {'x'}).ok());
  // "%zz" is not a valid percent escape, and taken literally it is not an absolute path either.
  EXPECT_FALSE(write_raw("write_file", "%zz", {'x'}).ok());
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(slurp(out), "keep");
}

TEST_F(FsTest, WriteInterruptedBeforeReplaceKeepsOldContents) {
  const fs::path target = app_ / "registry.json";
  spit(target, "old contents");
  const std::string next = "new contents, longer than the old ones";
  AtomicWriteOptions crash;
  fs::path temp_seen;
  // Runs when the temporary file is complete but the target is still the old one. Returning a text
  // makes write_file_atomic give up at that point and report an error.
  crash.before_replace = [&](const fs::path& temp) -> std::optional<std::string> {
    temp_seen = temp;
    EXPECT_EQ(slurp(temp), next);  // the new bytes were fully written and flushed
    return "simulated crash";
  };
  const auto err = write_file_atomic(target, reinterpret_cast<const std::uint8_t*>(next.data()),
                                     next.size(), crash);
  // The result holds an error when the write failed, so a true value here means failure, and the
  // ASSERT_FALSE further down means success.
  ASSERT_TRUE(err);
  // The temporary file lies beside the target because a rename replaces a file in one step only
  // within a single file system.
  EXPECT_EQ(temp_seen.parent_path(), app_);
  EXPECT_EQ(slurp(target), "old contents");
  // Counts the entries of the folder: only the target is left, so the abandoned temporary file was
  // removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(app_), fs::directory_iterator()), 1);

  ASSERT_FALSE(
      write_file_atomic(target, reinterpret_cast<const std::uint8_t*>(next.data()), next.size()));
  EXPECT_EQ(slurp(target), next);
}

// A folder swapped for a link after the check: what is created lands in the folder that was
// checked (now moved), never where the link points.
TEST_F(FsTest, AFolderSwappedAfterTheCheckIsNotFollowed) {
  const fs::path outside = home_.root() / "outside";
  fs::create_directories(outside);
  fs::create_directories(app_ / "notes");
  // Receives the real path, with links resolved, and asks the same scope the plugin uses.
  const RealPathCheck check = [this](const fs::path& real) { return scope_->check(real.string()); };
  DirEntry entry;
  ASSERT_FALSE(open_dir_entry(app_ / "notes" / "new.txt", check, true, "failed to open", &entry));
  // The entry was opened before this rename and stays tied to the folder itself, not to its name.
  // From here on the name "notes" belongs to a link leading outside.
  fs::rename(app_ / "notes", app_ / "moved");
  fs::create_directory_symlink(outside, app_ / "notes");
  const int fd = open_entry(entry, O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(fs::exists(app_ / "moved" / "new.txt"));
  EXPECT_TRUE(fs::is_empty(outside));
  // Checked afresh, the link now leads out and is refused.
  EXPECT_TRUE(open_dir_entry(app_ / "notes" / "other.txt", check, true, "failed to open", &entry));
}

TEST_F(FsTest, DeletingAnAccountDatabaseRemovesItsWalAndShm) {
  // The database lives in the configuration folder (13); the file scope covers it through the
  // data folder (14), because the two are one folder.
  PathPlugin paths;
  Invoke inv;
  inv.args = {{"directory", 13}};
  const Reply config = paths.call("resolve_directory", inv);
  inv.args = {{"directory", 14}};
  const Reply data = paths.call("resolve_directory", inv);
  ASSERT_TRUE(config.ok() && data.ok()) << config.message << data.message;
  // The test resolves the database through one folder and removes it through the other, which only
  // makes sense while both are the same path.
  ASSERT_EQ(config.value, data.value);
  const std::string db = config.value.get<std::string>() + "/qira_u1.db";

  sqlite3* conn = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &conn), SQLITE_OK);
  // In WAL mode SQLite keeps the -wal and -shm files beside the database while a connection is
  // open, so the insert leaves all three files on disk.
  ASSERT_EQ(
      sqlite3_exec(conn, "PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES (1);",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  for (const char* suffix : {"", "-wal", "-shm"}) ASSERT_TRUE(fs::exists(db + suffix)) << suffix;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const Reply r =
        call("remove", {{"path", data.value.get<std::string>() + "/qira_u1.db" + suffix}});
    EXPECT_TRUE(r.ok()) << r.message;
  }
  // Closed only after the removals: closing the last connection makes SQLite delete the -wal and
  // -shm files itself, and the remove commands would then have nothing to prove. The check after
  // it shows that closing brings none of them back.
  sqlite3_close(conn);
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(db + suffix)) << suffix;
}

TEST_F(FsTest, OpenAndWriteThroughAResource) {
  const fs::path target = app_ / "stream.bin";
  const Reply opened =
      call("open", {{"path", target.string()}, {"options", {{"write", true}, {"create", true}}}});
  ASSERT_TRUE(opened.ok()) << opened.message;
  Invoke inv;
  // The reply to "open" is the resource id itself. The write names it in the arguments and carries
  // its bytes in the body.
  inv.args = {{"rid", opened.value}};
  inv.body = {'a', 'b', 'c'};
  const Reply written = plugin_.call("write", inv);
  ASSERT_TRUE(written.ok()) << written.message;
  // The answer is the number of bytes written.
  EXPECT_EQ(written.value, 3);
  // Read while the resource is still open, so the bytes must reach the file without waiting for a
  // close.
  EXPECT_EQ(slurp(target), "abc");
}

}  // namespace
}  // namespace pemra
