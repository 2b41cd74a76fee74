/*
 * Carries out the page's file commands. A command reads its arguments, has the path checked by the
 * scope, and in most cases then opens the containing folder as a DirEntry, which applies the scope
 * again to the real location; the work is done relative to that entry rather than by looking the
 * path up afresh. Opened files go into the shared resource table, and later writes find them there
 * by id. Failures come back as error replies with the system's text, so errno has to be read
 * before another call can change it.
 */
#include "main/plugins/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include "main/acl.h"
#include "main/atomic_write.h"
#include "main/base_dirs.h"
#include "main/dir_entry.h"
#include "main/json_depth.h"
#include "main/kept_buffers.h"
#include "main/plugins/args.h"
#include "main/resources.h"
#include "sqlite/utf8.h"

namespace pemra {
namespace fs = std::filesystem;

namespace {

// The transparent comparator lets has_command look up a string_view without building a string. A
// name added here also needs a branch in call, or it ends in the unknown command reply.
const std::set<std::string, std::less<>> kCommands = {
    "exists",         "mkdir",  "open",  "read_dir",   "read_file",
    "read_text_file", "remove", "write", "write_file", "write_text_file",
};

std::string errno_text(int err) {
  return std::strerror(err);
}

// An open file handed to the page by `open`.
class FileResource : public Resource {
 public:
  // Takes over the descriptor: from here on only the destructor may close it.
  explicit FileResource(int fd) : fd_(fd) {}
  ~FileResource() override { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Leaves the output unset when the mode is absent or null, so callers can tell "no mode given"
// from a mode of 0.
std::optional<std::string> optional_mode(const Json& options, std::optional<mode_t>* out) {
  const auto it = options.find("mode");
  if (it == options.end() || it->is_null()) return std::nullopt;
  // JSON has no octal numbers, so the page sends the decimal value: 420 stands for 0644. The upper
  // bound 07777 is 4095, which takes in the setuid, setgid and sticky bits.
  if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 07777) {
    return std::string("invalid option mode: expected a file mode (0 to 4095)");
  }
  *out = static_cast<mode_t>(it->get<std::int64_t>());
  return std::nullopt;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Only percent sequences change; a plus sign stays a plus sign. "a%41" gives "aA": the digits 4
// and 1 make 4 * 16 + 1 = 65. The decoded bytes are not checked for being UTF-8.
std::optional<std::string> uri_component_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: with "%4" the index is 0 and the size 2, so 0 + 2 >= 2
    // and the text is malformed.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two digits; the loop's own increment passes the percent sign.
    i += 2;
  }
  return out;
}

std::shared_ptr<PathScope> default_fs_scope() {
  // Built on the first call, and a static local is initialised once even when threads race for it.
  // The one table entry named here serves all the commands of the plugin, not just exists.
  static const std::shared_ptr<PathScope> scope =
      std::make_shared<PathScope>(acl().scope("plugin:fs|exists"),
                                  [](std::string_view var) { return base_dir_by_variable(var); });
  return scope;
}

std::unique_ptr<Plugin> make_fs_plugin(std::shared_ptr<PathScope> scope) {
  return std::make_unique<FsPlugin>(std::move(scope));
}

FsPlugin::FsPlugin(std::shared_ptr<PathScope> scope) : scope_(std::move(scope)) {}

bool FsPlugin::has_command(std::string_view command) const {
  return kCommands.count(command) > 0;
}

// The text variants share the byte versions: read_text_file answers raw bytes as well, and no text
// decoding happens here.
Reply FsPlugin::call(std::string_view command, const Invoke& inv) {
  if (command == "exists") return exists(inv);
  if (command == "mkdir") return mkdir(inv);
  if (command == "remove") return remove(inv);
  if (command == "read_dir") return read_dir(inv);
  if (command == "read_file" || command == "read_text_file") return read_file(inv);
  if (command == "write_file" || command == "write_text_file") return write_file(inv);
  if (command == "open") return open(inv);
  if (command == "write") return write(inv);
  return Reply::error("unknown command: plugin:fs|" + std::string(command));
}

// The path is written for use only when nullopt comes back; callers return the reply at once
// otherwise.
std::optional<Reply> FsPlugin::checked_path(const Invoke& inv, fs::path* out) const {
  std::string path;
  if (auto err = args::string(inv.args, "path", &path)) return Reply::error(*err);
  if (auto err = scope_->check(path, out)) return Reply::error(*err);
  return std::nullopt;
}

RealPathCheck FsPlugin::real_check(const fs::path& path) const {
  if (scope_->is_picked(path)) return {};
  // The lambda copies the shared pointer, so the check stays usable on its own, wherever it is
  // handed.
  return [scope = scope_](const fs::path& real) { return scope->check(real.string()); };
}

Reply FsPlugin::exists(const Invoke& inv) {
  fs::path p;
  if (auto r = checked_path(inv, &p)) return *r;
  struct stat st {};
  // stat follows links, so a link whose target is gone counts as not existing.
  if (::stat(p.c_str(), &st) == 0) return Reply::json(true);
  // A missing name, or a file where a folder is needed along the way, means false. Other failures,
  // such as a folder that may not be searched, say nothing about existence and are reported as
  // errors.
  if (errno == ENOENT || errno == ENOTDIR) return Reply::json(false);
  return Reply::error("failed to check " + p.string() + ": " + errno_text(errno));
}

Reply FsPlugin::mkdir(const Invoke& inv) {
  Json options;
  bool recursive = false;
  std::optional<mode_t> mode;
  if (auto err = args::options(inv.args, &options)) return Reply::error(*err);
  if (auto err = args::optional_bool(options, "recursive", &recursive)) return Reply::error(*err);
  if (auto err = optional_mode(options, &mode)) return Reply::error(*err);
  fs::path p;
  if (auto r = checked_path(inv, &p)) return *r;
  const RealPathCheck check = real_check(p);
  // Makes one folder by name inside its opened parent. Both the plain and the recursive form use
  // it; the error text names the whole requested path, even when a parent failed.
  const auto make = [&](const fs::path& dir, mode_t dir_mode) -> std::optional<std::string> {
    DirEntry entry;
    if (auto err = open_dir_entry(dir, check, false, "failed to create directory", &entry))
      return err;
    if (::mkdirat(entry.dir(), entry.name().c_str(), dir_mode) == 0) return std::nullopt;
    // Kept now because the fstatat below may overwrite errno.
    const int err = errno;
    // Another caller may have made it meanwhile; a link in its place is not a directory.
    struct stat st {};
    // Only the recursive form accepts a folder that is already there; a plain mkdir reports it as
    // an error.
    if (recursive && err == EEXIST &&
        ::fstatat(entry.dir(), entry.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
      return std::nullopt;
    return "failed to create directory " + p.string() + ": " + errno_text(err);
  };
  if (!recursive) {
    if (auto err = make(p, mode.value_or(0777))) return Reply::error(*err);
    return Reply::json(nullptr);
  }
  // Each missing folder from the top down is made inside its checked parent.
  fs::path prefix;
  // For /a/b/c the prefix runs through /, /a, /a/b and /a/b/c. The root is skipped and folders
  // that exist are passed over, so make runs just for the missing ones.
  for (const auto& part : p) {
    prefix /= part;
    if (prefix == prefix.root_path()) continue;
    struct stat st {};
    if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    // The requested mode is meant for the last folder; the parents made on the way get 0777 less
    // the umask.
    if (auto err = make(prefix, prefix == p ? mode.value_or(0777) : 0777))
      return Reply::error(*err);
  }
  // The umask cuts the mode given to mkdirat, and a folder that already existed was not touched at
  // all, so the mode is set explicitly here. With a umask of 022, a requested 0777 would otherwise
  // end as 0755.
  if (mode) {
    DirEntry entry;
    if (auto err = open_dir_entry(p, check, false, "failed to create directory", &entry))
      return Reply::error(*err);
    const int fd = open_entry(entry, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
      ::fchmod(fd, *mode);
      ::close(fd);
    }
  }
  return Reply::json(nullptr);
}

Reply FsPlugin::remove(const Invoke& inv) {
  Json options;
  bool recursive = false;
  if (auto err = args::options(inv.args, &options)) return Reply::error(*err);
  if (auto err = args::optional_bool(options, "recursive", &recursive)) return Reply::error(*err);
  fs::path p;
  if (auto r = checked_path(inv, &p)) return *r;
  // A link is removed itself, never followed.
  DirEntry entry;
  if (auto err = open_dir_entry(p, real_check(p), false, "failed to remove", &entry))
    return Reply::error(*err);
  struct stat st {};
  // The entry itself is examined, so a link to a folder shows up as a link and takes the unlinkat
  // branch below, even with recursive set.
  if (::fstatat(entry.dir(), entry.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return Reply::error("failed to remove " + p.string() + ": " + errno_text(errno));
  if (recursive && S_ISDIR(st.st_mode)) {
    // With an error_code, remove_all reports file system failures through it instead of throwing.
    std::error_code ec;
    fs::remove_all(entry.real(), ec);
    if (ec) return Reply::error("failed to remove " + p.string() + ": " + ec.message());
  } else if (::unlinkat(entry.dir(), entry.name().c_str(),
                        S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
    // Without recursive a folder goes through AT_REMOVEDIR, which fails unless it is empty, so
    // contents are not lost by accident.
    return Reply::error("failed to remove " + p.string() + ": " + errno_text(errno));
  }
  return Reply::json(nullptr);
}

Reply FsPlugin::read_dir(const Invoke& inv) {
  fs::path p;
  if (auto r = checked_path(inv, &p)) return *r;
  DirEntry entry;
  if (auto err = open_dir_entry(p, real_check(p), true, "failed to read directory", &entry))
    return Reply::error(*err);
  const int fd = open_entry(entry, O_RDONLY | O_DIRECTORY);
  if (fd < 0)
    return Reply::error("failed to read directory " + p.string() + ": " + errno_text(errno));
  // On success the stream owns the descriptor and closedir closes it; only when fdopendir fails
  // must it be closed by hand.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    return Reply::error("failed to read directory " + p.string() + ": " + errno_text(err));
  }
  std::vector<Json> entries;
  // errno is cleared on each pass, not just once: a failed fstatat on a vanished entry leaves its
  // own value behind, which would then look like a failure of readdir.
  for (;;) {
    errno = 0;  // readdir's end and its failure differ only in errno
    const dirent* d = ::readdir(dir);
    if (d == nullptr) break;
    const std::string name = d->d_name;
    // A name that is no UTF-8 cannot travel in JSON, nor be named back by the page.
    if (name == "." || name == ".." || !sqlite::is_valid_utf8(name)) continue;
    struct stat st {};
    // An entry removed meanwhile is left out.
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.push_back({{"name", name},
                       {"isDirectory", S_ISDIR(st.st_mode)},
                       {"isFile", S_ISREG(st.st_mode)},
                       {"isSymlink", S_ISLNK(st.st_mode)}});
  }
  // Read before closedir, which may change it. Zero means the listing reached its end.
  const int err = errno;
  ::closedir(dir);
  if (err != 0)
    return Reply::error("failed to read directory " + p.string() + ": " + errno_text(err));
  // readdir gives no useful order. The comparison goes by bytes, so "B" comes before "a".
  std::sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
    return a.at("name").get_ref<const std::string&>() < b.at("name").get_ref<const std::string&>();
  });
  return Reply::json(Json(std::move(entries)));
}

Reply FsPlugin::read_file(const Invoke& inv) {
  fs::path p;
  if (auto r = checked_path(inv, &p)) return *r;
  DirEntry entry;
  if (auto err = open_dir_entry(p, real_check(p), true, "failed to read", &entry))
    return Reply::error(*err);
  const int fd = open_entry(entry, O_RDONLY);
  if (fd < 0) return Reply::error("failed to read " + p.string() + ": " + errno_text(errno));
  // Zeroed first, so that if fstat fails the size reads as 0 and the default buffer is used.
  struct stat st {};
  // Opening a folder for reading succeeds on its own, so it is turned away here before a buffer is
  // taken.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Reply::error("failed to read " + p.string() + ": " + errno_text(EISDIR));
  }
  // Read straight into the reply, sized as the file stands (a kept buffer when it is large); a
  // file that grew meanwhile is read on to its end.
  const std::size_t expected = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  // One byte more than stated, so that the read that finds the end needs no larger buffer.
  Bytes data = kept_buffers::take(expected > 0 ? expected + 1 : 16 * 1024);
  // Bytes filled so far; the buffer's own size is the room available. A file of 100 bytes gets
  // 101: one read brings 100, the next finds the end with a byte to spare.
  std::size_t size = 0;
  while (true) {
    // A read into no room would return 0 and pass for the end of the file, so the buffer grows
    // first: 16384 bytes become 32768.
    if (size == data.size()) data.resize(data.size() * 2);
    const ssize_t n = ::read(fd, data.data() + size, data.size() - size);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the read before any data came; it is simply tried again.
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      // The buffer goes back for reuse on failure; on success it leaves with the reply.
      kept_buffers::give(std::move(data));
      return Reply::error("failed to read " + p.string() + ": " + errno_text(err));
    }
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Cuts off the unused tail, which also covers a file that shrank after fstat.
  data.resize(size);
  return Reply::bytes(std::move(data));
}

Reply FsPlugin::write_file(const Invoke& inv) {
  // The contents travel as the raw body with the path and options in headers; a JSON form
  // ({path, data, options}) is accepted as well.
  std::string path;
  Json options = Json::object();
  // Points at the contents without copying them. from_args is declared beside it because the
  // pointer may be turned to it and must stay valid until the write.
  const Bytes* data = &inv.body;
  Bytes from_args;
  // The path header decides the form. When it is present, the JSON arguments are not looked at,
  // not even for data.
  if (const auto h = inv.headers.find("path"); h != inv.headers.end()) {
    const auto decoded = uri_component_decode(h->second);
    if (!decoded) return Reply::error("invalid header path: malformed URI encoding");
    path = *decoded;
    if (const auto o = inv.headers.find("options"); o != inv.headers.end() && !o->second.empty()) {
      // Parsing without exceptions: bad text yields a discarded value, tested next.
      options = Json::parse(o->second, nullptr, false);
      if (options.is_discarded()) return Reply::error("invalid header options: not JSON");
      if (options.is_null()) options = Json::object();
      if (!nested_within(options))
        return Reply::error("command " + inv.cmd + ": argument options is nested too deeply");
      if (!options.is_object())
        return Reply::error("invalid header options: expected a JSON object");
    }
  } else {
    if (auto err = args::string(inv.args, "path", &path)) return Reply::error(*err);
    if (auto err = args::options(inv.args, &options)) return Reply::error(*err);
    if (const auto d = inv.args.find("data"); d != inv.args.end() && !d->is_null()) {
      // A string is written as the bytes it holds. Other values go through args::bytes. When data
      // is absent or null, the request body remains the source.
      if (d->is_string()) {
        const std::string& s = d->get_ref<const std::string&>();
        from_args.assign(s.begin(), s.end());
      } else if (auto err = args::bytes(*d, "data", &from_args)) {
        return Reply::error(*err);
      }
      data = &from_args;
    }
  }
  // Unlike open, a write creates a missing file unless told otherwise.
  bool append = false, create = true, create_new = false;
  std::optional<mode_t> mode;
  if (auto err = args::optional_bool(options, "append", &append)) return Reply::error(*err);
  if (auto err = args::optional_bool(options, "create", &create)) return Reply::error(*err);
  if (auto err = args::optional_bool(options, "createNew", &create_new)) return Reply::error(*err);
  if (auto err = optional_mode(options, &mode)) return Reply::error(*err);
  fs::path p;
  // Checked directly because checked_path reads the path from the JSON arguments, while here it
  // may have come from a header.
  if (auto err = scope_->check(path, &p)) return Reply::error(*err);

  std::optional<std::string> err;
  // createNew outranks append: with both set, the contents go through the atomic write.
  if (append && !create_new) {
    err = append_file(p, data->data(), data->size(), mode, real_check(p), create);
  } else {
    AtomicWriteOptions o;
    o.mode = mode;
    o.create = create;
    o.create_new = create_new;
    o.check = real_check(p);
    err = write_file_atomic(p, data->data(), data->size(), o);
  }
  if (err) return Reply::error(*err);
  return Reply::json(nullptr);
}

Reply FsPlugin::open(const Invoke& inv) {
  Json options;
  bool read = false, write = false, append = false, truncate = false, create = false,
       create_new = false;
  std::optional<mode_t> mode;
  if (auto err = args::options(inv.args, &options)) return Reply::error(*err);
  // The first pair is spelled out so that the list's element type can be deduced for the rest.
  for (auto [key, out] : {std::pair{"read", &read},
                          {"write", &write},
                          {"append", &append},
                          {"truncate", &truncate},
                          {"create", &create},
                          {"createNew", &create_new}}) {
    if (auto err = args::optional_bool(options, key, out)) return Reply::error(*err);
  }
  if (auto err = optional_mode(options, &mode)) return Reply::error(*err);
  // With no access option given, the file is opened for reading.
  if (!read && !write && !append) read = true;
  fs::path p;
  if (auto r = checked_path(inv, &p)) return *r;
  DirEntry entry;
  if (auto err = open_dir_entry(p, real_check(p), true, "failed to open", &entry))
    return Reply::error(*err);
  int flags = 0;
  // Append implies writing: read with append gives O_RDWR, append alone O_WRONLY, and O_APPEND is
  // added to either.
  flags |= (read && (write || append)) ? O_RDWR : (write || append) ? O_WRONLY : O_RDONLY;
  if (append) flags |= O_APPEND;
  if (truncate) flags |= O_TRUNC;
  if (create_new) {
    // O_EXCL makes the open fail when the name exists, so createNew is the stricter option and is
    // tested before create.
    flags |= O_CREAT | O_EXCL;
  } else if (create) {
    flags |= O_CREAT;
  }
  // The mode matters only when the file is created, and the umask still applies to it.
  const int fd = open_entry(entry, flags, mode.value_or(0666));
  if (fd < 0) return Reply::error("failed to open " + p.string() + ": " + errno_text(errno));
  // The resource owns the descriptor from here on. The page gets the id, uses it for write, and
  // releases it through the close command of plugin:resources.
  return Reply::json(resources().add(std::make_shared<FileResource>(fd)));
}

Reply FsPlugin::write(const Invoke& inv) {
  std::uint32_t rid = 0;
  if (auto err = args::uint32(inv.args, "rid", &rid)) return Reply::error(*err);
  Bytes from_args;
  const Bytes* data = &inv.body;
  // The raw body comes first; data from the arguments is used only when the body is empty.
  if (const auto d = inv.args.find("data");
      inv.body.empty() && d != inv.args.end() && !d->is_null()) {
    if (auto err = args::bytes(*d, "data", &from_args)) return Reply::error(*err);
    data = &from_args;
  }
  const auto file = resources().get<FileResource>(rid);
  if (!file) return Reply::error("unknown file resource id: " + std::to_string(rid));
  std::size_t done = 0;
  // The system may take fewer bytes than offered. If 6 of 10 are taken, the next call offers the 4
  // from offset 6. When a later call fails, the bytes already written stay in the file.
  while (done < data->size()) {
    const ssize_t n = ::write(file->fd(), data->data() + done, data->size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Reply::error("failed to write to file resource " + std::to_string(rid) + ": " +
                          errno_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  // Reached only once all bytes are written, so this is the full length; empty data answers 0.
  return Reply::json(done);
}

}  // namespace pemra
