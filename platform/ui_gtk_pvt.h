// What the GTK backend's files share: the toolkit loops of their own that
// wait for the user (a native dialog, a pop-up menu) and end with the
// session.
#pragma once

#include <functional>
#include <gtk/gtk.h>

namespace kvui {
struct Window;
}

namespace kvui::detail {

// The toplevel GTK window of a window of the layer; null when it has none.
GtkWindow* gtkToplevel(Window* w);

// Before GTK starts: where the user's data folder (XDG_DATA_HOME, else
// ~/.local/share) is missing and cannot be made (a read-only home), the
// data folder is taken to be its nearest existing parent, so that the file
// chooser, which keeps the recently used files there, finds it rather than
// saying on standard error, as a critical error, that it cannot make it
// (a folder chosen there is still said, as a warning, not to be kept in
// the list, which the folder cannot take).
void placeUserDataFolder();

// A toolkit loop that waits for the user, for its life: when the session
// ends (a signal asking the program to end, the loss of the display) the
// loop is ended through `cancel`, as by the user's Cancel, so that the
// program's quit is not held by it. Waits nest; the innermost ends first.
class NativeWait
{
public:
  explicit NativeWait(std::function<void()> cancel);
  ~NativeWait();
  NativeWait(const NativeWait&) = delete;
  NativeWait& operator=(const NativeWait&) = delete;

  // The session is ending, or the display has gone: a new wait must not
  // start.
  static bool sessionEnding();

private:
  std::function<void()> cancel_;
};

// gtk_dialog_run as a wait of the above: GTK_RESPONSE_CANCEL once the
// session ends, at once when it has already ended. With `between`, the
// dialog runs in a loop of its own that calls it after each of the
// toolkit's steps, outside the toolkit's dispatch (the program's windows
// answered while the dialog is up).
gint gtkRunDialog(GtkDialog* dialog, const std::function<void()>& between = {});

}  // namespace kvui::detail
