// A clipboard owner for the end-to-end tests: offers the display's clipboard in several forms at
// once, as a desktop program does (text and a picture of it, say), which xclip cannot. Each form
// answers only under its own type.
//   pemra-clipboard-owner <type>=<file> [<type>=<file> ...]
// Prints "owning" once it owns the clipboard; serves until another program takes it or it is
// ended.
#include <gtk/gtk.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Form {
  std::string type;
  std::string bytes;
};

std::vector<Form> forms;

void get_form(GtkClipboard*, GtkSelectionData* selection, guint index, gpointer) {
  const Form& form = forms.at(index);
  gtk_selection_data_set(selection, gdk_atom_intern(form.type.c_str(), FALSE), 8,
                         reinterpret_cast<const guchar*>(form.bytes.data()),
                         static_cast<gint>(form.bytes.size()));
}

void lost(GtkClipboard*, gpointer) {
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv) || argc < 2) {
    std::fprintf(stderr, "usage: %s <type>=<file> [...] (needs a display)\n", argv[0]);
    return 2;
  }
  std::vector<GtkTargetEntry> targets;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    std::ifstream in(arg.substr(eq + 1), std::ios::binary);
    if (eq == std::string::npos || !in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
    forms.push_back({arg.substr(0, eq), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  for (std::size_t i = 0; i < forms.size(); ++i) {
    targets.push_back({const_cast<gchar*>(forms[i].type.c_str()), 0, static_cast<guint>(i)});
  }
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!gtk_clipboard_set_with_data(clipboard, targets.data(), static_cast<guint>(targets.size()),
                                   get_form, lost, nullptr)) {
    std::fprintf(stderr, "cannot take the clipboard\n");
    return 1;
  }
  std::printf("owning\n");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
