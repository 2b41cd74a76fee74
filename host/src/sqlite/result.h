// A value or an error text: how the database layer reports failures to its callers.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace pemra::sqlite {

template <class T>
class Result {
 public:
  static Result ok(T value) {
    Result r;
    r.value_.emplace(std::move(value));
    return r;
  }
  static Result fail(std::string message) {
    Result r;
    r.error_ = std::move(message);
    return r;
  }
  bool ok() const { return value_.has_value(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T take() { return std::move(*value_); }
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

using Status = Result<std::monostate>;
inline Status ok_status() {
  return Status::ok({});
}

}  // namespace pemra::sqlite
