// The alert, warning, splash, save-ask and progress dialogs answered with
// scripted presses, keys and ticks.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "tests/ui/dialog_fixture.h"
#include "ui/dialogalerts.h"
#include "ui/dialogprogress.h"
#include "ui/twindow.h"

namespace dialog_alerts_test {

namespace {

Str255* Text(const char* s)
{
  static Str255 text;
  SetPString(text, s);
  return &text;
}

using AlertTest = DialogTest;

TEST_F(AlertTest, InstalledAlertOpensForEveryCallerAndClosesOnOKReturnOrEscape)
{
  InstallAlertDialogs();
  using Answer = void (*)();
  const Answer answers[] = {[] { kvui::script::pressItem(3); }, [] { Key(13); }, [] { Key(27); }};
  for (Answer answer : answers) {
    answer();
    EXPECT_EQ(do_AlertUser_dlog(kAlertDialogID, 0, *Text("Hello")), 1);
    kvui::pump();  // a key's release comes after the alert
    EXPECT_EQ(kvui::script::pending(), 0u);
    EXPECT_TRUE(kvui::windows().empty());
  }

  // reportText goes through the same alert.
  kvui::script::pressItem(3);
  reportText(*Text("Static Mem block too small"), -43);
  EXPECT_EQ(kvui::script::pending(), 0u);
}

TEST_F(AlertTest, MessageItemByIndex)
{
  AlertUser_dlog alert(kAlertDialogID);
  ASSERT_TRUE(alert.HasSet());
  const uitem* message = alert.set->Getuitem(2);
  EXPECT_EQ(message->kind, kUIText);

  // The given text is drawn wrapped from the parameter string, filled
  // again at each drawing.
  alert.SetMessage(*Text("Exactly this text"));
  EXPECT_EQ(message->variant, 2);
  gAppInfos.paramString[0] = 0;
  alert.Draw();
  EXPECT_EQ(PString(gAppInfos.paramString), "Exactly this text");

  alert.SetupUI(4);
  EXPECT_EQ(message->variant, 1);
  EXPECT_EQ(message->resID, 128);
  EXPECT_EQ(message->index, 4);
  Str255 expected;
  GetIndString(expected, 128, 4);
  EXPECT_GT(expected[0], 0);

  // A text longer than a name holds is shown whole.
  const std::string longText(200, 'x');
  Str255 text;
  SetPString(text, longText.c_str());
  alert.SetMessage(text);
  EXPECT_EQ(message->variant, 2);
  gAppInfos.paramString[0] = 0;
  alert.Draw();
  EXPECT_EQ(PString(gAppInfos.paramString), longText);
}

// The alert draws its message and its OK itself: a screen reader is told
// both by name, in their shown form.
TEST_F(AlertTest, AScreenReaderIsToldTheMessageAndTheButton)
{
  AlertUser_dlog alert(kAlertDialogID);
  ASSERT_TRUE(alert.HasSet());
  alert.SetMessage(*Text("\xE2\x80\x9Ctwo\nlines\xE2\x80\x9D cannot be opened."));
  alert.Draw();
  EXPECT_EQ(kvui::contentName(alert.window),
            "\xE2\x80\x9Ctwo\xE2\x86\xB5lines\xE2\x80\x9D cannot be opened.");
  EXPECT_EQ(kvui::contentDescription(alert.window), "OK");
  alert.SetupUI(4);
  alert.Draw();
  Str255 listed;
  GetIndString(listed, 128, 4);
  EXPECT_EQ(kvui::contentName(alert.window), PString(listed));
}

TEST_F(AlertTest, NegativeIndexLeavesTheLayoutsItem)
{
  InstallAlertDialogs();
  kvui::script::pressItem(3);
  EXPECT_EQ(do_AlertUser_dlog(kAlertDialogID, -1, *Text("ignored")), 1);

  AlertUser_dlog alert(kAlertDialogID);
  EXPECT_EQ(alert.set->Getuitem(2)->variant, 0);
  EXPECT_EQ(PString(alert.set->Getuitem(2)->name), "");
}

TEST_F(AlertTest, AlertThatCannotBeMadeAnswersZeroWithoutRecursion)
{
  EXPECT_EQ(RunAlertUser_dlog(9999, 0, *Text("x")), 0);
  // The recording alert got the missing file, then "Dialog can't be open".
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].text.rfind("Can't read the layout file \"UI_9999\": missing", 0), 0u)
      << alerts[0].text;
  EXPECT_EQ(alerts[1].text, "Dialog can't be open");
  gAppInfos.resourcesFolder = FileRef::fromPath("/nonexistent-kv-resources");
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunAlertUser_dlog(kAlertDialogID, 0, *Text("lost message")), 0);
  EXPECT_EQ(RunAlertUser_dlog(kAlertDialogID, 5, nullptr), 0);
  // Without its dialog the message still reaches standard error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "lost message\nalert 1059 5\n");
  EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(AlertTest, ADamagedLayoutIsNamedWithItsReasonByDialogsAndWindows)
{
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("damaged_layout_" + std::to_string(getpid()));
  fs::create_directories(folder);
  // One record whose name claims 200 bytes: a name holds 63.
  std::vector<char> bytes(140 + 120, 0);
  bytes[3] = 1;
  bytes[140 + 56] = char(200);
  std::ofstream(folder / "UI_77", std::ios::binary)
      .write(bytes.data(), std::streamsize(bytes.size()));
  gAppInfos.resourcesFolder = FileRef::fromPath(folder.string());
  const std::string named =
      "Can't read the layout file \"UI_77\": item 0: name length 200 above 63";
  {
    AlertUser_dlog dialog(77);
    EXPECT_FALSE(dialog.HasSet());
  }
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].text, named);
  EXPECT_EQ(alerts[1].text, "Dialog can't be open");
  {
    const Rect r{40, 40, 240, 340};
    TWindow window(kDocumentWindowClass, 0, &r, 77, false);
    EXPECT_NE(window.window, nullptr);
    EXPECT_EQ(window.set, nullptr);
  }
  ASSERT_EQ(alerts.size(), 3u);
  EXPECT_EQ(alerts[2].text, named);
  fs::remove_all(folder);
}

