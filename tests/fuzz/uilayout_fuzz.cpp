// Fuzz target for the UI layout reader: every input is read as a layout
// file; a layout the reader takes is built into an item set, which a window
// of the scripted backend draws off-screen in each of its four states, laid
// out again at another size and drawn once more, as a window does with its
// layout; then Tab moves the focus through its items. A damaged file must
// be refused with a reason, and a layout the reader takes must draw
// without a crash, a sanitizer report or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/appshell.h"
#include "imaging/ports.h"
#include "platform/ui.h"
#include "ui/twindow.h"
#include "ui/uilayout.h"
#include "ui/uilib.h"
#include "ui/uiset.h"

namespace {

constexpr int8_t kTabKey = 9;

// A shown document window of the scripted backend with its context open.
struct LayoutWindow : TWindow
{
  LayoutWindow() : TWindow(kDocumentWindowClass, 0, &kBounds, 0, false)
  {
    OpenContext();
    Show();
  }
  void Refresh() override {}
  static constexpr Rect kBounds{100, 100, 400, 600};
};

LayoutWindow& window()
{
  static LayoutWindow* w = [] {
    kvui::startScripted();
    initAppGlobals(nullptr, 0, fourcc("Qjpr"));
    return new LayoutWindow;
  }();
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  uiLayout layout;
  std::string why;
  if (!UI_ParseLayout(data, size, &layout, &why)) {
    if (why.empty())
      std::abort();  // a refusal always says why
    return 0;
  }
  LayoutWindow& owner = window();
  uiset set;
  set.LoadLayout(layout);
  set.owner = &owner;
  SetGWorld(owner.port, nullptr);
  for (uint8_t state = 0; state < 4; ++state) {
    set.SwitchState(state);
    set.Draw(nullptr);
  }
  set.ResizeUI(Rect{0, 0, 240, 320}, 2, nullptr);
  set.Draw(nullptr);
  set.Key(kTabKey);  // the focus walks to the next typed item, wrapping once
  set.Killuiset();
  return 0;
}
