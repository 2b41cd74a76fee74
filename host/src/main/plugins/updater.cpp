/*
 * Offers updates to the page in two steps. `check` asks the configured endpoints in turn, stores
 * an acceptable record under a fresh id and answers with that id; `download_and_install` takes the
 * id, fetches the stored record's package and hands it to the installer with signature and key. An
 * install therefore needs an earlier check by the same plugin object, as the records live only in
 * its memory. Separate mutexes guard the record table and the installation.
 */
#include "main/plugins/updater.h"

#include <curl/curl.h>

#include <map>
#include <mutex>
#include <tuple>

#include "main/plugin_base.h"
#include "main/plugins/args.h"
#include "main/restart.h"
#include "updater/install.h"
#include "updater/minisign.h"

namespace pemra {
namespace {

constexpr std::size_t kMaxPackage = 512u * 1024 * 1024;

struct Fetched {
  long status = 0;
  Bytes body;
};

// libcurl calls this for each piece that arrives and takes a return other than the piece's size as
// an error. The limit is 536870912 bytes in total: with 536870900 stored, a piece of 12 still fits
// and one of 13 does not.
size_t collect(char* data, size_t size, size_t n, void* user) {
  auto* out = static_cast<Bytes*>(user);
  if (out->size() + size * n > kMaxPackage) return 0;  // aborts the transfer
  out->insert(out->end(), data, data + size * n);
  return size * n;
}

// Returns an error text only when the transfer itself fails; a 404 counts as done, so callers must
// look at `status`. The body is appended to, so `out` has to start empty.
std::optional<std::string> get(const std::string& url, Fetched* out) {
  CURL* e = curl_easy_init();
  if (e == nullptr) return std::string("cannot create an HTTP transfer");
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &out->body);
  const CURLcode rc = curl_easy_perform(e);
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &out->status);
  curl_easy_cleanup(e);
  // The buffer can stay empty on an error; the general text for the code is used then.
  if (rc != CURLE_OK) return std::string(error[0] != '\0' ? error : curl_easy_strerror(rc));
  return std::nullopt;
}

// A missing key and a value of another type both give an empty string, so callers need one test
// for both.
std::string text_of(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

struct Update {
  std::string version, date, body, url, signature;
  nlohmann::json raw;
};

class UpdaterPlugin final : public TablePlugin {
 public:
  explicit UpdaterPlugin(UpdaterSetup setup) : TablePlugin("updater"), setup_(std::move(setup)) {
    add("check", [this](const Invoke&) { return check(); });
    add("download_and_install", [this](const Invoke& inv) { return download_and_install(inv); });
  }

 private:
  // A failed transfer or an unexpected status moves on to the next endpoint; the first 200 or 204
  // answer is final, even if its record is malformed. When all fail, the text of the last failure
  // is answered.
  Reply check() {
    const auto current = parse_semver(setup_.current_version);
    std::string last_error = "no update endpoint is configured";
    for (const auto& tmpl : setup_.config.endpoints) {
      const std::string url =
          fill_update_url(tmpl, update_target(), update_arch(), setup_.current_version);
      Fetched f;
      if (auto err = get(url, &f)) {
        last_error = "update check failed: " + *err;
        continue;
      }
      if (f.status == 204) return Reply::json(nullptr);
      if (f.status != 200) {
        last_error = "update endpoint answered " + std::to_string(f.status);
        continue;
      }
      const auto j = nlohmann::json::parse(f.body.begin(), f.body.end(), nullptr, false);
      if (j.is_discarded() || !j.is_object()) return Reply::error("malformed update record");
      Update u;
      u.raw = j;
      u.version = text_of(j, "version");
      if (!u.version.empty() && u.version[0] == 'v') u.version.erase(0, 1);
      u.date = text_of(j, "pub_date");
      u.body = text_of(j, "notes");
      // Either the package of this platform under "platforms", or one package for all.
      nlohmann::json package = j;
      const std::string platform = std::string(update_target()) + "-" + std::string(update_arch());
      if (const auto p = j.find("platforms"); p != j.end() && p->is_object()) {
        const auto mine = p->find(platform);
        // A record that lists platforms but not this one means there is nothing to install here,
        // which is not an error.
        if (mine == p->end() || !mine->is_object()) return Reply::json(nullptr);
        package = *mine;
      }
      u.url = text_of(package, "url");
      u.signature = text_of(package, "signature");
      const auto offered = parse_semver(u.version);
      if (!offered || u.url.empty() || u.signature.empty()) {
        return Reply::error("malformed update record");
      }
      const auto newer = [](const SemVer& a, const SemVer& b) {
        // Compares major, then minor, then patch: 2.0.0 is newer than 1.9.9. Equal versions are
        // not newer, so they answer null.
        return std::tie(a.major, a.minor, a.patch) > std::tie(b.major, b.minor, b.patch);
      };
      if (current && !newer(*offered, *current)) return Reply::json(nullptr);
      std::lock_guard lock(mutex_);
      const std::uint32_t rid = next_rid_++;
      // Filled before `u` is moved into the table, after which its strings can no longer be relied
      // on.
      Json record = {{"rid", rid},           {"currentVersion", setup_.current_version},
                     {"version", u.version}, {"date", u.date},
                     {"body", u.body},       {"rawJson", Json(u.raw)}};
      updates_[rid] = std::move(u);
      return Reply::json(std::move(record));
    }
    return Reply::error(last_error);
  }

  Reply download_and_install(const Invoke& inv) {
    std::uint32_t rid = 0;
    if (auto err = args::uint32(inv.args, "rid", &rid)) return Reply::error(*err);
    Update u;
    {
      // The record is copied out so that the lock is not held through the download. The entry
      // stays in the table, so the same id can be tried again after a failure.
      std::lock_guard lock(mutex_);
      const auto it = updates_.find(rid);
      if (it == updates_.end()) return Reply::error("unknown update id " + std::to_string(rid));
      u = it->second;
    }
    // Key and signature are decoded before the download, so a missing key or an undecodable
    // signature fails without fetching the package.
    const auto key = minisign::base64_decode(setup_.config.pubkey);
    if (setup_.config.pubkey.empty() || !key) {
      return Reply::error("this build has no update key: updates cannot be verified");
    }
    const auto signature = minisign::base64_decode(u.signature);
    if (!signature) return Reply::error("update refused: malformed signature");
    Fetched f;
    if (auto err = get(u.url, &f)) return Reply::error("update download failed: " + *err);
    if (f.status != 200) {
      return Reply::error("update download failed: the server answered " +
                          std::to_string(f.status));
    }
    std::lock_guard install_lock(install_mutex_);  // one installation at a time
    const std::string target = setup_.target_file.empty() ? program_path() : setup_.target_file;
    if (auto err =
            updater::install_update(f.body, std::string(signature->begin(), signature->end()),
                                    std::string(key->begin(), key->end()), target)) {
      return Reply::error(*err);
    }
    return Reply::json(nullptr);
  }

  UpdaterSetup setup_;
  std::mutex mutex_;
  std::mutex install_mutex_;
  std::uint32_t next_rid_ = 1;
  std::map<std::uint32_t, Update> updates_;
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin(UpdaterSetup setup) {
  return std::make_unique<UpdaterPlugin>(std::move(setup));
}

}  // namespace pemra
