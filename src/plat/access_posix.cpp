// The system's accessibility requests on POSIX desktops. The settings portal
// answers for any desktop that has one (GNOME, KDE, the Steam Deck's desktop);
// GNOME's own keys stand behind it for motion and the screen reader, the
// accessibility bus says whether a reader runs, and a running Orca counts too.
// libdbus is loaded at run time: the launcher must start where there is none.
#include <dbus/dbus.h>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "plat/access.h"
#include "plat/symbols_posix.h"
#include "plat/text.h"

namespace plat {

namespace {

// Each question waits this long at most: a portal that has to start first
// can take a while, and nothing here is worth more.
constexpr int kCallMilliseconds = 300;

struct Bus {
  void* library = nullptr;
  DBusConnection* connection = nullptr;
  decltype(&dbus_error_init) errorInit = nullptr;
  decltype(&dbus_error_free) errorFree = nullptr;
  decltype(&dbus_connection_open_private) openPrivate = nullptr;
  decltype(&dbus_bus_register) registerOnBus = nullptr;
  decltype(&dbus_connection_set_exit_on_disconnect) setExitOnDisconnect = nullptr;
  decltype(&dbus_connection_close) close = nullptr;
  decltype(&dbus_connection_unref) unref = nullptr;
  decltype(&dbus_message_new_method_call) newCall = nullptr;
  decltype(&dbus_message_append_args) appendArgs = nullptr;
  decltype(&dbus_connection_send_with_reply_and_block) sendAndWait = nullptr;
  decltype(&dbus_message_unref) messageUnref = nullptr;
  decltype(&dbus_message_iter_init) iterInit = nullptr;
  decltype(&dbus_message_iter_get_arg_type) iterType = nullptr;
  decltype(&dbus_message_iter_recurse) iterRecurse = nullptr;
  decltype(&dbus_message_iter_get_basic) iterBasic = nullptr;
};

// The session bus's address, only when the session names one: without it
// libdbus would try to start a bus of its own, which is not ours to do.
std::string sessionBusAddress() {
  std::string address = getEnv("DBUS_SESSION_BUS_ADDRESS");
  if (!address.empty()) return address;
  const std::string runtime = getEnv("XDG_RUNTIME_DIR");
  if (runtime.empty()) return {};
  const std::string socket = runtime + "/bus";
  if (access(socket.c_str(), F_OK) != 0) return {};
  return "unix:path=" + socket;
}

bool connect(Bus& bus) {
  const std::string address = sessionBusAddress();
  if (address.empty()) return false;
  bus.library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!bus.library) return false;
  void* l = bus.library;
  if (!(loadSymbol(l, "dbus_error_init", bus.errorInit) && loadSymbol(l, "dbus_error_free", bus.errorFree) &&
        loadSymbol(l, "dbus_connection_open_private", bus.openPrivate) &&
        loadSymbol(l, "dbus_bus_register", bus.registerOnBus) &&
        loadSymbol(l, "dbus_connection_set_exit_on_disconnect", bus.setExitOnDisconnect) &&
        loadSymbol(l, "dbus_connection_close", bus.close) && loadSymbol(l, "dbus_connection_unref", bus.unref) &&
        loadSymbol(l, "dbus_message_new_method_call", bus.newCall) &&
        loadSymbol(l, "dbus_message_append_args", bus.appendArgs) &&
        loadSymbol(l, "dbus_connection_send_with_reply_and_block", bus.sendAndWait) &&
        loadSymbol(l, "dbus_message_unref", bus.messageUnref) &&
        loadSymbol(l, "dbus_message_iter_init", bus.iterInit) &&
        loadSymbol(l, "dbus_message_iter_get_arg_type", bus.iterType) &&
        loadSymbol(l, "dbus_message_iter_recurse", bus.iterRecurse) &&
        loadSymbol(l, "dbus_message_iter_get_basic", bus.iterBasic)))
    return false;
  DBusError error;
  bus.errorInit(&error);
  // A private connection: the shared one would end the process if the bus went away.
  bus.connection = bus.openPrivate(address.c_str(), &error);
  if (bus.connection) {
    bus.setExitOnDisconnect(bus.connection, false);
    if (!bus.registerOnBus(bus.connection, &error)) {
      bus.close(bus.connection);
      bus.unref(bus.connection);
      bus.connection = nullptr;
    }
  }
  bus.errorFree(&error);
  return bus.connection != nullptr;
}

void disconnect(Bus& bus) {
  if (bus.connection) {
    bus.close(bus.connection);
    bus.unref(bus.connection);
  }
  if (bus.library) dlclose(bus.library);
  bus = {};
}

// A setting's value as a number (booleans as 0 or 1); -1 when there is none.
// The portal wraps the value in one variant, older portals in two.
long callForNumber(Bus& bus, const char* destination, const char* path, const char* interface, const char* method,
                   const char* first, const char* second) {
  DBusMessage* call = bus.newCall(destination, path, interface, method);
  if (!call) return -1;
  bus.appendArgs(call, DBUS_TYPE_STRING, &first, DBUS_TYPE_STRING, &second, DBUS_TYPE_INVALID);
  DBusError error;
  bus.errorInit(&error);
  DBusMessage* reply = bus.sendAndWait(bus.connection, call, kCallMilliseconds, &error);
  bus.messageUnref(call);
  bus.errorFree(&error);
  if (!reply) return -1;
  long value = -1;
  DBusMessageIter it;
  if (bus.iterInit(reply, &it)) {
    DBusMessageIter inner;
    while (bus.iterType(&it) == DBUS_TYPE_VARIANT) {
      bus.iterRecurse(&it, &inner);
      it = inner;
    }
    const int type = bus.iterType(&it);
    if (type == DBUS_TYPE_BOOLEAN) {
      dbus_bool_t b = 0;
      bus.iterBasic(&it, &b);
      value = b ? 1 : 0;
    } else if (type == DBUS_TYPE_UINT32) {
      dbus_uint32_t u = 0;
      bus.iterBasic(&it, &u);
      value = long(u);
    } else if (type == DBUS_TYPE_INT32) {
      dbus_int32_t i = 0;
      bus.iterBasic(&it, &i);
      value = long(i);
    }
  }
  bus.messageUnref(reply);
  return value;
}

long portalSetting(Bus& bus, const char* nameSpace, const char* key) {
  return callForNumber(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                       "org.freedesktop.portal.Settings", "Read", nameSpace, key);
}

// A screen reader the desktop did not announce still counts when it runs.
bool orcaRuns() {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const std::string path = std::string("/proc/") + e->d_name + "/comm";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) continue;
    char name[32] = {};
    const bool read = std::fgets(name, sizeof name, f) != nullptr;
    std::fclose(f);
    if (read && std::strcmp(name, "orca\n") == 0) {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

}  // namespace

SystemAccess readSystemAccess() {
  SystemAccess a;
  Bus bus;
  if (connect(bus)) {
    // The portal's contrast: 1 is "higher contrast".
    a.highContrast = portalSetting(bus, "org.freedesktop.appearance", "contrast") == 1;
    // The portal's own reduced-motion key where it has one (1: reduce), else GNOME's switch.
    const long reduced = portalSetting(bus, "org.freedesktop.appearance", "reduced-motion");
    if (reduced >= 0) a.reducedMotion = reduced == 1;
    else a.reducedMotion = portalSetting(bus, "org.gnome.desktop.interface", "enable-animations") == 0;
    a.screenReader = callForNumber(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                                   "org.a11y.Status", "ScreenReaderEnabled") == 1 ||
                     portalSetting(bus, "org.gnome.desktop.a11y.applications", "screen-reader-enabled") == 1;
  }
  disconnect(bus);
  if (!a.screenReader) a.screenReader = orcaRuns();
  return a;
}

}  // namespace plat
