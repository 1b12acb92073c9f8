// Every modal window hands the caller back its drawing: a document window's
// port is current with a clip of its own and an update pending when the
// click on it opens the modal window (an alert, a warning, the About box, a
// settings dialog, the folder chooser, a pop-up menu, the full-screen
// pop-up of a render). Once it has gone, the same port is current with the
// same clip, the click has ended (the modal window's grab kept its release)
// and the window has been drawn.
#include "imaging/cursorkeys.h"
#include "imaging/windowport.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/dialogalerts.h"
#include "ui/dialogsettings.h"
#include "ui/filedialogs.h"
#include "ui/popupmenus.h"
#include "ui/twindow.h"
#include "ui/uipopupwindow.h"

namespace modal_port_test {

namespace {

// A document window that counts its drawings.
class CountingWindow : public TWindow
{
public:
  CountingWindow() : TWindow(kDocumentWindowClass, 0, &kBounds, 0, false) {}
  void Draw() override
  {
    TWindow::Draw();
    ++draws;
  }
  int32_t draws = 0;
  static constexpr Rect kBounds{60, 40, 360, 440};
};

void pressKey(uint32_t character)
{
  kvui::script::key(0, character, true);
  kvui::script::key(0, character, false);
}

struct Modal
{
  const char* name;
  void (*run)();
  bool grabs;  // holds the pointer's grab while it is up
};

const Modal kModals[] = {
    {"alert",
     [] {
       InstallAlertDialogs();
       pressKey(13);
       Str255 text;
       SetPString(text, "Refused");
       do_AlertUser_dlog(kAlertDialogID, 0, text);
     },
     true},
    {"warning",
     [] {
       pressKey(13);
       EXPECT_TRUE(do_warning_dlog(kWarningDialogID, 1, true));
     },
     true},
    {"About box",
     [] {
       pressKey(13);
       Str255 empty = {0};
       EXPECT_TRUE(do_SplatchScreen_dlog(kAboutDialogID, empty, kAboutTicks));
     },
     true},
    {"picture settings",
     [] {
       pressKey(27);
       KVpictureSettings settings;
       EXPECT_FALSE(do_savepict_dlog(nullptr, &settings));
     },
     true},
    {"folder chooser",
     [] {
       kvui::script::ChooserAnswer answer;
       answer.paths = {"/tmp"};
       kvui::script::chooserAnswer(answer);
       EXPECT_EQ(NChooseFolder(), noErr);
     },
     true},
    {"pop-up menu",
     [] {
       kvui::script::menuChoice(1);
       EXPECT_EQ(PopUpFavoriteDir(Point{20, 20}), 1);
     },
     true},
    {"full-screen pop-up",
     [] {
       Rect screen{};
       IBPopUpdlog* popUp = OpenTempWindow(kPopUpWindowClass, &screen, 1, false);
       ASSERT_NE(popUp, nullptr);
       pressKey(13);
       WaitForButtonOrKey();
       delete popUp;
     },
     false},
};

using ModalPortTest = DialogTest;

TEST_F(ModalPortTest, TheCallersPortClipAndClickComeBackAfterEveryModalWindow)
{
  for (const Modal& modal : kModals) {
    SCOPED_TRACE(modal.name);
    CountingWindow window;
    ASSERT_NE(window.port, nullptr);
    window.Show();
    kvui::pump();
    const kvui::Rect content = kvui::windowContent(window.window);
    const kvui::Point press{content.top + 20, content.left + 30};
    kvui::script::mouse(press, true);
    kvui::pump();
    ASSERT_TRUE(kvui::isButtonDown());

    SetGWorld(window.port, nullptr);
    const Rect clip{10, 20, 110, 220};
    window.port->clipRect = clip;
    window.InvalidateArea(nullptr);
    const int32_t drawsBefore = window.draws;
    const kvui::Point released{700, 900};
    if (modal.grabs)
      kvui::script::grabbedMouse(released, false);
    else
      kvui::script::mouse(press, false);
    modal.run();
    kvui::pump();

    CGrafPtr current = nullptr;
    GetGWorld(&current, nullptr);
    EXPECT_EQ(current, window.port);
    EXPECT_EQ(window.port->clipRect, clip);
    EXPECT_FALSE(kvui::isButtonDown());
    if (modal.grabs) {
      EXPECT_EQ(kvui::mouseLocation(), released);
    }
    EXPECT_GT(window.draws, drawsBefore);
    EXPECT_FALSE(kvui::updateRect(window.window, nullptr));
    EXPECT_EQ(kvui::script::pending(), 0u);
  }
}

}  // namespace

}  // namespace modal_port_test
