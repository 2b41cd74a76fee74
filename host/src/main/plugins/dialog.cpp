/*
 * Turns an open or save command into a request, hands it to a backend that answers with paths, a
 * cancellation or an error, and admits the picked paths to the shared path scope before replying.
 * The reply is null, one path or an array of paths. A second backend, fed from a file of prepared
 * answers, replaces the given one when an environment variable names that file.
 */
#include "main/plugins/dialog.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "main/plugin_base.h"
#include "main/plugins/args.h"

namespace pemra {
namespace {

class DialogPlugin final : public TablePlugin {
 public:
  DialogPlugin(std::shared_ptr<PathScope> scope, DialogBackend backend)
      : TablePlugin("dialog"), scope_(std::move(scope)), backend_(std::move(backend)) {
    add("open", [this](const Invoke& inv) { return show(inv, false); });
    add("save", [this](const Invoke& inv) { return show(inv, true); });
  }

 private:
  Reply show(const Invoke& inv, bool save) {
    DialogRequest request;
    if (auto err = parse_dialog_request(inv.args, save, &request)) return Reply::error(*err);
    if (!backend_) return Reply::error("file dialogs need the application window");
    std::string error;
    const auto picked = backend_(request, &error);
    // The error text is tested before the result, because a failing backend may also return
    // nullopt, which on its own means a cancelled dialog.
    if (!error.empty()) return Reply::error(error);
    if (!picked) return Reply::json(nullptr);
    std::vector<std::string> paths;
    for (const auto& p : *picked) {
      if (p.empty() || p[0] != '/')
        return Reply::error("the dialog answered a path that is not absolute: " + p);
      // The scope and the page get the same normalised string, so the path the page later sends
      // back is the one that was admitted.
      const std::string n = normal_absolute(p).string();
      scope_->allow_picked(n);
      paths.push_back(n);
    }
    if (paths.empty()) return Reply::json(nullptr);
    // An open with multiple set answers an array even for one path; a save answers a single string
    // whatever multiple says.
    if (request.multiple && !save) return Reply::json(paths);
    return Reply::json(paths.front());
  }

  std::shared_ptr<PathScope> scope_;
  DialogBackend backend_;
};

}  // namespace

Json DialogRequest::to_json() const {
  Json filters_json = Json::array();
  for (const auto& f : filters)
    filters_json.push_back({{"name", f.name}, {"extensions", f.extensions}});
  Json j = {{"kind", save ? "save" : "open"},
            {"multiple", multiple},
            {"directory", directory},
            {"title", title},
            {"filters", filters_json}};
  j["defaultPath"] = default_path ? Json(*default_path) : Json(nullptr);
  return j;
}

// Expects a fresh request: filters are appended to those already in it, and absent options leave
// its fields as they were.
std::optional<std::string> parse_dialog_request(const Json& args, bool save, DialogRequest* out) {
  Json options;
  if (auto err = args::options(args, &options)) return err;
  out->save = save;
  if (auto err = args::optional_bool(options, "multiple", &out->multiple)) return err;
  if (auto err = args::optional_bool(options, "directory", &out->directory)) return err;
  bool has = false;
  if (auto err = args::optional_string(options, "title", &out->title, &has)) return err;
  std::string default_path;
  if (auto err = args::optional_string(options, "defaultPath", &default_path, &has)) return err;
  if (has && !default_path.empty()) out->default_path = default_path;
  if (const auto f = options.find("filters"); f != options.end() && !f->is_null()) {
    if (!f->is_array()) return std::string("invalid option filters: expected an array");
    for (const auto& item : *f) {
      DialogFilter filter;
      // This also refuses an item that is not an object, so the find below runs on objects only.
      if (auto err = args::string(item, "name", &filter.name))
        return "invalid option filters: " + *err;
      const auto ext = item.find("extensions");
      if (ext == item.end() || !ext->is_array())
        return std::string("invalid option filters: expected extensions");
      for (const auto& e : *ext) {
        if (!e.is_string() || e.get<std::string>().empty()) {
          return std::string("invalid option filters: extensions must be non-empty strings");
        }
        std::string s = e.get<std::string>();
        // Only the first dot goes: ".png" becomes "png" and ".tar.gz" becomes "tar.gz". The
        // emptiness check above guarantees that s[0] is a real character.
        if (s[0] == '.') s.erase(0, 1);
        filter.extensions.push_back(s);
      }
      out->filters.push_back(std::move(filter));
    }
  }
  return std::nullopt;
}

DialogBackend queued_dialog_backend(const std::string& queue_file) {
  return [queue_file](const DialogRequest& request,
                      std::string* error) -> std::optional<std::vector<std::string>> {
    // One mutex serves every backend made here, whatever its file, so two calls in this process
    // cannot take the same answer.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // Written before the queue is read, so the request is recorded even when no answer is left.
    std::ofstream(queue_file + ".requests", std::ios::app) << request.to_json().dump() << '\n';
    std::ifstream in(queue_file);
    std::string first, line;
    std::ostringstream rest;
    bool have_first = false;
    while (std::getline(in, line)) {
      if (!have_first) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        first = line;
        have_first = true;
      } else {
        rest << line << '\n';
      }
    }
    in.close();
    if (!have_first) {
      *error = "no prepared dialog answer in " + queue_file;
      return std::nullopt;
    }
    // The answer leaves the queue before it is parsed, so a malformed line is used up too and the
    // next call gets the line after it.
    std::ofstream(queue_file, std::ios::trunc) << rest.str();
    const Json answer = Json::parse(first, nullptr, false);
    if (answer.is_null()) return std::nullopt;
    if (answer.is_string()) return std::vector<std::string>{answer.get<std::string>()};
    if (answer.is_array()) {
      std::vector<std::string> paths;
      for (const auto& p : answer) {
        if (!p.is_string()) break;
        paths.push_back(p.get<std::string>());
      }
      // An element that is not a string ends the loop early and the counts differ: ["/a", 1] gives
      // 1 against 2 and falls through to the error. An empty array passes, and the plugin then
      // answers null.
      if (paths.size() == answer.size()) return paths;
    }
    *error = "malformed prepared dialog answer: " + first;
    return std::nullopt;
  };
}

std::unique_ptr<Plugin> make_dialog_plugin(std::shared_ptr<PathScope> scope, DialogBackend native) {
  if (const char* queue = std::getenv("PEMRA_TEST_DIALOG_QUEUE");
      queue != nullptr && *queue != '\0') {
    native = queued_dialog_backend(queue);
  }
  return std::make_unique<DialogPlugin>(std::move(scope), std::move(native));
}

}  // namespace pemra
