// Verification of minisign signatures (Ed25519 through libsodium): the key id must match, the
// signature must hold over the file (or over its BLAKE2b-512 hash, the pre-hashed form), and the
// global signature must hold over the signature and the trusted comment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main/command.h"

namespace pemra::minisign {

// Decodes base64 text (whitespace ignored); nothing on malformed input.
std::optional<Bytes> base64_decode(std::string_view text);

struct VerifyResult {
  bool ok = false;
  std::string error;            // why it failed
  std::string trusted_comment;  // when it verified
};

// `public_key` is the text of a minisign public-key file (an untrusted comment line, then the key
// line) or the key line alone; `signature` the text of a .minisig file.
VerifyResult verify(const Bytes& message, std::string_view signature, std::string_view public_key);

}  // namespace pemra::minisign
