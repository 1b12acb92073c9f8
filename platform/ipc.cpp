#include "platform/ipc.h"

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <gio/gio.h>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/sessionbus.h"
#include "platform/threadstart.h"
#include "platform/ui.h"

namespace kvipc {

namespace {

// How long the registration may take, the running instance's answer
// included (GLib's own wait for it is 25 s).
constexpr std::chrono::milliseconds kRegistrationBound{3000};

struct State
{
  GApplication* app = nullptr;
  OpenHandler handler = nullptr;
  void* user = nullptr;
  bool accepting = false;
  std::vector<std::function<void()>> held;  // requests before acceptRequests
  // The startup/activation token of the request GIO emits now.
  std::string emittedToken;
};

State& S()
{
  static State state;
  return state;
}

// The primary instance's bus connection and name, for a release from any
// thread.
struct OwnedName
{
  std::mutex mutex;
  GDBusConnection* bus = nullptr;
  std::string name;
};

OwnedName& Owned()
{
  static OwnedName* owned = new OwnedName;  // outlives every thread
  return *owned;
}

void keepOwnedName(GApplication* app, const std::string& name)
{
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  if (!bus)
    return;
  std::lock_guard<std::mutex> lock(Owned().mutex);
  Owned().bus = static_cast<GDBusConnection*>(g_object_ref(bus));
  Owned().name = name;
}

void forgetOwnedName()
{
  GDBusConnection* bus = nullptr;
  {
    std::lock_guard<std::mutex> lock(Owned().mutex);
    bus = std::exchange(Owned().bus, nullptr);
    Owned().name.clear();
  }
  if (bus)
    g_object_unref(bus);
}

// Requests reach the program once GIO's dispatch has returned (see
// kvui::postTask), never inside the D-Bus callback; before the program is
// ready they are held.
void deliver(std::function<void()> request)
{
  if (S().accepting)
    kvui::postTask(std::move(request));
  else
    S().held.push_back(std::move(request));
}

// The windows the handler brings forward are presented as the request's
// own activation, with its token.
void handOver(std::vector<std::string> paths)
{
  deliver([paths = std::move(paths), token = S().emittedToken] {
    if (!S().handler)
      return;
    kvui::setActivationToken(token);
    S().handler(paths, S().user);
    kvui::setActivationToken("");
  });
}

// The local paths of the files; files without one (other schemes) are left
// out.
std::vector<std::string> localPaths(GFile** files, gint count)
{
  std::vector<std::string> paths;
  for (gint i = 0; i < count; ++i) {
    char* path = g_file_get_path(files[i]);
    if (path)
      paths.emplace_back(path);
    g_free(path);
  }
  return paths;
}

void onOpen(GApplication*, GFile** files, gint count, gchar*, gpointer)
{
  handOver(localPaths(files, count));
}

// An activation without paths: an "open documents" request with none.
void onActivate(GApplication*, gpointer)
{
  handOver({});
}

// The keys under which a request's platform data carries the token of the
// launch that made it, as desktops and GTK's own applications send it: the
// Wayland activation token, the X11 startup id.
constexpr const char* kTokenKeys[] = {"activation-token", "desktop-startup-id"};

GApplicationClass* gParentClass = nullptr;

// A later start sends its launch's token along with its request.
void addPlatformData(GApplication* app, GVariantBuilder* builder)
{
  gParentClass->add_platform_data(app, builder);
  const std::string token = kvui::launchToken();
  if (!token.empty() && g_utf8_validate(token.c_str(), -1, nullptr))
    g_variant_builder_add(builder, "{sv}", "desktop-startup-id",
                          g_variant_new_string(token.c_str()));
}

// The primary instance keeps the token of the request about to be emitted.
void beforeEmit(GApplication* app, GVariant* platformData)
{
  gParentClass->before_emit(app, platformData);
  S().emittedToken.clear();
  for (const char* key : kTokenKeys) {
    const char* token = nullptr;
    if (g_variant_lookup(platformData, key, "&s", &token)) {
      S().emittedToken = token;
      return;
    }
  }
}

void initApplicationClass(gpointer klass, gpointer)
{
  gParentClass = G_APPLICATION_CLASS(g_type_class_peek_parent(klass));
  G_APPLICATION_CLASS(klass)->add_platform_data = addPlatformData;
  G_APPLICATION_CLASS(klass)->before_emit = beforeEmit;
}

// GApplication with the token passed on, registered once.
GType applicationType()
{
  static const GType type = [] {
    GTypeQuery query;
    g_type_query(G_TYPE_APPLICATION, &query);
    return g_type_register_static_simple(G_TYPE_APPLICATION, "KovrelinApplication",
                                         query.class_size, initApplicationClass,
                                         query.instance_size, nullptr, GTypeFlags(0));
  }();
  return type;
}

// Cancels a GIO call that has not ended when the bound has passed: a
// helper thread waits for the bound or the object's end, whichever comes
// first. Without a thread to spare the call keeps GLib's own bound.
class CancelAfter
{
public:
  CancelAfter(GCancellable* cancel, std::chrono::milliseconds bound)
  {
    kvsys::startThread(thread_, [this, cancel, bound] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!ended_.wait_for(lock, bound, [this] { return done_; }))
        g_cancellable_cancel(cancel);
    });
  }
  ~CancelAfter()
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    if (thread_.joinable())
      thread_.join();
  }
  CancelAfter(const CancelAfter&) = delete;
  CancelAfter& operator=(const CancelAfter&) = delete;

