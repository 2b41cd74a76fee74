/*
 * Installs an update package over the program file. Nothing on disk is touched until the signature
 * verifies and the target is known. The bytes then go to a temporary file, which is made
 * executable, flushed and renamed over the target, in that order. Each failure returns an error
 * text, and once the temporary file exists a failure also removes it.
 */
#include "updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "updater/minisign.h"

namespace pemra::updater {

std::optional<std::string> install_update(const Bytes& package, const std::string& signature,
                                          const std::string& public_key,
                                          const std::string& target) {
  const auto verified = minisign::verify(package, signature, public_key);
  if (!verified.ok) return "update refused: " + verified.error;
  if (target.empty()) return std::string("cannot find the installed program");

  const std::filesystem::path dest(target);
  std::string temp =
      (dest.parent_path() / ("." + dest.filename().string() + ".update-XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return "cannot write the update next to " + target + ": " + std::strerror(errno);
  // Builds the text before closing and unlinking, since either call may overwrite errno.
  auto fail = [&](const std::string& what) {
    std::string text = what + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return text;
  };
  std::size_t written = 0;
  // One write may take only part of the data, so the loop resumes at `written`; an interrupted
  // call is repeated.
  while (written < package.size()) {
    const ssize_t n = ::write(fd, package.data() + written, package.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write the update");
    written += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file readable and writable by its owner only.
  if (::fchmod(fd, 0755) != 0) return fail("cannot make the update executable");
  // Flushed before the rename, or a crash could leave the target's name on incomplete contents.
  if (::fsync(fd) != 0) return fail("cannot write the update to disk");
  ::close(fd);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const std::string text = "cannot replace " + target + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return text;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(dest.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

}  // namespace pemra::updater
