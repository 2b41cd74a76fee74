#include "main/assets.h"

#include <brotli/decode.h>

namespace pemra {

std::uint64_t asset_hash(std::string_view path, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
  for (unsigned char c : path) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  // FNV's low bits depend only on the low bits before them, so without this the table's slots
  // (the low bits) would follow the seed's lowest bits alone: a few seeds, and for some paths none
  // without a collision. The high half folded in makes every seed bit count.
  return h ^ (h >> 32);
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
