// plugin:crypto: Argon2id for the page's password derivation. The page cannot run the lanes in
// parallel (its workers share no memory), the host can: each derivation runs on the plugin's own
// thread with one thread per lane, so no command worker waits for it.
//
//   argon2id: body = the password's UTF-8 bytes; header "params" = JSON {salt: [bytes],
//             memorySize (KiB), iterations, parallelism, hashLength}; answers the raw hash
//             (Argon2id version 0x13, no secret key, no associated data).
#pragma once

#include <memory>

#include "main/command.h"

namespace pemra {

std::unique_ptr<Plugin> make_crypto_plugin();

}  // namespace pemra