TEST_F(AlertTest, WarningWithAndWithoutCancel)
{
  kvui::script::pressItem(3);
  EXPECT_FALSE(do_warning_dlog(kWarningDialogID, 1, true));
  kvui::script::pressItem(4);
  EXPECT_TRUE(do_warning_dlog(kWarningDialogID, 1, true));

  // Without cancel item 3 is hidden: its press does nothing, OK answers.
  kvui::script::pressItem(3);
  kvui::script::pressItem(4);
  EXPECT_TRUE(do_warning_dlog(kWarningDialogID, 8, false));
  EXPECT_EQ(kvui::script::pending(), 0u);

  IB_warning_dlog warning(kWarningDialogID);
  warning.withCancel = 0;
  kvui::script::pressItem(4);
  EXPECT_TRUE(warning.Run(8));
  EXPECT_EQ(warning.set->Getuitem(3)->visibility, kUIHidden);
  EXPECT_EQ(warning.set->Getuitem(2)->resID, 129);
  EXPECT_EQ(warning.set->Getuitem(2)->index, 8);
}

TEST_F(AlertTest, WarningKeysAnswerAsItsButtons)
{
  // Return is OK; Escape is Cancel, or OK when only OK is shown.
  const struct
  {
    uint32_t key;
    bool withCancel;
    bool answer;
  } cases[] = {{13, true, true}, {27, true, false}, {13, false, true}, {27, false, true}};
  for (const auto& c : cases) {
    Key(c.key);
    EXPECT_EQ(do_warning_dlog(kWarningDialogID, 1, c.withCancel), c.answer)
        << c.key << " " << c.withCancel;
    kvui::pump();  // the key's release comes after the warning
    EXPECT_EQ(kvui::script::pending(), 0u);
  }
}

