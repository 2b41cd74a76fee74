/*
 * Checks that a restart runs its hooks and then replaces the program within the same process. A
 * forked child does the restart, so the test runner itself survives, and both stages append their
 * process id to a report file that the parent compares.
 */
#include "main/restart.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "temp_home.h"

namespace pemra {
namespace {

std::string slurp(const std::string& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The re-executed test binary runs this same test again; it then only reports and ends.
TEST(Restart, RunsItsHooksAndReexecutesTheSameProcess) {
  // The variable survives the exec and marks the second run. This check must come first, or the
  // restarted program would fork and restart again without end.
  if (const char* report = std::getenv("PEMRA_RESTART_PROBE")) {
    std::ofstream(report, std::ios::app) << "restarted " << ::getpid() << "\n";
    std::_Exit(0);
  }
  testing::TempHome home;
  const std::string report = (home.root() / "report").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("PEMRA_RESTART_PROBE", report.c_str(), 1);
    add_before_restart_hook(
        [&] { std::ofstream(report, std::ios::app) << "hook " << ::getpid() << "\n"; });
    restart_program(
        {"pemra_tests", "--gtest_filter=Restart.RunsItsHooksAndReexecutesTheSameProcess"});
    // A status of its own, so that a failed exec is not taken for the 0 of the restarted run.
    std::_Exit(3);  // only reached when the exec failed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string id = std::to_string(child);
  // The same id in both lines shows that no new process was started, and their order shows that
  // the hook ran first.
  EXPECT_EQ(slurp(report), "hook " + id + "\nrestarted " + id + "\n");
}

}  // namespace
}  // namespace pemra
