// plugin:path: the base directories and lexical path helpers.
#pragma once

#include <memory>

#include "main/command.h"

namespace pemra {

class PathPlugin : public Plugin {
 public:
  std::string_view name() const override { return "path"; }
  bool has_command(std::string_view command) const override;
  Reply call(std::string_view command, const Invoke& inv) override;
};

inline std::unique_ptr<Plugin> make_path_plugin() {
  return std::make_unique<PathPlugin>();
}

}  // namespace pemra
