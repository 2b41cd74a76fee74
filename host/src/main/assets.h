// The page files embedded in the executable, brotli-compressed, looked up by exact path through a
// perfect hash table that the build generates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "main/command.h"

namespace pemra {

struct EmbeddedAsset {
  std::string_view path;     // "/index.html", "/assets/index-<hash>.js", ...
  const std::uint8_t* data;  // brotli stream
  std::size_t size;          // stored (compressed) bytes
  std::size_t raw_size;      // served bytes
  std::string_view mime;     // content type served with it
};

// FNV-1a over the path, started from `seed`, its high half folded into the low one; the generator
// picks a seed without collisions.
std::uint64_t asset_hash(std::string_view path, std::uint64_t seed);

class AssetTable {
 public:
  // `slots[i]` is an index into `assets` or -1; its size is a power of two.
  AssetTable(std::span<const EmbeddedAsset> assets, std::span<const std::int32_t> slots,
             std::uint64_t seed, std::string_view startup_script_hash);

  const EmbeddedAsset* find(std::string_view path) const;
  // The decompressed file, or nothing for a path that is not in the table.
  std::optional<Bytes> get(std::string_view path) const;

  std::span<const EmbeddedAsset> assets() const { return assets_; }
  // SHA-256 of index.html's inline start-up script in policy source form: 'sha256-<base64>'.
  std::string_view startup_script_hash() const { return startup_script_hash_; }

 private:
  std::span<const EmbeddedAsset> assets_;
  std::span<const std::int32_t> slots_;
  std::uint64_t seed_;
  std::string_view startup_script_hash_;
};

// The table generated from the built page (linked from the generated source).
const AssetTable& embedded_assets();

// Content type for a path by its extension.
std::string_view mime_for_path(std::string_view path);

}  // namespace pemra
