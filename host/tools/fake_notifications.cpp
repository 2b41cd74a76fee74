// A stand-in for the desktop's notification service, for tests: owns org.freedesktop.Notifications
// on the session bus, answers Notify with a fresh id and prints each notification as one JSON line
// {"app", "summary", "body", "sound"} on standard output. Prints {"ready": true} once the name is
// owned. Ends when its standard input closes.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

// Bus calls are handled on the main thread's GLib loop, while a detached thread does nothing but
// drain standard input and quit the loop at its end. The bus connection comes first and registers
// the object this XML describes; the name follows, and only then is ready printed, so a test that
// waits for ready can call Notify at once. The XML also fixes the argument types that on_call
// unpacks, so the two must change together.
const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg direction="out" type="as"/></method>
    <method name="GetServerInformation">
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
    </method>
    <method name="Notify">
      <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
      <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
      <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/>
      <arg direction="out" type="u"/>
    </method>
    <method name="CloseNotification"><arg direction="in" type="u"/></method>
  </interface>
</node>)";

// Touched only by on_call on the loop's thread, so it needs no lock. It starts at 1 because the
// notification protocol does not use 0 as an id.
guint next_id = 1;

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  const std::string m = method;
  if (m == "GetCapabilities") {
    // The closing nullptr marks the end of the list for the ^as format.
    const gchar* caps[] = {"body", "sound", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (m == "GetServerInformation") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "pemra-fake-notifications", "pemra", "1", "1.2"));
  } else if (m == "Notify") {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint replaces = 0;
    gint timeout = 0;
    GVariant* actions = nullptr;
    GVariant* hints = nullptr;
    // &s lends pointers into params, which must not be freed. The @ formats hand out references of
    // their own, which are released below.
    g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                  &actions, &hints, &timeout);
    const gchar* sound = nullptr;
    // Without a string hint of this name, sound stays null and is printed as "". Otherwise it
    // points into hints, so the line is built before hints is released.
    g_variant_lookup(hints, "sound-name", "&s", &sound);
    nlohmann::json line = {{"app", app},
                           {"summary", summary},
                           {"body", body},
                           {"sound", sound != nullptr ? sound : ""}};
    // std::endl flushes, so a test reading through a pipe gets the line at once, and before the
    // caller gets its id.
    std::cout << line.dump() << std::endl;
    g_variant_unref(actions);
    g_variant_unref(hints);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", next_id++));
  } else {
    // CloseNotification ends here with an empty reply. GDBus itself turns down methods the XML
    // does not list.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

}  // namespace

int main() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // Static, so that the lambda below can use it without a capture; a capturing lambda would not
  // convert to the C callback type.
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {nullptr}};
  g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_REPLACE,
      [](GDBusConnection* connection, const gchar*, gpointer data) {
        auto* node = static_cast<GDBusNodeInfo*>(data);
        g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
      },
      [](GDBusConnection*, const gchar*, gpointer) {
        std::cout << nlohmann::json({{"ready", true}}).dump() << std::endl;
      },
      [](GDBusConnection*, const gchar*, gpointer) {
        // GLib also calls this when it cannot connect to the bus at all, so a missing session bus
        // ends the program with status 1.
        std::cerr << "pemra-fake-notifications: cannot own the notification name" << std::endl;
        std::exit(1);
      },
      info, nullptr);
  // getline blocks, so it needs a thread apart from the loop.
  std::thread([loop] {
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    g_main_loop_quit(loop);
  }).detach();
  g_main_loop_run(loop);
  return 0;
}
