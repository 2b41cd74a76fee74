#include "main/assets.h"

#include <brotli/decode.h>

#include <vector>

namespace pemra {

std::uint64_t asset_hash(std::string_view path, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
  for (unsigned char c : path) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  // FNV-1a's low bits depend only on the low bits of the seed and of each byte, so two paths
  // that differ only in higher bits would share a slot whatever the seed: mix the high bits down.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

AssetLayout asset_layout(std::span<const std::string> paths) {
  std::size_t slots = 1;
  while (slots < paths.size() * 2) slots <<= 1;
  for (;; slots <<= 1) {
    for (std::uint64_t seed = 0; seed < 4096; ++seed) {
      std::vector<bool> used(slots, false);
      bool ok = true;
      for (const auto& p : paths) {
        const std::size_t slot = asset_hash(p, seed) & (slots - 1);
        if (used[slot]) {
          ok = false;
          break;
        }
        used[slot] = true;
      }
      if (ok) return {slots, seed};
    }
  }
}

AssetTable::AssetTable(std::span<const EmbeddedAsset> assets, std::span<const std::int32_t> slots,
                       std::uint64_t seed, std::string_view startup_script_hash)
    : assets_(assets), slots_(slots), seed_(seed), startup_script_hash_(startup_script_hash) {}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
  if (slots_.empty()) return nullptr;
  const std::int32_t index = slots_[asset_hash(path, seed_) & (slots_.size() - 1)];
  if (index < 0 || static_cast<std::size_t>(index) >= assets_.size()) return nullptr;
  const EmbeddedAsset& asset = assets_[static_cast<std::size_t>(index)];
  return asset.path == path ? &asset : nullptr;
}

std::optional<Bytes> AssetTable::get(std::string_view path) const {
  const EmbeddedAsset* asset = find(path);
  if (asset == nullptr) return std::nullopt;
  Bytes out(asset->raw_size);
  std::size_t out_size = out.size();
  if (BrotliDecoderDecompress(asset->size, asset->data, &out_size, out.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != asset->raw_size) {
    return std::nullopt;
  }
  return out;
}

std::string_view mime_for_path(std::string_view path) {
  struct Entry {
    std::string_view ext, mime;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& e : kTypes) {
    if (path.size() >= e.ext.size() && path.substr(path.size() - e.ext.size()) == e.ext)
      return e.mime;
  }
  return "application/octet-stream";
}

}  // namespace pemra
