#include "platform/sessionbus.h"

#include <condition_variable>
#include <cstdlib>
#include <gio/gio.h>
#include <memory>
#include <mutex>

#include "platform/threadstart.h"

namespace kvipc {

namespace {

// What the probing thread and the waiting one share; it lives as long as
// either needs it.
struct Probe
{
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool connected = false;
  GCancellable* cancel = g_cancellable_new();
  ~Probe() { g_object_unref(cancel); }
};

// Connects to the session bus as a bus client (authentication, then the
// bus's greeting) and closes the connection again.
void connectOnce(const std::shared_ptr<Probe>& probe)
{
  bool connected = false;
  if (gchar* address =
          g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, probe->cancel, nullptr)) {
    const auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* bus =
        g_dbus_connection_new_for_address_sync(address, flags, nullptr, probe->cancel, nullptr);
    g_free(address);
    if (bus != nullptr) {
      connected = true;
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
  }
  std::lock_guard<std::mutex> lock(probe->mutex);
  probe->done = true;
  probe->connected = connected;
  probe->finished.notify_all();
}

}  // namespace

BusAnswer probeSessionBus(std::chrono::milliseconds bound)
{
  auto probe = std::make_shared<Probe>();
  if (!kvsys::startDetachedThread([probe] { connectOnce(probe); }))
    return BusAnswer::untried;
  std::unique_lock<std::mutex> lock(probe->mutex);
  if (!probe->finished.wait_for(lock, bound, [&] { return probe->done; })) {
    g_cancellable_cancel(probe->cancel);
    return BusAnswer::silent;
  }
  return probe->connected ? BusAnswer::answers : BusAnswer::absent;
}

void forgetSessionBus()
{
  // An address that every D-Bus client refuses at once: nothing is there.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kovrelin-silent-session-bus", 1);
}

}  // namespace kvipc
