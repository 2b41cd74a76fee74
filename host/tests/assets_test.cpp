#include "main/assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "main/asset_prefetch.h"

namespace pemra {
namespace {

namespace fs = std::filesystem;

Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AssetTable, ServesEveryBuiltFileByteForByte) {
  const fs::path dist = PEMRA_PAGE_DIST;
  std::set<std::string> built;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = "/" + fs::relative(entry.path(), dist).generic_string();
    built.insert(path);
    const auto served = embedded_assets().get(path);
    ASSERT_TRUE(served.has_value()) << path;
    EXPECT_EQ(*served, read_file(entry.path())) << path;
    EXPECT_LT(embedded_assets().find(path)->size, served->size())
        << path << " is stored compressed";
  }
  EXPECT_EQ(built.size(), embedded_assets().assets().size());
}

TEST(AssetTable, HoldsOnePageOneStyleSheetThePagesScriptAndItsWorkersScript) {
  int html = 0, css = 0, page_js = 0, worker_js = 0;
  for (const auto& a : embedded_assets().assets()) {
    html += a.path == "/index.html";
    css += a.path.ends_with(".css");
    const bool js = a.path.ends_with(".js");
    page_js += js && a.path.starts_with("/assets/index-");
    worker_js += js && a.path.starts_with("/assets/versionWorker.worker-");
    // A module worker's script is refused unless it is served as JavaScript.
    if (js) EXPECT_EQ(a.mime, "text/javascript; charset=utf-8") << a.path;
  }
  EXPECT_EQ(html, 1);
  EXPECT_EQ(css, 1);
  EXPECT_EQ(page_js, 1);
  EXPECT_EQ(worker_js, 1);
  EXPECT_EQ(embedded_assets().assets().size(), 4u);
  EXPECT_EQ(embedded_assets().find("/index.html")->mime, "text/html; charset=utf-8");
}

// Names of one build for which the seed search once never ended: every seed put two of them in
// one of the eight slots.
TEST(AssetHash, SomeSmallSeedSeparatesThreeNamesInEightSlots) {
  const std::vector<std::string> paths = {"/assets/index-kffQnyAN.css", "/assets/index-pDesmepW.js",
                                          "/index.html"};
  bool found = false;
  for (std::uint64_t seed = 0; seed < 64 && !found; ++seed) {
    std::set<std::uint64_t> used;
    for (const auto& p : paths) used.insert(asset_hash(p, seed) & 7);
    found = used.size() == paths.size();
  }
  EXPECT_TRUE(found);
}

TEST(AssetTable, UnknownPathsYieldNothing) {
  for (const char* path :
       {"/nope", "", "/", "index.html", "/index.html/", "/INDEX.HTML", "/assets/"}) {
    EXPECT_FALSE(embedded_assets().get(path).has_value()) << path;
  }
}

TEST(AssetPrefetch, HandsEachFileOverOnceAsTheTableServesIt) {
  AssetPrefetch prefetched(embedded_assets());
  // The script first: it is decompressed last, so this waits for the thread.
  std::vector<std::string_view> paths;
  for (const auto& a : embedded_assets().assets()) paths.push_back(a.path);
  std::ranges::sort(paths, [](std::string_view a, std::string_view b) {
    return embedded_assets().find(a)->raw_size > embedded_assets().find(b)->raw_size;
  });
  for (std::string_view path : paths) {
    const auto taken = prefetched.take(path);
    ASSERT_TRUE(taken.has_value()) << path;
    EXPECT_EQ(*taken, *embedded_assets().get(path)) << path;
    EXPECT_FALSE(prefetched.take(path).has_value()) << path << " taken twice";
  }
  EXPECT_FALSE(prefetched.take("/nope").has_value());
  // One whose files nobody takes ends all the same.
  AssetPrefetch untouched(embedded_assets());
}

TEST(AssetTable, RecordsTheStartupScriptHashInPolicyForm) {
  const std::string_view hash = embedded_assets().startup_script_hash();
  ASSERT_EQ(hash.size(), 53u);
  EXPECT_TRUE(hash.starts_with("'sha256-"));
  EXPECT_TRUE(hash.ends_with("='"));
}

}  // namespace
// Built file names carry a content hash, so any page change can bring paths that differ only in
// a character's higher bits; the layout must still give each its own slot, and always end.
TEST(AssetLayout, GivesEveryPathASlotOfItsOwn) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"/index.html"},
      {"/assets/index-A.js", "/assets/index-I.js", "/index.html"},
      {"/a", "/q", "/A", "/Q", "/!", "/1"},
  };
  for (const auto& paths : cases) {
    const AssetLayout layout = asset_layout(paths);
    EXPECT_EQ(layout.slots & (layout.slots - 1), 0u) << "a power of two";
    EXPECT_GE(layout.slots, paths.size() * 2);
    std::set<std::size_t> used;
    for (const auto& p : paths) used.insert(asset_hash(p, layout.seed) & (layout.slots - 1));
    EXPECT_EQ(used.size(), paths.size());
  }
  // The mixed hash separates such paths in the smallest table already.
  EXPECT_EQ(asset_layout(cases[2]).slots, 8u);
}

}  // namespace pemra
