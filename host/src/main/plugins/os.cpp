/*
 * Answers questions about the system from uname, the os-release file and the locale variables.
 * os_info gathers the values, which reach the page in two ways: as a script that defines a global
 * object, and as replies to single commands. Nothing is cached, so each call reads its sources
 * again.
 */
#include "main/plugins/os.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>

namespace pemra {
namespace {

// Must name the same commands as OsPlugin::call handles. std::less<> lets has_command look up a
// string_view without building a string.
const std::set<std::string, std::less<>> kCommands = {
    "arch", "exe_extension", "family", "hostname", "locale", "os_type", "platform", "version",
};

std::string unquote(std::string v) {
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

std::string distribution_version() {
  // The second file is read when the first is absent or has no VERSION_ID line.
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      // rfind from position 0 matches only at the start of the line, and 11 is the length of the
      // prefix: VERSION_ID="24.04" gives 24.04.
      if (line.rfind("VERSION_ID=", 0) == 0) return unquote(line.substr(11));
    }
  }
  return {};
}

// The user's language as a BCP 47 tag ("fi-FI" from "fi_FI.UTF-8"), or empty.
std::string locale_tag() {
  // The first variable that is not empty decides: LC_ALL=C gives no tag even when LANG is
  // fi_FI.UTF-8.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v == nullptr || *v == '\0') continue;
    std::string s(v);
    if (const auto cut = s.find_first_of(".@"); cut != std::string::npos) s.resize(cut);
    if (s.empty() || s == "C" || s == "POSIX") return {};
    for (char& c : s) {
      if (c == '_') c = '-';
    }
    return s;
  }
  return {};
}

std::string js_string(const std::string& s) {
  std::string out = "\"";
  // Read as unsigned, or bytes of 0x80 and up could be negative and be taken for control
  // characters. As it is, UTF-8 passes through unchanged.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>') {
      static const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

OsInfo os_info() {
  OsInfo info;
  info.platform = "linux";
  // Zeroed, so a failed uname leaves the release an empty string.
  struct utsname u {};
  if (::uname(&u) == 0) info.arch = u.machine;
  info.version = distribution_version();
  if (info.version.empty()) info.version = u.release;
  return info;
}

std::string os_info_script() {
  const OsInfo info = os_info();
  // defineProperty makes the property read-only by default and freeze does the same for its
  // fields, so page code cannot change the values.
  return "Object.defineProperty(window, \"__PEMRA_OS__\", {value: Object.freeze({platform: " +
         js_string(info.platform) + ", version: " + js_string(info.version) +
         ", arch: " + js_string(info.arch) + "})});";
}

bool OsPlugin::has_command(std::string_view command) const {
  return kCommands.count(command) > 0;
}

Reply OsPlugin::call(std::string_view command, const Invoke&) {
  if (command == "hostname") {
    // One byte more than is passed to gethostname, and zeroed, so the name is terminated even if
    // it was cut.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return Reply::json(nullptr);
    return Reply::json(std::string(name));
  }
  if (command == "platform" || command == "os_type") return Reply::json("linux");
  if (command == "family") return Reply::json("unix");
  if (command == "exe_extension") return Reply::json("");
  if (command == "arch") return Reply::json(os_info().arch);
  if (command == "version") return Reply::json(os_info().version);
  if (command == "locale") {
    const std::string tag = locale_tag();
    return tag.empty() ? Reply::json(nullptr) : Reply::json(tag);
  }
  return Reply::error("unknown command: plugin:os|" + std::string(command));
}

}  // namespace pemra
