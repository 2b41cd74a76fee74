/*
 * Takes log records from the page, checks them and passes them to the host log. A call carries
 * either one record directly in its arguments or a list under "records"; both go through
 * read_record, which turns JSON into a log::Record. The options are only stored on construction,
 * and the log is set up when initialise runs.
 */
#include "main/plugins/log.h"

#include <vector>

#include "main/plugin_base.h"
#include "main/plugins/args.h"

namespace pemra {
namespace {

class LogPlugin final : public TablePlugin {
 public:
  explicit LogPlugin(log::HostLogOptions options)
      : TablePlugin("log"), options_(std::move(options)) {
    add("log", [](const Invoke& inv) { return write(inv); });
  }

  std::optional<std::string> initialise() override { return log::init_host_log(options_); }

 private:
  // One record, or with "records" a list of them in order (the page sends its lines in batches).
  // Every record is checked before any is written, so a batch is written whole or not at all.
  static Reply write(const Invoke& inv) {
    // find is used only on an object. Arguments of another type take the single record path, where
    // read_record reports the missing level.
    const auto records_it = inv.args.is_object() ? inv.args.find("records") : inv.args.end();
    if (!inv.args.is_object() || records_it == inv.args.end() || records_it->is_null()) {
      log::Record record;
      if (auto err = read_record(inv.args, &record)) return Reply::error(*err);
      log::write(record);
      return Reply::json(nullptr);
    }
    if (!records_it->is_array()) return Reply::error("invalid argument records: expected a list");
    // An empty list passes, writes nothing and is answered with null.
    std::vector<log::Record> records(records_it->size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      // The index counts from 0, so a fault in the third record reads "invalid record 2: ...".
      if (auto err = read_record((*records_it)[i], &records[i]))
        return Reply::error("invalid record " + std::to_string(i) + ": " + *err);
    }
    for (const auto& record : records) log::write(record);
    return Reply::json(nullptr);
  }

  static std::optional<std::string> read_record(const Json& args, log::Record* out) {
    const auto level_it = args.is_object() ? args.find("level") : args.end();
    if (!args.is_object() || level_it == args.end() || level_it->is_null())
      return "missing required argument: level";
    // The type is tested before the conversion, so 3.0 and "3" get the same error as the out of
    // range 0 and 6.
    const auto level =
        level_it->is_number_integer() ? page_level(level_it->get<std::int64_t>()) : std::nullopt;
    if (!level) return "invalid argument level: expected 1 (trace) to 5 (error)";
    std::string message;
    if (auto err = args::string(args, "message", &message)) return err;
    // The location becomes part of the record's origin: "app.js:10" gives "webview:app.js:10", and
    // without one it is plain "webview".
    std::string location;
    bool has_location = false;
    if (auto err = args::optional_string(args, "location", &location, &has_location)) return err;
    *out = {*level, has_location ? "webview:" + location : std::string("webview"),
            std::move(message)};
    return std::nullopt;
  }

  log::HostLogOptions options_;
};

}  // namespace

std::optional<log::Level> page_level(std::int64_t n) {
  switch (n) {
    case 1:
      return log::Level::Trace;
    case 2:
      return log::Level::Debug;
    case 3:
      return log::Level::Info;
    case 4:
      return log::Level::Warn;
    case 5:
      return log::Level::Error;
    default:
      return std::nullopt;
  }
}

std::unique_ptr<Plugin> make_log_plugin(log::HostLogOptions options) {
  return std::make_unique<LogPlugin>(std::move(options));
}

}  // namespace pemra
