#include "app/dispatch.h"

#include "app/maindoc.h"
#include "app/menus.h"
#include "app/prefs.h"
#include "app/services.h"
#include "engine/render.h"
#include "foundation/appshell.h"
#include "foundation/numbers.h"
#include "imaging/windowplacement.h"
#include "platform/menubar.h"
#include "platform/quitwatch.h"
#include "platform/ui.h"
#include "sound/rtaudio.h"
#include "ui/dialogalerts.h"
#include "ui/registry.h"
#include "ui/twindow.h"

namespace {

constexpr int16_t kAboutBoxID = 1056;
constexpr int32_t kAboutBoxTicks = 600;

TWindow* currentBrowser()
{
  return static_cast<TWindow*>(gCurDoc);
}

void showFullScreenBrowser(bool show)
{
  TWindow* browser = currentBrowser();
  if (!browser || !browser->window || browser->fullScreenState != 2)
    return;
  if (show)
    kvui::showWindow(browser->window);
  else
    kvui::hideWindow(browser->window);
}

void onMenuCommand(uint32_t command, int16_t menuID)
{
  AppEventHandler(AppEvent{fourcc("cmds"), 1, command, kCommandFromMenu, menuID});
}

void onMenuAdjust(int16_t menuID)
{
  AppEventHandler(AppEvent{fourcc("cmds"), 2, 0, kCommandFromMenu, menuID});
}

void onActivation(bool active)
{
  AppEventHandler(AppEvent{fourcc("appl"), active ? 1u : 2u, 0, 0, 0});
}

// The first browser stands where the last one closed; another one a title
// bar down and right of the current browser, so that it hides none.
Rect newBrowserBounds()
{
  auto* current = dynamic_cast<IB_MainDoc*>(gCurDoc);
  if (!current || !current->window)
    return gPrefs.windowBounds;
  return CascadeRect(current->WindowBounds());
}

int16_t newBrowser(void* data)
{
  const Rect bounds = newBrowserBounds();
  auto* browser =
      new IB_MainDoc(kDocumentWindowClass, kBrowserAttributes, &bounds, kBrowserLayoutID, false);
  gCurDoc = browser;
  if (!data)
    browser->Show();
  return 0;
}

// Whether the handler under way answers the close request of the last
// browser's window (its close box, the desktop's request, the window
// lost): closing it ends the program, as Quit does.
bool closingLastBrowser()
{
  const kvui::Event* event = kvui::eventInHand();
  if (!event || event->what != kvui::windowClose)
    return false;
  int open = 0;
  bool itsWindow = false;
  for (Edoc* doc : gDocRegistry)
    if (auto* window = dynamic_cast<TWindow*>(doc)) {
      ++open;
      itsWindow = itsWindow || window->window == event->window;
    }
  return itsWindow && open == 1;
}

// Holds the command for the loop's top (see App_HoldNestedCommand). A
// command that ends the program is a quit asked for at once: every wait
// below it ends now, and what was held beside it is left undone.
bool holdCommand(std::function<void()> command, bool endsProgram)
{
  if (kvui::dispatchDepth() <= 1)
    return false;
  if (endsProgram)
    kvquit::noteQuitAsked();
  gKVabort.commandPending.store(1);
  kvui::holdTopLevelCommand([command = std::move(command), endsProgram] {
    // What it starts is stopped only by what waits behind it.
    App_SettleStop();
    if (endsProgram || !kvquit::requested())
      command();
  });
  return true;
}

}  // namespace

int32_t AppEventHandler(const AppEvent& event)
{
  if (event.eventClass == fourcc("cmds")) {
    if (event.kind == 1) {
      if (event.command == fourcc("swin"))
        PlayAlertSound();
      else
        DoGeneralCommand(int32_t(event.command), nullptr);
    } else if (event.kind == 2 && (event.attributes & kCommandFromMenu)) {
      AdjustMenu(event.menuID);
    }
  } else if (event.eventClass == fourcc("appl")) {
    if (event.kind == 1 || event.kind == 2) {
      bool active = event.kind == 1;
      gAppInfos.applicationActive = active ? 1 : 0;
      showFullScreenBrowser(active);
    }
  }
  return kvui::kEventNotHandled;
}

void AdjustMenu(int16_t menuID)
{
  kvui::setCursor(kvui::kCursorArrow);
  if (menuID == kFileMenuID) {
    bool browser = gCurDoc != nullptr;
    gMenu.UpdateMenuFlag(int32_t(fourcc("open")), browser);
    gMenu.UpdateMenuFlag(91, browser);
  } else if (menuID == kEditMenuID) {
    for (OSType c : {fourcc("undo"), fourcc("cut "), fourcc("copy"), fourcc("clea")})
      gMenu.UpdateMenuFlag(int32_t(c), false);
  }
}

bool App_HoldNestedCommand(std::function<void()> command)
{
  return holdCommand(std::move(command), closingLastBrowser());
}

void App_SettleStop()
{
  gKVabort.commandPending.store(kvui::commandWaiting() ? 1 : 0);
}

int16_t DoGeneralCommand(int32_t command, void* data)
{
  // Commands with data come from handlers that hold their own copy (the
  // messages of other programs); stopping the sound is never held.
  if (!data && command != int32_t(fourcc("StoP")) &&
      holdCommand([command] { DoGeneralCommand(command, nullptr); },
                  command == int32_t(fourcc("quit"))))
    return 0;
  Edoc* browser = gCurDoc;
  switch (command) {
    case int32_t(fourcc("new ")):
      return newBrowser(data);
    case 501:
      if (!browser)
        newBrowser(nullptr);
      return 0;
    case kShowParamCommand:
      if (browser && browser->callback)
        browser->callback(browser, command, data);
      return 0;
    case int32_t(fourcc("quit")):
      // Once a quit was asked for, the waits it ended do not take up their
      // work again: the program ends whatever a window answers.
      if (App_CloseAllDoc() == 0 || kvquit::requested())
        kvui::quitApplicationLoop();
      return 0;
    case int32_t(fourcc("StoP")):
      DefaultAU_Stop(&gRTEffect);
      gRTEffect.stop = 0;
      doDelay(9);
      return 0;
    case int32_t(fourcc("abou")): {
      Str255 empty = {};
      do_SplatchScreen_dlog(kAboutBoxID, empty, kAboutBoxTicks);
      return 0;
    }
    default:
      if (browser && browser->callback)
        return browser->callback(browser, command, data);
      return 0;
  }
}

void InstallAppEvents()
{
  kvmenu::setCommandHandler(onMenuCommand);
  kvmenu::setAdjustHandler(onMenuAdjust);
  kvui::setActivationObserver(onActivation);
}
