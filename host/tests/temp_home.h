// A fresh XDG data home for one test: the application folder lands in a temporary directory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace pemra::testing {

// The environment belongs to the whole process, so nested instances must end in reverse order to
// restore the right value.
class TempHome {
 public:
  TempHome() {
    // mkdtemp writes the chosen name over the six X's, so it needs a buffer it may change.
    std::string templ = (std::filesystem::temp_directory_path() / "pemra-test-XXXXXX").string();
    root_ = ::mkdtemp(templ.data());
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  ~TempHome() {
    if (old_) {
      ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // A copy would remove the same directory twice.
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path app_dir() const { return root_ / "data" / "app.pemra.desktop"; }

 private:
  std::filesystem::path root_;
  std::optional<std::string> old_;
};

}  // namespace pemra::testing
