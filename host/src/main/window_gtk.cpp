/*
 * Answers a page's window and web view commands by asking GTK, GDK and WebKit about the single
 * window labelled "main". Two plugin classes register a handler for each command name; their
 * common base checks the label, switches to the main thread, finds the window that contains the
 * web view and then runs the handler. GTK measures in logical units, so sizes and positions are
 * multiplied by the integer scale factor before they are sent. Most handlers only read state,
 * while a few toggle maximising or the inspector or set the zoom.
 */
#include "main/window_gtk.h"

#include <gtk/gtk.h>

#include <cmath>
#include <string>

#include "main/main_thread_gtk.h"
#include "main/plugin_base.h"
#include "main/plugins/args.h"

namespace pemra {
namespace {

constexpr const char* kMainLabel = "main";

Json position(int x, int y) {
  return {{"x", x}, {"y", y}};
}
Json size(int w, int h) {
  return {{"width", w}, {"height", h}};
}

Json monitor_json(GdkMonitor* monitor) {
  // Turns a missing monitor into JSON null, so callers can pass on a lookup's result without
  // testing it.
  if (monitor == nullptr) return nullptr;
  GdkRectangle geo, work;
  gdk_monitor_get_geometry(monitor, &geo);
  gdk_monitor_get_workarea(monitor, &work);
  // One factor serves both rectangles: at scale 2 a monitor of 1920 by 1080 logical units is
  // reported as 3840 by 2160.
  const int s = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? Json(model) : Json(nullptr)},
          {"position", position(geo.x * s, geo.y * s)},
          {"size", size(geo.width * s, geo.height * s)},
          {"workArea",
           {{"position", position(work.x * s, work.y * s)},
            {"size", size(work.width * s, work.height * s)}}},
          {"scaleFactor", s}};
}

// The label a command is about: its `label` argument, else the calling web view's.
std::optional<std::string> target_label(const Invoke& inv, std::string* label) {
  // Keeps a label that was not given apart from one that was, even an empty one; only the first
  // falls back to the caller's.
  bool present = false;
  if (auto err = args::optional_string(inv.args, "label", label, &present)) return err;
  if (!present) *label = inv.webview_label;
  // Applies to the fallback as well, so a call from a web view with another label fails unless it
  // names "main".
  if (*label != kMainLabel) return "window not found: " + *label;
  return std::nullopt;
}

// A GTK query of window "main", run on the main thread.
using WindowQuery = std::function<Reply(GtkWindow* window, WebKitWebView* view, const Invoke& inv)>;

// Gives its subclasses `query`, so that a handler starts on the main thread with a window and a
// view that are not null.
class GtkPlugin : public TablePlugin {
 public:
  GtkPlugin(std::string name, MainViewGetter main_view)
      : TablePlugin(std::move(name)), main_view_(std::move(main_view)) {}

 protected:
  void query(std::string command, WindowQuery q) {
    add(std::move(command), [this, q = std::move(q)](const Invoke& inv) {
      std::string label;
      // Needs no GTK, so a wrong label is refused before the switch to the main thread.
      if (auto err = target_label(inv, &label)) return Reply::error(*err);
      // The lambda uses `label` and `inv` by reference, so it must not run after this call has
      // returned.
      auto reply = on_main_thread<Reply>([&]() {
        // Fetched anew for each command, on the main thread, because the view can be absent; that
        // case ends in the "window not found" reply.
        WebKitWebView* view = main_view_();
        GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
        // For a widget outside any window, GTK returns its topmost ancestor instead of null, so
        // the type has to be tested too.
        if (top == nullptr || !GTK_IS_WINDOW(top))
          return Reply::error("window not found: " + label);
        return q(GTK_WINDOW(top), view, inv);
      });
      // No reply means the lambda's result never came back, which is reported as the application
      // closing.
      return reply ? *reply : Reply::error("the application is closing");
    });
  }

 private:
  MainViewGetter main_view_;
};

// A window that is not realized has no GdkWindow; it gives no flags, so the state queries built on
// this answer false.
GdkWindowState state_of(GtkWindow* w) {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
  return gw ? gdk_window_get_state(gw) : static_cast<GdkWindowState>(0);
}

