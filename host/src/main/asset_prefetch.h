// The page's files decompressed ahead, on a thread of their own, while GTK and the web view start
// up: the page's first requests take them ready instead of decompressing on the main loop. There
// the script took about 16 ms, and the style sheet's request, which the script waits for before it
// runs, waited behind it.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "main/assets.h"

namespace pemra {

class AssetPrefetch {
 public:
  // Starts decompressing every file of `assets` (which outlives it), the smallest first: the page
  // before the files it names.
  explicit AssetPrefetch(const AssetTable& assets);
  ~AssetPrefetch();
  AssetPrefetch(const AssetPrefetch&) = delete;
  AssetPrefetch& operator=(const AssetPrefetch&) = delete;

  // The file decompressed ahead, waiting for it if it is still being decompressed; once only,
  // since the bytes move to the caller. Nothing for a path not in the table, a file already taken
  // or one that did not decompress: the caller decompresses it itself.
  std::optional<Bytes> take(std::string_view path);

 private:
  struct Entry {
    bool ready = false;
    bool decompressed = false;
    Bytes bytes;
  };
  std::mutex mutex_;
  std::condition_variable ready_;
  std::map<std::string, Entry, std::less<>> files_;
  std::thread thread_;
};

}  // namespace pemra
