#include "main/json_depth.h"

#include <utility>
#include <vector>

namespace pemra {

bool nested_within(const Json& value, std::size_t limit) {
  if (!value.is_structured()) return true;
  if (limit == 0) return false;
  // Containers still to look into, with their depth; scalars are never stacked, so a long array
  // of numbers (bytes) costs nothing here.
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 1}};
  while (!pending.empty()) {
    const auto [container, depth] = pending.back();
    pending.pop_back();
    for (const Json& child : *container) {
      if (!child.is_structured()) continue;
      if (depth + 1 > limit) return false;
      pending.emplace_back(&child, depth + 1);
    }
  }
  return true;
}

std::optional<std::string> check_argument_depth(const Invoke& inv) {
  if (!inv.args.is_object()) {
    if (nested_within(inv.args, kMaxArgumentDepth + 1)) return std::nullopt;
    return "command " + inv.cmd + ": arguments are nested too deeply";
  }
  for (const auto& [key, value] : inv.args.items()) {
    if (!nested_within(value))
      return "command " + inv.cmd + ": argument " + key + " is nested too deeply";
  }
  return std::nullopt;
}

}  // namespace pemra
