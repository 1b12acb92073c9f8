#include "platform/sessionbus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/threadstart.h"

namespace sessionbus_test {

namespace {

using kvipc::BusAnswer;

// The session bus a case starts the process with.
enum class Bus
{
  silent,          // takes the connection and never answers
  none,            // nothing listens at the address
  silentNoThread,  // silent, and the system refuses the probe its thread
};

struct Case
{
  const char* name;
  Bus bus;
  BusAnswer answer;
  bool keptOff;  // the bus and what waits on it left off for the process
};

// What a user's environment gives the process before it settles the bus.
constexpr const char* kUsersVfs = "users-own-vfs";

// The address of a socket that listens and is never read: the kernel
// completes a connection from its backlog, and no byte ever comes back.
std::string silentBusAddress(const std::string& folder)
{
  const std::string path = folder + "/bus";
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(server, 8) != 0)
    return "";
  return "unix:path=" + path;
}

// Counts what differs from what the case expects, saying each on standard
// error (the test shows it).
struct Expectations
{
  int failed = 0;
  void expect(bool held, const std::string& what)
  {
    if (!held) {
      std::fprintf(stderr, "not so: %s\n", what.c_str());
      ++failed;
    }
  }
};

std::string variable(const char* name)
{
  const char* value = std::getenv(name);
  return value ? value : "(unset)";
}

std::string launchedVariable(gchar** environment, const char* name)
{
  const gchar* value = g_environ_getenv(environment, name);
  return value ? value : "(unset)";
}

// Settles the bus of a process started with the case's bus and a user's
// own settings, and looks at what the process and the programs it would
// launch are left with. Ends the process: status 0 when all held.
void settleAndLook(const Case& c)
{
  char folder[] = "/tmp/kvbusXXXXXX";
  if (!mkdtemp(folder))
    _exit(2);
  const std::string address =
      c.bus == Bus::none ? std::string("unix:path=") + folder + "/nobus" : silentBusAddress(folder);
  if (address.empty())
    _exit(3);
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  unsetenv("NO_AT_BRIDGE");
  setenv("GIO_USE_VFS", kUsersVfs, 1);
  unsetenv("GVFS_REMOTE_VOLUME_MONITOR_IGNORE");
  if (c.bus == Bus::silentNoThread)
    kvsys::refuseThreadStartsForTests(1);

  Expectations e;
  e.expect(kvipc::settleSessionBus() == c.answer, "the answer expected");
  e.expect(kvipc::settleSessionBus() == c.answer, "the same answer a second time");
  const std::string bridge = c.keptOff ? "1" : "(unset)";
  const std::string vfs = c.keptOff ? "local" : kUsersVfs;
  const std::string monitors = c.keptOff ? "1" : "(unset)";
  e.expect(variable("NO_AT_BRIDGE") == bridge, "NO_AT_BRIDGE " + bridge);
  e.expect(variable("GIO_USE_VFS") == vfs, "GIO_USE_VFS " + vfs);
  e.expect(variable("GVFS_REMOTE_VOLUME_MONITOR_IGNORE") == monitors,
           "GVFS_REMOTE_VOLUME_MONITOR_IGNORE " + monitors);
  e.expect((variable("DBUS_SESSION_BUS_ADDRESS") != address) == c.keptOff,
           c.keptOff ? "the session bus forgotten" : "the session bus kept");

  // A program the process launches gets the user's environment.
  GAppLaunchContext* context = g_app_launch_context_new();
  kvipc::giveUserEnvironment(context);
  gchar** launched = g_app_launch_context_get_environment(context);
  e.expect(launchedVariable(launched, "DBUS_SESSION_BUS_ADDRESS") == address,
           "the user's bus to a launched program");
  e.expect(launchedVariable(launched, "NO_AT_BRIDGE") == "(unset)",
           "the user's bridge to a launched program");
  e.expect(launchedVariable(launched, "GIO_USE_VFS") == kUsersVfs,
           "the user's file systems to a launched program");
  e.expect(launchedVariable(launched, "GVFS_REMOTE_VOLUME_MONITOR_IGNORE") == "(unset)",
           "the user's volume monitors to a launched program");
  g_strfreev(launched);
  g_object_unref(context);
  _exit(e.failed == 0 ? 0 : 1);
}

// A bus that never answers (or cannot be tried for want of a thread) is
// kept off for the process: the accessibility bridge and GIO's remote file
// systems and volume monitors are left off, said by the process's own
// environment, and the programs it launches get the user's environment.
// Where there is no bus, nothing is changed. Each case runs in a process
// of its own: the answer is the process's, once.
TEST(SessionBus, ASilentBusIsKeptOffForTheProcessAlone)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Case cases[] = {
      {"silent", Bus::silent, BusAnswer::silent, true},
      {"no thread for the probe", Bus::silentNoThread, BusAnswer::untried, true},
      {"no bus", Bus::none, BusAnswer::absent, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(settleAndLook(c), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace

}  // namespace sessionbus_test