TEST_F(AlertTest, SplashEndsOnItemTwoOrAfterItsTicks)
{
  Str255 empty = {0};
  kvui::script::pressItem(2);
  EXPECT_FALSE(do_SplatchScreen_dlog(kAboutDialogID, empty, kAboutTicks));

  kvui::script::ticks(kAboutTicks + 1);  // ten seconds without input
  EXPECT_FALSE(do_SplatchScreen_dlog(kAboutDialogID, empty, kAboutTicks));

  // Return and Escape close it as item 2 does; the key result is the answer.
  Key(13);
  EXPECT_TRUE(do_SplatchScreen_dlog(kAboutDialogID, *Text("About"), kAboutTicks));
  kvui::pump();  // the key's release comes after the box
  EXPECT_EQ(kvui::script::pending(), 0u);
  Key(27);
  EXPECT_FALSE(do_SplatchScreen_dlog(kAboutDialogID, *Text("About"), kAboutTicks));
  kvui::pump();
  EXPECT_EQ(kvui::script::pending(), 0u);
}

TEST_F(AlertTest, SplashStillOpenBeforeItsTicksFailsTheLoop)
{
  Str255 empty = {0};
  kvui::script::ticks(kAboutTicks - 10);
  EXPECT_FALSE(do_SplatchScreen_dlog(kAboutDialogID, empty, kAboutTicks));
  expectedSpentLoops = 1;
}

TEST_F(AlertTest, SaveAskAnswers)
{
  const std::pair<int32_t, int16_t> cases[] = {{3, 2}, {4, 0}, {5, 1}};
  for (auto [item, answer] : cases) {
    kvui::script::pressItem(item);
    EXPECT_EQ(do_saveask_dlog(kSaveAskDialogID, *Text("Save \"Tree\"?")), answer) << item;
  }
  IB_saveask_dlog dialog(kSaveAskDialogID);
  for (int32_t command : {int32_t(fourcc("ok  ")), 17, int32_t(fourcc("abcd"))}) {
    do_saveask_Command(&dialog, command, nullptr);
    EXPECT_EQ(dialog.answer, 1);
  }
  do_saveask_Command(&dialog, int32_t(fourcc("clos")), nullptr);
  EXPECT_EQ(dialog.answer, 2);  // closing the window cancels
  EXPECT_EQ(do_saveask_dlog(9999, nullptr), 0);
}

std::vector<int16_t> gMessages;

int32_t progressProc(uitem*, void* data, int16_t message, void*)
{
  EXPECT_NE(data, nullptr);
  gMessages.push_back(message);
  return 0;
}

TEST_F(AlertTest, ProgressCallsItsProcedureAndEndsOnTheBoxes)
{
  gMessages.clear();
  IB_cproc_dlog dialog(progressProc, uintptr_t(0x123456789), 7, true);
  ASSERT_TRUE(dialog.HasSet());
  EXPECT_EQ(dialog.data, uintptr_t(0x123456789));
  kvui::script::pressItem(3);  // message 22
  Click(dialog, dialog.set->okRect);
  EXPECT_TRUE(dialog.Run(nullptr));
  EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), kProgressMessage3), 1);
  EXPECT_GT(std::count(gMessages.begin(), gMessages.end(), int16_t(1)), 0);  // it drew

  IB_cproc_dlog cancelled(progressProc, 0, 0, false);
  Click(cancelled, cancelled.set->cancelRect);
  EXPECT_FALSE(cancelled.Run(nullptr));
  EXPECT_EQ(cancelled.keyResult, 2);
  for (int16_t n = 1; n <= 3; ++n)  // without buttons
    EXPECT_EQ(cancelled.set->Getuitem(n)->visibility, kUIHidden);
}

}  // namespace

}  // namespace dialog_alerts_test
