/*
 * Checks logging from the inside out: which records the filter passes, how a line is laid out, how
 * the file rotates at its size limit, and how records from host threads and from the page arrive
 * in it. A fixed moment replaces the clock, so lines and rotated names can be compared exactly.
 * Sinks, filter and clock are process-wide, so the fixture resets them after each of its tests.
 * The file tests read the folder back and compare its names and contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "main/host_log.h"
#include "main/log.h"
#include "main/log_file.h"
#include "main/log_filter.h"
#include "main/plugins/log.h"
#include "temp_home.h"

namespace pemra::log {
namespace {
namespace fs = std::filesystem;
using std::chrono::system_clock;

// 14 December 2026, 18:03:27 UTC.
const system_clock::time_point kMoment = system_clock::from_time_t(1797271407);

// Returns the exact bytes of the file, with no newline translation. A file that cannot be opened
// gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Bare names in sorted order, without looking into subfolders. The folder must exist, or the
// iterator throws.
std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// Gives each test its own log folder under a temporary home. Member order matters: `dir_` is
// computed from `home_`, and on destruction `plugin_` goes first and `home_` last.
class LogTest : public ::testing::Test {
 protected:
  // Runs before any member is destroyed, so the global sinks, filter and clock are dropped while
  // the folder still exists, and the next test starts without them.
  ~LogTest() override {
    clear_sinks();
    set_filter(nullptr);
    set_clock(nullptr);
  }
  // The log plugin over dir_, at the fixed moment; false when it cannot start.
  bool start_plugin() {
    plugin_ = make_log_plugin({false, true, dir_, "Pemra", 5'000'000, [] { return kMoment; }});
    // initialise returns an error or nothing, so the negation gives true on success.
    return !plugin_->initialise();
  }
  Reply call(Json args) {
    Invoke inv;
    inv.cmd = "plugin:log|log";
    inv.args = std::move(args);
    return plugin_->call("log", inv);
  }
  pemra::testing::TempHome home_;
  fs::path dir_ = home_.root() / "logs";
  std::unique_ptr<Plugin> plugin_;
};

TEST(LogFilter, LibraryTargetsNeedWarnAndPageDebugIsDropped) {
  const TargetFilter f = host_filter();
  // Library names match on whole "::" segments from the start of the target: "sql" covers "sql"
  // and "sql::pool", but not "sqlx" or "my::sql". Covered targets need Warn or higher; the others,
  // the page's "webview" among them, need Info.
  const struct {
    Level level;
    const char* target;
    bool written;
  } cases[] = {
      {Level::Info, "sql", false},          {Level::Warn, "sql", true},
      {Level::Info, "sql::pool", false},    {Level::Error, "sql::pool", true},
      {Level::Info, "sqlite", false},       {Level::Info, "http", false},
      {Level::Info, "http::client", false}, {Level::Info, "curl", false},
      {Level::Info, "sqlx", true},          {Level::Info, "sqlite_ext", true},
      {Level::Info, "https", true},         {Level::Info, "my::sql", true},
      {Level::Info, "qira_desktop", true},  {Level::Debug, "qira_desktop", false},
      {Level::Debug, "webview", false},     {Level::Trace, "webview:f@a.js:1:2", false},
      {Level::Info, "webview", true},       {Level::Error, "webview:f@a.js:1:2", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f.passes({c.level, c.target, "m"}), c.written)
        << c.target << " " << level_name(c.level);
  }
}

TEST(LogLine, LayoutInUtc) {
  EXPECT_EQ(format_log_line({Level::Info, "qira_desktop", "Qira desktop starting"}, kMoment),
            "[2026-12-14][18:03:27][INFO][qira_desktop] Qira desktop starting\n");
  // Records from the page lose the whole target, location included, so only date, time and level
  // stand before the message.
  EXPECT_EQ(format_log_line({Level::Warn, "webview:load@index.js:3:9", "slow"}, kMoment),
            "[2026-12-14][18:03:27][WARN] slow\n");
  // Here a plain prefix is enough: "webviewer::net" starts with "webview" and loses its target as
  // well, unlike the library names in the filter, which match on whole segments.
  EXPECT_EQ(format_log_line({Level::Error, "webviewer::net", "x"}, kMoment),
            "[2026-12-14][18:03:27][ERROR] x\n");
  EXPECT_EQ(rotated_name("Pemra", kMoment), "Pemra_2026-12-14_18-03-27.log");
}

TEST_F(LogTest, RotatesWhenTheNextLineWouldPassTheLimit) {
  ::setenv("TZ", "XYZ-9", 1);  // a local zone far from UTC: names must still be UTC
  ::tzset();
  fs::create_directories(dir_);
  const std::string old(4'999'990, 'o');
  // The temporary stream closes at the end of the statement, so all the bytes are on disk before
  // LogFile::open reads the size.
  std::ofstream(dir_ / "Pemra.log") << old;
  std::string error;
  auto file = LogFile::open({dir_, "Pemra", 5'000'000, [] { return kMoment; }}, &error);
  ASSERT_TRUE(file) << error;
  file->write("0123456789\n");  // 4,999,990 + 11 > 5,000,000
  // Rotation happens before the write: the old content moves away unchanged and the new line
  // starts a fresh file.
  EXPECT_EQ(files_in(dir_), (std::set<std::string>{"Pemra.log", "Pemra_2026-12-14_18-03-27.log"}));
  EXPECT_EQ(slurp(dir_ / "Pemra_2026-12-14_18-03-27.log"), old);
  EXPECT_EQ(slurp(dir_ / "Pemra.log"), "0123456789\n");
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(LogTest, AFileAtTheLimitIsRotatedAtStartAndALongLineFillsAnEmptyFile) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "Pemra.log") << std::string(100, 'x');
  std::string error;
  // The file holds 100 bytes and the limit is 100, so reaching the limit is enough to rotate when
  // opening. The size of 0 below shows that the new file is empty.
  auto file = LogFile::open({dir_, "Pemra", 100, [] { return kMoment; }}, &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->size(), 0u);
  const std::string long_line(250, 'y');
  // 251 bytes exceed the limit of 100 in any file. Rotating an empty file would gain nothing, so
  // the line is written whole and goes over the limit.
  file->write(long_line + "\n");
  EXPECT_EQ(slurp(dir_ / "Pemra.log"), long_line + "\n");
  EXPECT_EQ(slurp(dir_ / "Pemra_2026-12-14_18-03-27.log"), std::string(100, 'x'));
}

TEST_F(LogTest, RotationsWithinOneSecondLoseNoFile) {
  std::string error;
  // With a limit of 30 no two of these lines fit together, so each write after the first rotates:
  // four writes, three rotations, four files. The clock stands still, so all three rotations want
  // the same name and need the ".bak" and ".bak.1" suffixes to avoid overwriting each other.
  auto file = LogFile::open({dir_, "Pemra", 30, [] { return kMoment; }}, &error);
  ASSERT_TRUE(file) << error;
  std::string all;
  for (int i = 0; i < 4; ++i) {
    const std::string line =
        "line " + std::to_string(i) + " of twenty\n";  // 19 bytes: one per file
    file->write(line);
    all += line;
  }
  const auto names = files_in(dir_);
  EXPECT_EQ(names, (std::set<std::string>{"Pemra.log", "Pemra_2026-12-14_18-03-27.log",
                                          "Pemra_2026-12-14_18-03-27.log.bak",
                                          "Pemra_2026-12-14_18-03-27.log.bak.1"}));
  std::string found;
  for (const auto& n : names) found += slurp(dir_ / n);
  // The files are read in name order, which need not be the order of writing, so the sorted
  // characters are compared to show that nothing was lost or doubled.
  std::string sorted_found = found, sorted_all = all;
  std::sort(sorted_found.begin(), sorted_found.end());
  std::sort(sorted_all.begin(), sorted_all.end());
  EXPECT_EQ(sorted_found, sorted_all);
}

TEST_F(LogTest, LinesFromManyThreadsStayWhole) {
  ASSERT_FALSE(init_host_log({false, true, dir_, "Pemra", 5'000'000, [] { return kMoment; }}));
  // 80,000 lines of about 97 bytes come to some 7.7 MB, past the 5,000,000 limit, so a rotation
  // also happens while the threads are writing.
  constexpr int kThreads = 8, kLines = 10'000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        info("worker", "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                           std::string(40, 'z'));
      }
    });
  }
  // Joined before the sinks are cleared, so no thread can log a line that nobody receives, and the
  // exact count below holds.
  for (auto& th : threads) th.join();
  clear_sinks();
  std::string all;
  for (const auto& n : files_in(dir_)) all += slurp(dir_ / n);
  const auto lines = lines_of(all);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  // Every line whole: the prefix, one thread's counter, the tail; each (thread, line) exactly once.
  const std::string prefix = "[2026-12-14][18:03:27][INFO][worker] thread ";
  const std::string tail = " " + std::string(40, 'z');
  std::vector<int> seen(kThreads * kLines, 0);
  for (const auto& l : lines) {
    ASSERT_EQ(l.compare(0, prefix.size(), prefix), 0) << l;
    // Keeps the subtraction in the next check from wrapping around on a short line, which would
    // give a huge offset.
    ASSERT_GT(l.size(), prefix.size() + tail.size());
    ASSERT_EQ(l.compare(l.size() - tail.size(), tail.size(), tail), 0) << l;
    int t = -1, i = -1;
    // The prefix ends in "thread ", so scanning starts at the thread number. Both numbers must be
    // read.
    ASSERT_EQ(std::sscanf(l.c_str() + prefix.size(), "%d line %d", &t, &i), 2) << l;
    ASSERT_TRUE(t >= 0 && t < kThreads && i >= 0 && i < kLines) << l;
    ++seen[t * kLines + i];
  }
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
}

TEST_F(LogTest, PageRecordsThroughThePlugin) {
  ASSERT_TRUE(start_plugin());
  // A record dropped for its level still gets a successful reply; only malformed records are
  // errors. Levels run from 1 (trace) to 5 (error).
  EXPECT_TRUE(call({{"level", 2}, {"message", "debug detail"}}).ok());
  EXPECT_TRUE(call({{"level", 1}, {"message", "trace detail"}}).ok());
  EXPECT_TRUE(call({{"level", 3},
                    {"message", "sync.pushPending: 3 notes"},
                    {"location", "push@index.js:1:2"}})
                  .ok());
  EXPECT_TRUE(call({{"level", 5}, {"message", "boom"}}).ok());
  // Refused are a missing level, levels just outside the range (0 and 6), a level given as a
  // string, a missing message and a message that is not a string.
  for (const Json& bad :
       {Json{{"message", "x"}}, Json{{"level", 0}, {"message", "x"}},
        Json{{"level", 6}, {"message", "x"}}, Json{{"level", "3"}, {"message", "x"}},
        Json{{"level", 3}}, Json{{"level", 3}, {"message", 1}}}) {
    EXPECT_FALSE(call(bad).ok()) << bad.dump();
  }
  EXPECT_EQ(slurp(dir_ / "Pemra.log"),
            "[2026-12-14][18:03:27][INFO] sync.pushPending: 3 notes\n[2026-12-14][18:03:27][ERROR] "
            "boom\n");
}

TEST_F(LogTest, PageRecordsInABatchAreWrittenInOrderOrNotAtAll) {
  ASSERT_TRUE(start_plugin());
  EXPECT_TRUE(
      call({{"records",
             Json::array({{{"level", 3}, {"message", "first"}},
                          {{"level", 2}, {"message", "dropped by level"}},
                          {{"level", 4}, {"message", "second"}, {"location", "f@a.js:1:2"}}})}})
          .ok());
  // An empty batch is valid and writes nothing.
  EXPECT_TRUE(call({{"records", Json::array()}}).ok());
  // One bad record refuses the whole batch, naming it.
  const auto bad = call({{"records", Json::array({{{"level", 3}, {"message", "never"}},
                                                  {{"level", 9}, {"message", "x"}}})}});
  ASSERT_FALSE(bad.ok());
  // Records are counted from 0, so the second one is "record 1".
  EXPECT_NE(bad.message.find("invalid record 1"), std::string::npos) << bad.message;
  EXPECT_FALSE(call({{"records", "not a list"}}).ok());
  // "never" was valid but is absent, so the whole batch has to be checked before its first line is
  // written.
  EXPECT_EQ(slurp(dir_ / "Pemra.log"),
            "[2026-12-14][18:03:27][INFO] first\n[2026-12-14][18:03:27][WARN] second\n");
}

TEST_F(LogTest, AFolderThatCannotBeMadeFailsTheStart) {
  // A regular file in the place of a parent folder makes creating the folder fail whatever the
  // user's rights are, even for root.
  std::ofstream(home_.root() / "blocker") << "a file where the folder should be";
  const auto err =
      init_host_log({false, true, home_.root() / "blocker" / "logs", "Pemra", 5'000'000, {}});
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("log directory"), std::string::npos) << *err;
}

}  // namespace
}  // namespace pemra::log
