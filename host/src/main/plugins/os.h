// plugin:os: facts about the operating system and the machine.
#pragma once

#include <memory>
#include <string>

#include "main/command.h"

namespace pemra {

// The values the host also puts into the page before its script runs.
struct OsInfo {
  std::string platform;  // "linux"
  std::string version;   // the distribution's version, else the kernel release
  std::string arch;      // "x86_64", "aarch64", ...
};
OsInfo os_info();

// The script that defines those values in the page, run before the page's own script.
std::string os_info_script();

class OsPlugin : public Plugin {
 public:
  std::string_view name() const override { return "os"; }
  bool has_command(std::string_view command) const override;
  Reply call(std::string_view command, const Invoke& inv) override;
};

inline std::unique_ptr<Plugin> make_os_plugin() {
  return std::make_unique<OsPlugin>();
}

}  // namespace pemra
