/*
 * Shows a native GTK file chooser for a request and hands back the chosen paths. The returned
 * backend function posts the work to the main thread and waits there for its result, while the
 * dialog itself stays asynchronous: it is built, connected and shown, and the posted job ends. The
 * user's response arrives later as a signal, whose handler passes the paths on and frees what the
 * dialog needed. An empty result with no error text means the user chose nothing.
 */
#include "main/dialog_gtk.h"

#include <gtk/gtk.h>

#include <cctype>
#include <filesystem>

#include "main/main_thread_gtk.h"

namespace pemra {
namespace {

using Picked = std::optional<std::vector<std::string>>;

// "*.[pP][nN][gG]": the chooser's patterns are case-sensitive, file names on disk are not uniform.
std::string any_case_pattern(const std::string& ext) {
  std::string p = "*.";
  for (unsigned char c : ext) {
    if (std::isalpha(c)) {
      p += '[';
      p += static_cast<char>(std::tolower(c));
      p += static_cast<char>(std::toupper(c));
      p += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // A one-character bracket makes a wildcard literal: "[" becomes "[[]" and "]" becomes "[]]",
      // since a "]" placed first in a bracket stands for itself.
      p += '[';
      p += static_cast<char>(c);
      p += ']';
    } else {
      p += static_cast<char>(c);
    }
  }
  return p;
}

// The caller owns the returned reference; on_response gives it up once the dialog has been
// answered.
GtkFileChooserNative* build(const DialogRequest& r, GtkWindow* parent) {
  GtkFileChooserAction action = r.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : r.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = !r.title.empty() ? r.title : r.save ? "Save" : "Open";
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), parent, action,
                                                             r.save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!r.save) gtk_file_chooser_set_select_multiple(chooser, r.multiple);
  if (r.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // A bare file name (or nothing) starts in the user's documents rather than the working folder.
  const std::filesystem::path start(r.default_path.value_or(""));
  if (!start.is_absolute()) {
    const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    gtk_file_chooser_set_current_folder(chooser, docs ? docs : g_get_home_dir());
  }
  // When saving, "/tmp/a.csv" opens /tmp with the name a.csv filled in, "a.csv" keeps the
  // documents folder set above and fills in the name, and an existing absolute directory sets the
  // folder alone. When opening, a relative path has no effect here.
  if (r.default_path) {
    const std::filesystem::path p(*r.default_path);
    // With an error code the file checks don't throw; a path that can't be examined counts as no
    // directory or as absent.
    std::error_code ec;
    if (p.is_absolute() && std::filesystem::is_directory(p, ec)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    } else {
      if (p.has_parent_path() && p.is_absolute())
        gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
      if (r.save) {
        gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
      } else if (p.is_absolute() && std::filesystem::exists(p, ec)) {
        gtk_file_chooser_set_filename(chooser, p.c_str());
      }
    }
  }
  for (const auto& f : r.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions)
      gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  return dialog;
}

// Lives on the heap from showing the dialog until its response, because the job that shows it
// returns first.
struct Pending {
  GtkFileChooserNative* dialog;
  std::function<void(Picked)> done;
};

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  Picked picked;
  // Any other response, such as cancelling or closing, leaves `picked` without a value.
  if (response == GTK_RESPONSE_ACCEPT) {
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    for (GSList* it = files; it != nullptr; it = it->next) {
      paths.emplace_back(static_cast<char*>(it->data));
      // The list and its strings both belong to the caller, so each string is freed after it is
      // copied.
      g_free(it->data);
    }
    g_slist_free(files);
    picked = std::move(paths);
  }
  pending->done(std::move(picked));
  g_object_unref(pending->dialog);
  delete pending;
}

}  // namespace

DialogBackend gtk_dialog_backend(MainViewGetter main_view) {
  return [main_view](const DialogRequest& request, std::string* error) -> Picked {
    // Two optionals are nested: the outer one is empty when no answer came, the inner one when the
    // user cancelled.
    const auto result =
        on_main_thread_async<Picked>([&request, main_view](std::function<void(Picked)> done) {
          WebKitWebView* view = main_view();
          GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
          GtkWindow* parent = top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
          auto* pending = new Pending{build(request, parent), std::move(done)};
          g_signal_connect(pending->dialog, "response", G_CALLBACK(on_response), pending);
          gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->dialog));
        });
    if (!result) {
      *error = "the application is closing";
      return std::nullopt;
    }
    return *result;
  };
}

}  // namespace pemra
