/*
 * Checks a message against a minisign signature and public key, both given as text. Each text is
 * split into lines and its base64 lines are decoded to bytes whose sizes are checked before any
 * offset into them is used. Both binary forms start with a two-byte algorithm tag and an
 * eight-byte key id, so the key or signature proper begins at byte 10. The first failing check
 * returns its error, and `ok` is set only after both signatures hold.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace pemra::minisign {
namespace {

constexpr std::size_t kKeyIdSize = 8;

// The views point into `text`, which must outlive them. A carriage return before the newline is
// dropped and so are empty lines at the end, so "a\r\n\r\n" gives the single line "a".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

VerifyResult failure(std::string text) {
  VerifyResult r;
  r.error = std::move(text);
  return r;
}

}  // namespace

std::optional<Bytes> base64_decode(std::string_view text) {
  if (sodium_init() < 0) return std::nullopt;
  // Room for the longest possible result: 56 characters give 45 bytes here, enough for the 42 of a
  // public key. The resize below cuts it to the decoded length.
  Bytes out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at a foreign character without failing, so the
  // comparison with the end of the text is what rejects trailing junk.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

VerifyResult verify(const Bytes& message, std::string_view signature, std::string_view public_key) {
  if (sodium_init() < 0) return failure("cannot initialise libsodium");

  // The public key: "Ed" + key id + 32-byte Ed25519 key.
  const auto key_lines = lines_of(public_key);
  if (key_lines.empty()) return failure("malformed public key");
  // The last line is the key whether or not a comment line comes before it.
  const auto key = base64_decode(key_lines.back());
  if (!key || key->size() != 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES || (*key)[0] != 'E' ||
      (*key)[1] != 'd') {
    return failure("malformed public key");
  }

  // The signature file: untrusted comment, signature line, trusted comment, global signature.
  const auto sig_lines = lines_of(signature);
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (sig_lines.size() != 4 || sig_lines[0].rfind("untrusted comment:", 0) != 0 ||
      sig_lines[2].rfind(kTrusted, 0) != 0) {
    return failure("malformed signature");
  }
  const auto sig = base64_decode(sig_lines[1]);
  const auto global = base64_decode(sig_lines[3]);
  if (!sig || sig->size() != 2 + kKeyIdSize + crypto_sign_BYTES || !global ||
      global->size() != crypto_sign_BYTES) {
    return failure("malformed signature");
  }
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  const bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
  if (!prehashed && !legacy) return failure("unsupported signature algorithm");
  // Compared first so that a wrong key gets its own message instead of a general verification
  // failure.
  if (std::memcmp(sig->data() + 2, key->data() + 2, kKeyIdSize) != 0) {
    return failure("the signature was made with another key");
  }
  const std::uint8_t* pk = key->data() + 2 + kKeyIdSize;
  const std::uint8_t* detached = sig->data() + 2 + kKeyIdSize;

  int bad = 0;
  if (prehashed) {
    std::uint8_t hash[crypto_generichash_BYTES_MAX];
    // The pre-hashed form signs the 64-byte hash, so the hash size here must stay at the maximum.
    crypto_generichash(hash, sizeof hash, message.data(), message.size(), nullptr, 0);
    bad = crypto_sign_verify_detached(detached, hash, sizeof hash, pk);
  } else {
    bad = crypto_sign_verify_detached(detached, message.data(), message.size(), pk);
  }
  if (bad != 0) return failure("signature verification failed");

  const std::string_view comment = sig_lines[2].substr(kTrusted.size());
  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // "trusted comment: " prefix.
  Bytes signed_comment(detached, detached + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(),
                                  pk) != 0) {
    return failure("the trusted comment does not verify");
  }
  VerifyResult ok;
  ok.ok = true;
  ok.trusted_comment = std::string(comment);
  return ok;
}

}  // namespace pemra::minisign
