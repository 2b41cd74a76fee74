// The framework's window and web-view plugins on GTK: queries of window "main", the zoom of its
// web view and the two internal toggles. They run their GTK calls on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "main/command.h"

namespace pemra {

// Answers the web view of window "main", or null while there is none. Called on the main thread.
using MainViewGetter = std::function<WebKitWebView*()>;

std::unique_ptr<Plugin> make_window_plugin(MainViewGetter main_view);
std::unique_ptr<Plugin> make_webview_plugin(MainViewGetter main_view);

}  // namespace pemra
