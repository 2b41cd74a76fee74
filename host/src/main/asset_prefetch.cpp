/*
 * Decompresses the embedded files on one thread and hands each over once through a map guarded by
 * `mutex_`, with `ready_` waking callers that came too early.
 */
#include "main/asset_prefetch.h"

#include <algorithm>
#include <vector>

namespace pemra {

AssetPrefetch::AssetPrefetch(const AssetTable& assets) {
  std::vector<const EmbeddedAsset*> order;
  for (const EmbeddedAsset& asset : assets.assets()) {
    order.push_back(&asset);
    // Every path gets its entry before the thread starts, so take() can tell an unknown path from
    // one still pending.
    files_.emplace(std::string(asset.path), Entry{});
  }
  std::ranges::sort(order, {}, [](const EmbeddedAsset* asset) { return asset->raw_size; });
  thread_ = std::thread([this, &assets, order = std::move(order)] {
    for (const EmbeddedAsset* asset : order) {
      std::optional<Bytes> bytes = assets.get(asset->path);
      const std::lock_guard lock(mutex_);
      Entry& entry = files_.find(asset->path)->second;
      if (bytes) {
        entry.bytes = std::move(*bytes);
        entry.decompressed = true;
      }
      // Set after a failed decompression too; otherwise take() would wait forever for that file.
      entry.ready = true;
      ready_.notify_all();
    }
  });
}

AssetPrefetch::~AssetPrefetch() {
  thread_.join();
}

std::optional<Bytes> AssetPrefetch::take(std::string_view path) {
  std::unique_lock lock(mutex_);
  const auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  ready_.wait(lock, [&] { return it->second.ready; });
  Entry entry = std::move(it->second);
  files_.erase(it);
  if (!entry.decompressed) return std::nullopt;
  return std::move(entry.bytes);
}

}  // namespace pemra
