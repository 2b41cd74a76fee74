/*
 * Checks where the app's data folder is placed and that it is created with access for its owner
 * only. The location depends on HOME and XDG_DATA_HOME, so a scoped helper changes them and puts
 * them back afterwards.
 */
#include "main/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "sql_fixture.h"

namespace pemra {
namespace {

// Sets a variable, or unsets it when `value` is null, for the life of the object. The name is kept
// as a pointer and must outlive it.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // Copied into a string before the change, because setenv may invalidate the pointer from
    // getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Permission bits only. `st` starts zeroed, so a failed stat gives 0 and not a random mode.
mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(Paths, AppDirectoryIsCreatedPrivateUnderTheDataHome) {
  const auto tmp = testing::make_temp_dir();
  const std::string deeper = (tmp / "data" / "deeper").string();
  // An absolute XDG_DATA_HOME is used; an unset or relative one falls back to .local/share under
  // HOME.
  const struct {
    const char* xdg;
    std::filesystem::path expected;
  } cases[] = {
      {deeper.c_str(), tmp / "data" / "deeper" / "app.pemra.desktop"},
      {nullptr, tmp / "home" / ".local" / "share" / "app.pemra.desktop"},
      {"relative/ignored", tmp / "home" / ".local" / "share" / "app.pemra.desktop"},
  };
  const std::string home_dir = (tmp / "home").string();
  EnvVar home("HOME", home_dir.c_str());
  for (const auto& c : cases) {
    EnvVar xdg("XDG_DATA_HOME", c.xdg);
    const paths::DirResult dir = paths::app_config_dir();
    ASSERT_TRUE(dir.ok()) << dir.error;
    EXPECT_EQ(dir.path, c.expected);
    EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    EXPECT_EQ(mode_of(c.expected), 0700u);
    EXPECT_EQ(mode_of(c.expected.parent_path()), 0700u);  // created parents too
    EXPECT_TRUE(paths::app_config_dir().ok());            // and again, once it exists
  }
  // A file where the folder should be is an error, not a crash.
  std::filesystem::create_directories(tmp / "blocked");
  std::ofstream(tmp / "blocked" / "app.pemra.desktop") << "x";
  const std::string blocked = (tmp / "blocked").string();
  EnvVar xdg("XDG_DATA_HOME", blocked.c_str());
  EXPECT_FALSE(paths::app_config_dir().ok());
  std::filesystem::remove_all(tmp);
}

}  // namespace
}  // namespace pemra
