// plugin:clipboard on GTK: the display's clipboard, read on the main thread without holding a
// worker while its owner answers.
#pragma once

#include <memory>

#include "main/command.h"
#include "main/executor.h"

namespace pemra {

// `post` runs a job on a worker (the PNG encoding of an image the clipboard offers in another
// form, which would otherwise stall the window).
std::unique_ptr<Plugin> make_clipboard_plugin(Executor post);

}  // namespace pemra