class WindowPlugin final : public GtkPlugin {
 public:
  explicit WindowPlugin(MainViewGetter main_view) : GtkPlugin("window", std::move(main_view)) {
    // Registered with `add`, not `query`: the answer is fixed, so it needs neither a label nor the
    // main thread.
    add("get_all_windows", [](const Invoke&) { return Reply::json(Json::array({kMainLabel})); });
    query("title", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      const char* t = gtk_window_get_title(w);
      return Reply::json(t ? t : "");
    });
    query("scale_factor", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      return Reply::json(static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(w))));
    });
    query("inner_size", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      const int s = gtk_widget_get_scale_factor(GTK_WIDGET(w));
      return Reply::json(size(gtk_widget_get_allocated_width(GTK_WIDGET(w)) * s,
                              gtk_widget_get_allocated_height(GTK_WIDGET(w)) * s));
    });
    query("outer_size", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      const int s = gtk_widget_get_scale_factor(GTK_WIDGET(w));
      GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
      // The allocation stands in until the window is realized; after that the frame extents
      // replace it, which count the window manager's borders and title bar.
      GdkRectangle r{0, 0, gtk_widget_get_allocated_width(GTK_WIDGET(w)),
                     gtk_widget_get_allocated_height(GTK_WIDGET(w))};
      if (gw) gdk_window_get_frame_extents(gw, &r);
      return Reply::json(size(r.width * s, r.height * s));
    });
    query("inner_position", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      const int s = gtk_widget_get_scale_factor(GTK_WIDGET(w));
      // These zeros are the answer for a window that is not realized yet.
      int x = 0, y = 0;
      if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_origin(gw, &x, &y);
      return Reply::json(position(x * s, y * s));
    });
    query("outer_position", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      const int s = gtk_widget_get_scale_factor(GTK_WIDGET(w));
      GdkRectangle r{0, 0, 0, 0};
      if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w)))
        gdk_window_get_frame_extents(gw, &r);
      return Reply::json(position(r.x * s, r.y * s));
    });
    query("is_maximized", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      // A gboolean is an int, so the comparison is what makes the JSON value true or false instead
      // of 1 or 0.
      return Reply::json(gtk_window_is_maximized(w) != FALSE);
    });
    query("is_minimized", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      return Reply::json((state_of(w) & GDK_WINDOW_STATE_ICONIFIED) != 0);
    });
    query("is_fullscreen", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      return Reply::json((state_of(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    });
    query("is_always_on_top", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      return Reply::json((state_of(w) & GDK_WINDOW_STATE_ABOVE) != 0);
    });
    query("is_focused", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      return Reply::json(gtk_window_is_active(w) != FALSE);
    });
    query("is_decorated", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      return Reply::json(gtk_window_get_decorated(w) != FALSE);
    });
    query("is_resizable", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      return Reply::json(gtk_window_get_resizable(w) != FALSE);
    });
    // Answers from the resizable flag, the same one internal_toggle_maximize checks before it
    // acts.
    query("is_maximizable", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      return Reply::json(gtk_window_get_resizable(w) != FALSE);
    });
    query("is_minimizable",
          [](GtkWindow*, WebKitWebView*, const Invoke&) { return Reply::json(true); });
    query("is_closable", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      return Reply::json(gtk_window_get_deletable(w) != FALSE);
    });
    query("is_enabled", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      return Reply::json(gtk_widget_get_sensitive(GTK_WIDGET(w)) != FALSE);
    });
    query("is_visible", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      // GTK still calls a minimised window visible, so the iconified flag is tested as well.
      return Reply::json(gtk_widget_get_visible(GTK_WIDGET(w)) &&
                         (state_of(w) & GDK_WINDOW_STATE_ICONIFIED) == 0);
    });
    query("theme", [](GtkWindow*, WebKitWebView*, const Invoke&) {
      // Has to be a gboolean: g_object_get writes an int through the pointer, more than a bool has
      // room for.
      gboolean dark = FALSE;
      gchar* name = nullptr;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark,
                   "gtk-theme-name", &name, nullptr);
      // The search is case-sensitive, hence both spellings. "Adwaita-dark" counts as dark even
      // when the preference flag is off.
      const bool is_dark = dark || (name != nullptr && g_strrstr(name, "dark") != nullptr) ||
                           (name != nullptr && g_strrstr(name, "Dark") != nullptr);
      // g_object_get returned a copy of the string, which is ours to free; g_free accepts null.
      g_free(name);
      return Reply::json(is_dark ? "dark" : "light");
    });
    query("internal_toggle_maximize", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      // A window of fixed size is left as it is, and the reply is the same null as after a toggle.
      if (!gtk_window_get_resizable(w)) return Reply::json(nullptr);
      // Maximising is a request to the window manager, so is_maximized may still give the old
      // state just after this reply.
      if (gtk_window_is_maximized(w)) {
        gtk_window_unmaximize(w);
      } else {
        gtk_window_maximize(w);
      }
      return Reply::json(nullptr);
    });
    query("current_monitor", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
      // An unrealized window is on no monitor yet, which is answered with null and not an error.
      if (gw == nullptr) return Reply::json(nullptr);
      return Reply::json(
          monitor_json(gdk_display_get_monitor_at_window(gdk_window_get_display(gw), gw)));
    });
    query("primary_monitor", [](GtkWindow*, WebKitWebView*, const Invoke&) {
      GdkDisplay* d = gdk_display_get_default();
      GdkMonitor* m = d ? gdk_display_get_primary_monitor(d) : nullptr;
      // Some displays name no primary monitor, Wayland ones among them; the first in the list then
      // stands in.
      if (m == nullptr && d && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
      return Reply::json(monitor_json(m));
    });
    query("available_monitors", [](GtkWindow*, WebKitWebView*, const Invoke&) {
      Json list = Json::array();
      if (GdkDisplay* d = gdk_display_get_default()) {
        for (int i = 0; i < gdk_display_get_n_monitors(d); ++i)
          list.push_back(monitor_json(gdk_display_get_monitor(d, i)));
      }
      return Reply::json(list);
    });
    query("monitor_from_point", [](GtkWindow*, WebKitWebView*, const Invoke& inv) {
      const auto x = inv.args.find("x"), y = inv.args.find("y");
      // Both end tests come first, because an iterator at the end must not be dereferenced.
      if (x == inv.args.end() || y == inv.args.end() || !x->is_number() || !y->is_number()) {
        return Reply::error("invalid arguments: expected numbers x and y");
      }
      GdkDisplay* d = gdk_display_get_default();
      if (d == nullptr) return Reply::json(nullptr);
      // Floor and not a plain cast, which rounds towards zero: -0.5 has to become -1, on the
      // monitor to the left, and not 0.
      const int px = static_cast<int>(std::floor(x->get<double>())),
                py = static_cast<int>(std::floor(y->get<double>()));
      for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) {
        GdkMonitor* m = gdk_display_get_monitor(d, i);
        GdkRectangle g;
        gdk_monitor_get_geometry(m, &g);
        const int s = gdk_monitor_get_scale_factor(m);
        // The point is in scaled pixels, so each monitor's bounds are scaled too. The right and
        // lower edges are excluded: with two monitors 1920 wide side by side at scale 1, x = 1919
        // is on the first and x = 1920 on the second.
        if (px >= g.x * s && px < (g.x + g.width) * s && py >= g.y * s &&
            py < (g.y + g.height) * s) {
          return Reply::json(monitor_json(m));
        }
      }
      // Reached when the point lies in a gap or outside every monitor.
      return Reply::json(nullptr);
    });
    query("cursor_position", [](GtkWindow* w, WebKitWebView*, const Invoke&) {
      GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(w));
      GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      if (pointer == nullptr) return Reply::error("no pointer device");
      int x = 0, y = 0;
      // The null is for the screen, which is not needed; the position is in logical units and is
      // scaled below like the others.
      gdk_device_get_position(pointer, nullptr, &x, &y);
      const int s = gtk_widget_get_scale_factor(GTK_WIDGET(w));
      return Reply::json(position(x * s, y * s));
    });
  }
};

