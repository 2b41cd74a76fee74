// Operating on a file without letting a symbolic link or a swapped folder lead elsewhere than where
// the check looked. The entry's folder is opened first and the check is applied to the folder's
// real path as the kernel reports it for the open descriptor, plus the entry's name; every later
// operation is relative to that descriptor. A final link is followed here, one hop at a time, each
// hop checked the same way, so the file a command opens is the file that was checked, also when
// the link's target does not exist yet.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pemra {

// nullopt when the real path may be used, else the refusal text. An empty check accepts all.
using RealPathCheck = std::function<std::optional<std::string>(const std::filesystem::path& real)>;

class DirEntry {
 public:
  DirEntry() = default;
  ~DirEntry();
  DirEntry(DirEntry&& other) noexcept;
  DirEntry& operator=(DirEntry&& other) noexcept;
  DirEntry(const DirEntry&) = delete;
  DirEntry& operator=(const DirEntry&) = delete;

  int dir() const { return dir_fd_; }                          // the checked folder
  const std::string& name() const { return name_; }            // one path component
  const std::filesystem::path& real() const { return real_; }  // the folder's real path / name

 private:
  friend std::optional<std::string> open_dir_entry(const std::filesystem::path&,
                                                   const RealPathCheck&, bool, std::string_view,
                                                   DirEntry*);
  int dir_fd_ = -1;
  std::string name_;
  std::filesystem::path real_;
};

// Opens the folder of the absolute, normalised `path` and checks its entry. With `follow_final`,
// a final symbolic link is replaced by its target (at most 40 hops, each checked); without, the
// link itself is the entry (to remove or to refuse). nullopt on success; else the check's refusal,
// or "<action> <path>: <reason>" for a failure of the file system.
std::optional<std::string> open_dir_entry(const std::filesystem::path& path,
                                          const RealPathCheck& check, bool follow_final,
                                          std::string_view action, DirEntry* out);

// openat() of the entry that never follows a link in its place (one put there after the check
// fails with ELOOP). -1 with errno set on failure.
int open_entry(const DirEntry& entry, int flags, mode_t mode = 0);

}  // namespace pemra
