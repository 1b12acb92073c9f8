#include "platform/sessionbus.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gio/gio.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

// How long the session bus may take to answer a new connection.
constexpr std::chrono::milliseconds kBusAnswerBound{3000};
// How long a cancelled attempt is given to end before the environment it
// read is changed.
constexpr std::chrono::milliseconds kCancelGrace{500};

// A variable of the environment this process set for itself, with what
// the user had given it (nothing when unset).
struct SetForThisProcess
{
  const char* name;
  std::optional<std::string> users;
};

std::vector<SetForThisProcess>& setForThisProcess()
{
  static std::vector<SetForThisProcess> set;
  return set;
}

void setForThisProcessOnly(const char* name, const char* value)
{
  const char* users = std::getenv(name);
  setForThisProcess().push_back(
      {name, users ? std::optional<std::string>(users) : std::optional<std::string>()});
  setenv(name, value, 1);
}

// Points this process at no session bus, so that nothing in it waits on a
// silent one, and leaves off what would look for one all the same: the
// accessibility bridge (which also finds its bus through the display), and
// GIO's gvfs module and its volume monitors (GLib and GTK read these
// variables as they start them).
void keepOffSessionBus()
{
  // An address that every D-Bus client refuses at once: nothing is there.
  setForThisProcessOnly("DBUS_SESSION_BUS_ADDRESS",
                        "unix:path=/nonexistent/kovrelin-silent-session-bus");
  setForThisProcessOnly("NO_AT_BRIDGE", "1");
  setForThisProcessOnly("GIO_USE_VFS", "local");
  setForThisProcessOnly("GVFS_REMOTE_VOLUME_MONITOR_IGNORE", "1");
}

const char* const kLeftOff =
    "starting on its own (files cannot be handed to it; the accessibility bridge and remote "
    "file systems are left off for this run)";

}  // namespace

BusAnswer probeSessionBus(std::chrono::milliseconds bound)
{
  auto probe = std::make_shared<Probe>();
  if (!kvsys::startDetachedThread([probe] { connectOnce(probe); }))
    return BusAnswer::untried;
  std::unique_lock<std::mutex> lock(probe->mutex);
  if (!probe->finished.wait_for(lock, bound, [&] { return probe->done; })) {
    g_cancellable_cancel(probe->cancel);
    // The attempt read the environment the caller may change next.
    probe->finished.wait_for(lock, kCancelGrace, [&] { return probe->done; });
    return BusAnswer::silent;
  }
  return probe->connected ? BusAnswer::answers : BusAnswer::absent;
}

BusAnswer settleSessionBus()
{
  static const BusAnswer answer = [] {
    const BusAnswer probed = probeSessionBus(kBusAnswerBound);
    if (probed == BusAnswer::silent)
      std::fprintf(stderr, "kovrelin-browser: the session bus does not answer; %s\n", kLeftOff);
    else if (probed == BusAnswer::untried)
      std::fprintf(stderr,
                   "kovrelin-browser: no thread to spare for the session bus (too many "
                   "processes); %s\n",
                   kLeftOff);
    if (probed == BusAnswer::silent || probed == BusAnswer::untried)
      keepOffSessionBus();
    return probed;
  }();
  return answer;
}

void giveUserEnvironment(GAppLaunchContext* context)
{
  for (const SetForThisProcess& variable : setForThisProcess()) {
    if (variable.users)
      g_app_launch_context_setenv(context, variable.name, variable.users->c_str());
    else
      g_app_launch_context_unsetenv(context, variable.name);
  }
}

}  // namespace kvipc