class WebviewPlugin final : public GtkPlugin {
 public:
  explicit WebviewPlugin(MainViewGetter main_view) : GtkPlugin("webview", std::move(main_view)) {
    add("get_all_webviews", [](const Invoke&) {
      return Reply::json(Json::array({{{"label", kMainLabel}, {"windowLabel", kMainLabel}}}));
    });
    query("set_webview_zoom", [](GtkWindow*, WebKitWebView* view, const Invoke& inv) {
      const auto v = inv.args.find("value");
      // A null value counts as missing, so it gets this message and not the one about the range.
      if (v == inv.args.end() || v->is_null())
        return Reply::error("missing required argument: value");
      // The type test must stay first, since reading a non-number as a double throws. Both limits
      // are allowed: 0.1 and 10 pass.
      if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < 0.1 ||
          v->get<double>() > 10) {
        return Reply::error("invalid argument value: expected a zoom factor from 0.1 to 10");
      }
      webkit_web_view_set_zoom_level(view, v->get<double>());
      return Reply::json(nullptr);
    });
    query("webview_size", [](GtkWindow*, WebKitWebView* view, const Invoke&) {
      const int s = gtk_widget_get_scale_factor(GTK_WIDGET(view));
      return Reply::json(size(gtk_widget_get_allocated_width(GTK_WIDGET(view)) * s,
                              gtk_widget_get_allocated_height(GTK_WIDGET(view)) * s));
    });
    query("webview_position", [](GtkWindow* w, WebKitWebView* view, const Invoke&) {
      int x = 0, y = 0;
      // Maps the view's top left corner into the window's coordinates, so the result is relative
      // to the window, whereas inner_position is relative to the screen.
      gtk_widget_translate_coordinates(GTK_WIDGET(view), GTK_WIDGET(w), 0, 0, &x, &y);
      const int s = gtk_widget_get_scale_factor(GTK_WIDGET(view));
      return Reply::json(position(x * s, y * s));
    });
    query("internal_toggle_devtools", [](GtkWindow*, WebKitWebView* view, const Invoke&) {
      // Checked before the inspector is touched, so the page gets an error it can show when the
      // setting is off.
      if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view))) {
        return Reply::error("the developer tools are turned off");
      }
      WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
      // The inspector has a web view of its own only once it is displayed, so null here means
      // there is nothing to close.
      if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
        webkit_web_inspector_close(inspector);
      } else {
        webkit_web_inspector_show(inspector);
      }
      return Reply::json(nullptr);
    });
  }
};

}  // namespace

// Callers get the base type, so the concrete class can stay private here; the getter is kept and
// called for each query.
std::unique_ptr<Plugin> make_window_plugin(MainViewGetter main_view) {
  return std::make_unique<WindowPlugin>(std::move(main_view));
}
std::unique_ptr<Plugin> make_webview_plugin(MainViewGetter main_view) {
  return std::make_unique<WebviewPlugin>(std::move(main_view));
}

}  // namespace pemra