private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;  // last: it uses the members above
};

GApplication* newApplication(const std::string& id, GApplicationFlags flags)
{
  auto* app = G_APPLICATION(
      g_object_new(applicationType(), "application-id", id.c_str(), "flags", flags, nullptr));
  g_signal_connect(app, "open", G_CALLBACK(onOpen), nullptr);
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), nullptr);
  return app;
}

enum class Registration
{
  done,
  silent,  // the bound passed first
  failed,
};

// Registers the application on the bus within kRegistrationBound. As a
// later instance, the registration waits for the running one's answer (its
// list of actions): a running instance whose connection does not answer
// (stopped, or stuck) would otherwise hold this start for 25 s.
Registration registerBounded(GApplication* app)
{
  GCancellable* cancel = g_cancellable_new();
  GError* error = nullptr;
  bool registered = false;
  {
    CancelAfter bound(cancel, kRegistrationBound);
    registered = g_application_register(app, cancel, &error) != FALSE;
  }
  const bool silent = !registered && g_cancellable_is_cancelled(cancel);
  g_object_unref(cancel);
  if (error && !silent)
    std::fprintf(stderr, "kovrelin-browser: %s\n", error->message);
  if (error)
    g_error_free(error);
  return registered ? Registration::done : silent ? Registration::silent : Registration::failed;
}

// Hands the paths to the primary instance and waits until they are sent.
void sendToPrimary(GApplication* app, const std::vector<std::string>& paths)
{
  if (paths.empty()) {
    g_application_activate(app);
  } else {
    std::vector<GFile*> files;
    for (const std::string& p : paths)
      files.push_back(g_file_new_for_commandline_arg(p.c_str()));
    g_application_open(app, files.data(), gint(files.size()), "");
    for (GFile* f : files)
      g_object_unref(f);
  }
  if (GDBusConnection* bus = g_application_get_dbus_connection(app))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

}  // namespace

std::vector<std::string> pathsOfUris(const std::vector<std::string>& uris)
{
  std::vector<GFile*> files;
  for (const std::string& uri : uris)
    files.push_back(g_file_new_for_uri(uri.c_str()));
  std::vector<std::string> paths = localPaths(files.data(), gint(files.size()));
  for (GFile* f : files)
    g_object_unref(f);
  return paths;
}

