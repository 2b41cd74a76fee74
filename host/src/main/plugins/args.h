// Reading a command's named arguments with clear errors for missing or mistyped values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main/command.h"

namespace pemra::args {

// Each returns nullopt on success (with `out` set) or the error text.
inline std::optional<std::string> string(const Json& args, std::string_view key, std::string* out) {
  const auto it = args.is_object() ? args.find(std::string(key)) : args.end();
  if (!args.is_object() || it == args.end() || it->is_null())
    return "missing required argument: " + std::string(key);
  if (!it->is_string()) return "invalid argument " + std::string(key) + ": expected a string";
  *out = it->get<std::string>();
  return std::nullopt;
}

// An optional string: absent or null leaves `out` empty and `present` false.
inline std::optional<std::string> optional_string(const Json& args, std::string_view key,
                                                  std::string* out, bool* present) {
  *present = false;
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find(std::string(key));
  if (it == args.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) return "invalid argument " + std::string(key) + ": expected a string";
  *out = it->get<std::string>();
  *present = true;
  return std::nullopt;
}

// An optional boolean inside an options object; absent or null keeps `out`.
inline std::optional<std::string> optional_bool(const Json& obj, std::string_view key, bool* out) {
  if (!obj.is_object()) return std::nullopt;
  const auto it = obj.find(std::string(key));
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) return "invalid option " + std::string(key) + ": expected true or false";
  *out = it->get<bool>();
  return std::nullopt;
}

// The "options" object: absent or null is an empty object; anything else but an object is an error.
inline std::optional<std::string> options(const Json& args, Json* out,
                                          std::string_view key = "options") {
  *out = Json::object();
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find(std::string(key));
  if (it == args.end() || it->is_null()) return std::nullopt;
  if (!it->is_object()) return "invalid argument " + std::string(key) + ": expected an object";
  *out = *it;
  return std::nullopt;
}

// A non-negative integer that fits in 32 bits (resource ids).
inline std::optional<std::string> uint32(const Json& args, std::string_view key,
                                         std::uint32_t* out) {
  const auto it = args.is_object() ? args.find(std::string(key)) : args.end();
  if (!args.is_object() || it == args.end() || it->is_null())
    return "missing required argument: " + std::string(key);
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0 &&
      it->get<std::int64_t>() <= 0xffffffffLL) {
    *out = static_cast<std::uint32_t>(it->get<std::int64_t>());
    return std::nullopt;
  }
  if (it->is_number_float()) {
    const double d = it->get<double>();
    if (d >= 0 && d <= 4294967295.0 && d == static_cast<double>(static_cast<std::uint64_t>(d))) {
      *out = static_cast<std::uint32_t>(d);
      return std::nullopt;
    }
  }
  return "invalid argument " + std::string(key) + ": expected a non-negative integer";
}

// A byte string sent as an array of numbers 0..255.
inline std::optional<std::string> bytes(const Json& value, std::string_view key, Bytes* out) {
  if (!value.is_array())
    return "invalid argument " + std::string(key) + ": expected an array of bytes";
  out->clear();
  out->reserve(value.size());
  for (const auto& v : value) {
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 255) {
      return "invalid argument " + std::string(key) + ": expected an array of bytes (0..255)";
    }
    out->push_back(static_cast<std::uint8_t>(v.get<std::int64_t>()));
  }
  return std::nullopt;
}

}  // namespace pemra::args
