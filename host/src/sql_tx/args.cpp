/*
 * Each reader looks its key up through member, tests the JSON type and range, and only then
 * converts, so a bad value becomes an error text naming the command and the argument. A missing
 * key and arguments that are no object look the same to a reader: seq_arg takes them as no place
 * given, the other readers refuse.
 */
#include "sql_tx/args.h"

namespace pemra::args {
namespace {

template <class T>
sqlite::Result<T> refuse(std::string_view command, std::string_view key, std::string_view want) {
  return sqlite::Result<T>::fail("command " + std::string(command) + ": argument " +
                                 std::string(key) + " must be " + std::string(want));
}

// The pointer leads into `args`. A key present with JSON null gives a pointer, not nullptr, so
// seq_arg refuses it.
const Json* member(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(std::string(key));
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

bool is_non_negative_integer(const Json& v) {
  // The unsigned test comes first because get<std::int64_t>() would turn 18446744073709551615 into
  // -1. The signed branch admits values stored as signed though not negative.
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

sqlite::Result<std::string> string_arg(const Json& args, std::string_view command,
                                       std::string_view key) {
  const Json* v = member(args, key);
  if (v == nullptr || !v->is_string()) return refuse<std::string>(command, key, "a string");
  return sqlite::Result<std::string>::ok(v->get<std::string>());
}

sqlite::Result<std::uint64_t> u64_arg(const Json& args, std::string_view command,
                                      std::string_view key) {
  const Json* v = member(args, key);
  // Fractions and exponents make a float, which is refused even when integral; so are negatives.
  if (v == nullptr || !is_non_negative_integer(*v)) {
    return refuse<std::uint64_t>(command, key, "an integer from 0 to 18446744073709551615");
  }
  return sqlite::Result<std::uint64_t>::ok(v->get<std::uint64_t>());
}

sqlite::Result<std::optional<std::uint64_t>> seq_arg(const Json& args, std::string_view command,
                                                     std::string_view key) {
  using R = sqlite::Result<std::optional<std::uint64_t>>;
  const Json* v = member(args, key);
  if (v == nullptr) return R::ok(std::nullopt);
  // The type is tested before get, which throws on a string or an array. Place 0 belongs to the
  // begin.
  if (!is_non_negative_integer(*v) || v->get<std::uint64_t>() == 0) {
    return refuse<std::optional<std::uint64_t>>(command, key,
                                                "an integer from 1 to 18446744073709551615");
  }
  return R::ok(v->get<std::uint64_t>());
}

sqlite::Result<const Json*> array_arg(const Json& args, std::string_view command,
                                      std::string_view key) {
  const Json* v = member(args, key);
  if (v == nullptr || !v->is_array()) return refuse<const Json*>(command, key, "an array");
  return sqlite::Result<const Json*>::ok(v);
}

}  // namespace pemra::args
