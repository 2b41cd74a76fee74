// The native file chooser (GtkFileChooserNative) behind plugin:dialog, shown on the main thread
// over window "main".
#pragma once

#include "main/plugins/dialog.h"
#include "main/window_gtk.h"

namespace pemra {

DialogBackend gtk_dialog_backend(MainViewGetter main_view);

}  // namespace pemra