std::string applicationId(uint32_t creator)
{
  std::string id = "org.kovrelin.";
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned char c = static_cast<unsigned char>(creator >> shift);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (plain) {
      id += char(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "_%02x", unsigned(c));
      id += escaped;
    }
  }
  return id;
}

Role start(uint32_t creator, const std::vector<std::string>& paths, OpenHandler handler, void* user)
{
  stop();
  std::string id = applicationId(creator);
  if (!g_application_id_is_valid(id.c_str()))
    return Role::failed;
  // A bus that takes the connection but never answers would hold the
  // registration for ever: the program then starts on its own, as it does
  // without a bus (the start settled it before GTK; a first look here).
  settleSessionBus();
  // Without a session bus the registration still succeeds: the instance is
  // then a lone primary one.
  GApplication* app = newApplication(id, G_APPLICATION_HANDLES_OPEN);
  Registration registration = registerBounded(app);
  if (registration == Registration::silent) {
    // The running instance keeps the name; this one runs beside it, on the
    // bus under no name of its own.
    std::fprintf(stderr,
                 "kovrelin-browser: the browser already running does not answer; starting on "
                 "its own\n");
    g_object_unref(app);
    app = newApplication(id,
                         GApplicationFlags(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_NON_UNIQUE));
    registration = registerBounded(app);
  }
  if (registration != Registration::done) {
    g_object_unref(app);
    return Role::failed;
  }
  if (g_application_get_is_remote(app)) {
    sendToPrimary(app, paths);
    g_object_unref(app);
    return Role::remote;
  }
  S().app = app;
  S().handler = handler;
  S().user = user;
  g_application_hold(app);
  keepOwnedName(app, id);
  return Role::primary;
}

void acceptRequests()
{
  State& s = S();
  s.accepting = true;
  std::vector<std::function<void()>> held = std::move(s.held);
  s.held.clear();
  for (std::function<void()>& request : held)
    kvui::postTask(std::move(request));
}

void stop()
{
  State& s = S();
  if (!s.app)
    return;
  releaseNameAtOnce();
  forgetOwnedName();
  g_application_release(s.app);
  g_object_unref(s.app);
  s = State{};
}

