// Signatures made by the real minisign tool with a key pair generated for this test run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "updater/minisign.h"

namespace pemra {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Returns the status from std::system, which is 0 only when the command succeeded. The tool's
// output is discarded, so a failed setup step shows only as a nonzero status.
int sh(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// Makes two key pairs, one package and three signatures once for the whole suite, and tests read
// them back from `dir_`. The minisign program must be on the PATH, since signing is done by the
// tool and only verifying by the code under test.
class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    dir_ =
        new fs::path(fs::temp_directory_path() / ("pemra-minisign-" + std::to_string(::getpid())));
    fs::create_directories(*dir_);
    const std::string d = dir_->string();
    // -W makes a key without a password, so that neither this step nor the signing below stops at
    // a prompt.
    ASSERT_EQ(sh("minisign -G -W -p " + d + "/a.pub -s " + d + "/a.key"), 0) << "minisign missing?";
    ASSERT_EQ(sh("minisign -G -W -p " + d + "/b.pub -s " + d + "/b.key"), 0);
    Bytes package(100000);
    for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<std::uint8_t>(i * 7);
    package[0] = 0;
    write_bytes(*dir_ / "pkg", package);
    ASSERT_EQ(sh("minisign -S -s " + d + "/a.key -m " + d + "/pkg -x " + d +
                 "/pkg.minisig -t 'pemra 1.0.6'"),
              0);
    // -l signs in the legacy format, over the file itself and not over its hash. The verifier must
    // accept both formats.
    ASSERT_EQ(sh("minisign -S -l -s " + d + "/a.key -m " + d + "/pkg -x " + d +
                 "/pkg.legacy.minisig -t 'pemra 1.0.6'"),
              0);
    // Signed with key b and without the fixed trusted comment, which is not needed because this
    // signature is used only where verifying must fail.
    ASSERT_EQ(sh("minisign -S -s " + d + "/b.key -m " + d + "/pkg -x " + d + "/pkg.b.minisig"), 0);
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  static Bytes package() {
    const std::string s = read_text(*dir_ / "pkg");
    return Bytes(s.begin(), s.end());
  }
  static std::string file(const char* name) { return read_text(*dir_ / name); }
  static fs::path* dir_;
};
fs::path* Minisign::dir_ = nullptr;

TEST_F(Minisign, AcceptsOnlyTheRightFileKeyAndComment) {
  const Bytes pkg = package();
  Bytes tampered = pkg;
  // One flipped bit, with the length unchanged, so only the signature check can notice it.
  tampered[500] ^= 1;
  const std::string sig = file("pkg.minisig");
  std::string other_comment = sig;
  // Both texts are 11 characters long. Only the trusted comment changes, so the signature over the
  // file still matches and the second signature, which covers the comment, must catch it.
  other_comment.replace(other_comment.find("pemra 1.0.6"), 11, "pemra 9.9.9");
  // The key id of key a on a signature made with key b.
  const std::string pub_a = file("a.pub");
  const std::string pub_b = file("b.pub");

  // `error` is compared only when `ok` is false, so accepted cases leave it empty.
  struct Case {
    const char* name;
    Bytes message;
    std::string signature;
    std::string key;
    bool ok;
    const char* error;
  };
  // "key line alone" cuts the comment line off the public key, so both the whole file and the bare
  // key are accepted. A key mismatch has its own message in both directions, apart from a
  // signature that fails to verify.
  const Case cases[] = {
      {"pre-hashed", pkg, sig, pub_a, true, ""},
      {"legacy", pkg, file("pkg.legacy.minisig"), pub_a, true, ""},
      {"key line alone", pkg, sig, pub_a.substr(pub_a.find('\n') + 1), true, ""},
      {"tampered file", tampered, sig, pub_a, false, "signature verification failed"},
      {"legacy, tampered", tampered, file("pkg.legacy.minisig"), pub_a, false,
       "signature verification failed"},
      {"other key", pkg, sig, pub_b, false, "the signature was made with another key"},
      {"signed by other key", pkg, file("pkg.b.minisig"), pub_a, false,
       "the signature was made with another key"},
      {"trusted comment changed", pkg, other_comment, pub_a, false,
       "the trusted comment does not verify"},
      {"no signature", pkg, "", pub_a, false, "malformed signature"},
      {"garbage key", pkg, sig, "untrusted comment: x\nnot base64!\n", false,
       "malformed public key"},
  };
  for (const auto& c : cases) {
    const auto r = minisign::verify(c.message, c.signature, c.key);
    EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.error;
    if (!c.ok) EXPECT_EQ(r.error, c.error) << c.name;
    if (c.ok) EXPECT_EQ(r.trusted_comment, "pemra 1.0.6") << c.name;
  }
}

}  // namespace
}  // namespace pemra
