#include "sql_tx/binding.h"

#include <nlohmann/json.hpp>

#include "sql_tx/args.h"

namespace pemra {

std::string sorted_compact_json(const Json& value) {
  // nlohmann::json keeps object members in a std::map, which orders keys bytewise.
  const nlohmann::json sorted = value;
  return sorted.dump();
}

sqlite::Result<sqlite::Blob> blob_from_json(const Json& array) {
  sqlite::Blob bytes;
  bytes.reserve(array.size());
  for (const Json& element : array) {
    if (!args::is_non_negative_integer(element) || element.get<std::uint64_t>() > 255) {
      return sqlite::Result<sqlite::Blob>::fail("blob param element is not a byte (0..=255): " +
                                                sorted_compact_json(element));
    }
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
  }
  return sqlite::Result<sqlite::Blob>::ok(std::move(bytes));
}

sqlite::Result<std::vector<sqlite::SqlValue>> bind_json_params(Json values) {
  using R = sqlite::Result<std::vector<sqlite::SqlValue>>;
  std::vector<sqlite::SqlValue> out;
  out.reserve(values.size());
  for (Json& v : values) {
    switch (v.type()) {
      case Json::value_t::null:
        out.emplace_back(std::monostate{});
        break;
      case Json::value_t::number_integer:
      case Json::value_t::number_unsigned:
      case Json::value_t::number_float:
        // Integers go to the nearest double (ties to even), so above 2^53 they may change.
        out.emplace_back(v.get<double>());
        break;
      case Json::value_t::string:
        out.emplace_back(std::move(v.get_ref<std::string&>()));
        break;
      case Json::value_t::array: {
        sqlite::Result<sqlite::Blob> blob = blob_from_json(v);
        if (!blob.ok()) return R::fail(blob.error());
        out.emplace_back(blob.take());
        break;
      }
      default:  // booleans, objects (and the reader's binary kind, which JSON text never yields)
        out.emplace_back(sorted_compact_json(v));
        break;
    }
  }
  return R::ok(std::move(out));
}

}  // namespace pemra
