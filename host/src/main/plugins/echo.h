// A diagnostic plugin for tests of the bridge itself: it hands back exactly what arrived. Only the
// harness and a host started with PEMRA_TEST_SEAMS=1 register it.
//   plugin:echo|echo          -> the JSON arguments
//   plugin:echo|echo_body     -> the raw request body as bytes
//   plugin:echo|echo_request  -> {"args", "headers", "bodyLength", "label", "origin"}
//   plugin:echo|fail          -> an error with the text of args.message
#pragma once

#include <memory>

#include "main/command.h"

namespace pemra {

std::unique_ptr<Plugin> make_echo_plugin();

}  // namespace pemra