void releaseNameAtOnce()
{
  OwnedName& owned = Owned();
  std::lock_guard<std::mutex> lock(owned.mutex);
  if (!owned.bus || owned.name.empty())
    return;
  // Sent by GDBus's own thread; no answer is waited for.
  GDBusMessage* message = g_dbus_message_new_method_call(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName");
  g_dbus_message_set_body(message, g_variant_new("(s)", owned.name.c_str()));
  g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
  g_dbus_connection_send_message(owned.bus, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                 nullptr);
  g_object_unref(message);
  owned.name.clear();
}

bool hasSessionBus()
{
  return S().app && g_application_get_dbus_connection(S().app) != nullptr;
}

// ---- Actions and messages to other applications ---------------------------

namespace {

struct ActionTarget
{
  ActionHandler handler;
  void* user;
};

void onAction(GSimpleAction*, GVariant* parameter, gpointer data)
{
  const ActionTarget target = *static_cast<ActionTarget*>(data);
  if (!parameter) {
    deliver([target] { target.handler(nullptr, 0, target.user); });
    return;
  }
  if (!g_variant_is_of_type(parameter, G_VARIANT_TYPE_BYTESTRING))
    return;
  gsize length = 0;
  const auto* bytes = static_cast<const uint8_t*>(g_variant_get_fixed_array(parameter, &length, 1));
  // The bytes are the call's: the handler gets a copy, after the call.
  deliver([target, copy = std::vector<uint8_t>(bytes, bytes + length)] {
    target.handler(copy.data(), copy.size(), target.user);
  });
}

void freeTarget(gpointer data, GClosure*)
{
  delete static_cast<ActionTarget*>(data);
}

// The running application's connection, else a session bus connection of
// our own (null, quietly, without a session bus).
GDBusConnection* sessionBus()
{
  if (S().app)
    if (GDBusConnection* bus = g_application_get_dbus_connection(S().app))
      return static_cast<GDBusConnection*>(g_object_ref(bus));
  return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

}  // namespace

bool addAction(const std::string& name, bool withBytes, ActionHandler handler, void* user)
{
  if (!S().app || !handler)
    return false;
  GSimpleAction* action =
      g_simple_action_new(name.c_str(), withBytes ? G_VARIANT_TYPE_BYTESTRING : nullptr);
  g_signal_connect_data(action, "activate", G_CALLBACK(onAction), new ActionTarget{handler, user},
                        freeTarget, GConnectFlags(0));
  g_action_map_add_action(G_ACTION_MAP(S().app), G_ACTION(action));
  g_object_unref(action);
  return true;
}

void setOpenHandler(OpenHandler handler, void* user)
{
  S().handler = handler;
  S().user = user;
}

bool nameHasOwner(const std::string& busName)
{
  GDBusConnection* bus = sessionBus();
  if (!bus)
    return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", busName.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, nullptr);
  g_object_unref(bus);
  if (!reply)
    return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

uint32_t nameOwnerProcess(const std::string& busName)
{
  GDBusConnection* bus = sessionBus();
  if (!bus)
    return 0;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", busName.c_str()), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply)
    return 0;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  return pid;
}

std::string objectPath(const std::string& appId)
{
  std::string path = "/" + appId;
  for (char& c : path)
    if (c == '.')
      c = '/';
  return path;
}

bool activateRemoteAction(const std::string& appId, const std::string& action, const uint8_t* data,
                          size_t length, bool withBytes)
{
  GDBusConnection* bus = sessionBus();
  if (!bus)
    return false;
  GVariantBuilder parameters;
  g_variant_builder_init(&parameters, G_VARIANT_TYPE("av"));
  if (withBytes)
    g_variant_builder_add(
        &parameters, "v",
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, length ? data : nullptr, length, 1));
  GVariantBuilder platform;
  g_variant_builder_init(&platform, G_VARIANT_TYPE("a{sv}"));
  // Sent without waiting for an answer, so that a message to this very
  // program does not wait on its own main loop.
  GDBusMessage* message = g_dbus_message_new_method_call(
      appId.c_str(), objectPath(appId).c_str(), "org.freedesktop.Application", "ActivateAction");
  g_dbus_message_set_body(message,
                          g_variant_new("(sava{sv})", action.c_str(), &parameters, &platform));
  g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
  bool sent = g_dbus_connection_send_message(bus, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                             nullptr) != FALSE;
  if (sent)
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_object_unref(message);
  g_object_unref(bus);
  return sent;
}

int activateApplication(const std::string& appId, std::string* message)
{
  GDBusConnection* bus = sessionBus();
  if (!bus) {
    if (message)
      *message = "no session bus";
    return -1;
  }
  GVariantBuilder platform;
  g_variant_builder_init(&platform, G_VARIANT_TYPE("a{sv}"));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, appId.c_str(), objectPath(appId).c_str(), "org.freedesktop.Application", "Activate",
      g_variant_new("(a{sv})", &platform), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  g_object_unref(bus);
  if (reply) {
    g_variant_unref(reply);
    return 0;
  }
  int code = error && error->code != 0 ? error->code : -1;
  if (message)
    *message = error ? error->message : "";
  if (error)
    g_error_free(error);
  return code;
}

bool launchDefaultForUri(const std::string& uri)
{
  GError* error = nullptr;
  GAppLaunchContext* context = g_app_launch_context_new();
  giveUserEnvironment(context);
  bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context, &error) != FALSE;
  g_object_unref(context);
  if (error)
    g_error_free(error);
  return launched;
}

std::string fileUri(const std::string& path)
{
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

}  // namespace kvipc
