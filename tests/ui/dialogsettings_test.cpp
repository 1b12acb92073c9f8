// The picture, movie and compression settings dialogs on the scripted
// backend: the preset table, typing a size, the movie dialog's times and
// ranges, OK through the compression dialog, and Cancel.
#include "ui/dialogsettings.h"

#include <cstring>
#include <memory>

#include "document/qtsetup.h"
#include "document/videoformats.h"
#include "imaging/windowplacement.h"
#include "tests/ui/dialog_fixture.h"

namespace dialogsettings_test {

namespace {

// Counts alert sounds at file scope because the alert callback is a plain function pointer and
// cannot capture the fixture.
int gBeeps = 0;

struct SettingsTest : DialogTest
{
  void SetUp() override
  {
    DialogTest::SetUp();
    InitMovieToolbox();
    gBeeps = 0;
    // The unary plus turns the captureless lambda into a function pointer. The callback it
    // replaces is kept, since it is global state that TearDown has to put back.
    previousSound = SetAlertSoundProc(+[](bool) { ++gBeeps; });
    document = std::make_unique<sfuncSystem>();
    // The expected times and frame counts below rest on these two values: 100 frames at 25 a
    // second.
    document->animation.length = 100;
    document->animation.frameRate = 25.0;
  }
  void TearDown() override
  {
    // Undoes SetUp in reverse order, with the base fixture last.
    SetAlertSoundProc(previousSound);
    ExitMovieToolbox();
    DialogTest::TearDown();
  }
  // Run blocks until the dialog closes, so the tests queue their keys before calling it.
  static void Escape() { Key(27); }
  static void Return() { Key(13); }

  AlertSoundProc previousSound = nullptr;
  std::unique_ptr<sfuncSystem> document;
};

TEST_F(SettingsTest, PresetTable)
{
  KVpictureSettings settings;
  settings.customWidth = 333;
  settings.customHeight = 20;  // held to 64
  struct Case
  {
    uint16_t preset, width, height;
  };
  // Preset 13 takes the custom size, so 333 passes through while 20 is raised to 64. The
  // screen-size preset is checked separately below because its size depends on the main device.
  const Case cases[] = {{0, 512, 512}, {1, 1024, 1024}, {2, 2048, 2048}, {4, 128, 128},
                        {5, 256, 256}, {6, 1280, 960},  {7, 2560, 1920}, {8, 640, 480},
                        {9, 720, 480}, {10, 768, 576},  {11, 1024, 576}, {12, 1920, 1080},
                        {13, 333, 64}};
  for (const Case& c : cases) {
    uint16_t w = 0, h = 0;
    ASSERT_TRUE(PictureSizePreset(c.preset, settings, &w, &h)) << c.preset;
    EXPECT_EQ(w, c.width) << c.preset;
    EXPECT_EQ(h, c.height) << c.preset;
  }
  uint16_t w = 0, h = 0;
  ASSERT_TRUE(PictureSizePreset(kScreenSizePreset, settings, &w, &h));
  const Rect screen = GetMainDevice()->gdRect;
  EXPECT_EQ(w, screen.right - screen.left);
  EXPECT_EQ(h, screen.bottom - screen.top);
  EXPECT_FALSE(PictureSizePreset(14, settings, &w, &h));
}

TEST_F(SettingsTest, PictureOkStoresThePresetAndCancelNothing)
{
  KVpictureSettings settings;
  {
    // The scope destroys this dialog before the settings are read and before a second dialog opens
    // on them.
    savepict_dlog dialog(nullptr, &settings);
    ASSERT_TRUE(dialog.HasSet());
    // Menu choices count from 1 and presets from 0, so choice 13 is stored as preset 12.
    kvui::script::menuChoice(13);  // 1920 x 1080
    kvui::script::pressItem(5);
    Click(dialog, dialog.set->okRect);
    EXPECT_TRUE(dialog.Run());
  }
  EXPECT_EQ(settings.preset, 12);
  EXPECT_EQ(settings.width, 1920);
  EXPECT_EQ(settings.height, 1080);

  const KVpictureSettings before = settings;
  savepict_dlog dialog(nullptr, &settings);
  // Choice 1 would mean preset 0 instead of the stored 12, so a Cancel that wrote anything back
  // would show in the byte comparison.
  kvui::script::menuChoice(1);
  kvui::script::pressItem(5);
  Click(dialog, dialog.set->cancelRect);
  EXPECT_FALSE(dialog.Run());
  EXPECT_EQ(std::memcmp(&settings, &before, sizeof before), 0);
}

TEST_F(SettingsTest, TypingAWidthMakesThePresetCustom)
{
  KVpictureSettings settings;
  savepict_dlog dialog(nullptr, &settings);
  ASSERT_TRUE(dialog.HasSet());
  kvui::script::pressItem(1);  // the width takes the focus
  for (char c : {'9', '0', '0'})
    Key(uint32_t(c));
  Click(dialog, dialog.set->okRect);
  EXPECT_TRUE(dialog.Run());
  EXPECT_EQ(settings.preset, kCustomSizePreset);
  EXPECT_EQ(settings.customWidth, settings.width);
  EXPECT_EQ(settings.customHeight, settings.height);
  // Only a move away from 512 is required; the test does not fix how the typed digits combine with
  // the text already in the field.
  EXPECT_NE(settings.width, 512);
}

TEST_F(SettingsTest, MovieTimesFromFramesAndRate)
{
  KVmovieInputSettings input;
  KVmovieExportSettings movie;
  QTsetup_dlog dialog(document.get(), &input, &movie);
  ASSERT_TRUE(dialog.HasSet());
  // Fills the fields directly, so the arithmetic can be checked without running the event loop.
  dialog.UpdateValues();
  EXPECT_EQ(dialog.durationMs, 4020);  // (100 + 0.5) x 1000 / 25
  // The rate is held as a hundred times the frames per second, here 25 x 100.
  EXPECT_EQ(dialog.rate, 2500);
  // 4020 ms at 25 a second is 100.5 frames, of which the whole part counts. The extra half frame
  // in the duration keeps rounding from losing a frame.
  EXPECT_EQ(dialog.DurationFrames(), 100);

  dialog.start.minutes = 1;
  dialog.start.seconds = 2;
  dialog.start.frames = 3;
  dialog.updatesfps();
  // 62 seconds x 25 + 3 gives frame 1553.
  EXPECT_EQ(dialog.start.frame, (1 * 60 + 2) * 25 + 3);

  // An end beyond the duration is clamped to it.
  dialog.fullRange = 1;
  dialog.end.minutes = 5;
  // The argument names the edited end of the range: 2 for the end, 1 for the start. Five minutes
  // is far past 4.02 seconds, so the fields fall back to 0 minutes and 4 seconds.
  dialog.updateFramesSE(2);
  EXPECT_EQ(dialog.end.minutes, 0);
  EXPECT_EQ(dialog.end.seconds, 4);
  // DurationFrames is 100 here, so this bound and the next together pin the end to frame 100.
  EXPECT_LE(dialog.end.frame, dialog.DurationFrames());
  EXPECT_GE(dialog.end.frame, 100);
  EXPECT_EQ(gBeeps, 0);

  // A start edited while full range is off is cleared with a beep.
  dialog.resetfulrange();
  EXPECT_EQ(dialog.fullRange, 0);
  EXPECT_EQ(dialog.end.frame, 100);
  dialog.start.seconds = 2;
  dialog.updateFramesSE(1);
  EXPECT_EQ(dialog.start.seconds, 0);
  EXPECT_EQ(dialog.start.frame, 0);
  EXPECT_EQ(gBeeps, 1);
}

TEST_F(SettingsTest, MovieOkSendsTheValues)
{
  KVmovieInputSettings input;
  KVmovieExportSettings movie;
  movie.mode = 1;  // a still sequence needs no compression
  movie.frameWidth = 640;
  movie.frameHeight = 480;
  movie.soundMode = 2;
  {
    QTsetup_dlog dialog(document.get(), &input, &movie);
    dialog.previewPending = 0;
    Return();
    EXPECT_TRUE(dialog.Run());
  }
  EXPECT_EQ(input.width, 640);
  EXPECT_EQ(input.height, 480);
  EXPECT_EQ(input.mode, 1);
  EXPECT_DOUBLE_EQ(input.framesPerSecond, 25.0);
  EXPECT_EQ(movie.frameWidth, 640);
  EXPECT_EQ(movie.mode, 1);
  // The length survives the trip through milliseconds: 100 frames become 4020 ms, which turn back
  // into 100.
  EXPECT_EQ(document->animation.length, 100);
}

TEST_F(SettingsTest, MovieOkSetsTheFrameCountToTheDurationInFrames)
{
  struct Case
  {
    int32_t frames;
    double rate;  // chosen in the dialog
    // The duration in milliseconds stays fixed while the rate changes. One frame at 25 lasts 1.5 x
    // 40 = 60 ms and comes back as 1; 100 frames last 4020 ms, which at 50 a second make 201.
    int32_t expected;
  } cases[] = {{4, 25, 4}, {1, 25, 1}, {100, 25, 100}, {100, 50, 201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    KVmovieInputSettings input;
    KVmovieExportSettings movie;
    movie.mode = 1;
    // Set again for each case, because accepting the dialog writes the length back to the
    // document.
    document->animation.length = c.frames;
    document->animation.frameRate = 25;
    {
      QTsetup_dlog dialog(document.get(), &input, &movie);
      dialog.previewPending = 0;
      if (c.rate != 25) {
        Escape();  // the values are read, nothing is sent
        EXPECT_FALSE(dialog.Run());
        // The rate is changed only after Run has read the values, and updatesfps recomputes the
        // frames before SendValues stores them.
        dialog.framesPerSecond = c.rate;
        dialog.updatesfps();
        dialog.SendValues();
      } else {
        Return();
        EXPECT_TRUE(dialog.Run());
      }
    }
    EXPECT_EQ(document->animation.length, c.expected);
  }
}

TEST_F(SettingsTest, SoundItemsFollowTheModeAndTheSoundKind)
{
  // Mode 1 hides both items whatever the sound. In mode 0, kind 1 hides both, kind 3 leaves only
  // the file item, and the other kinds tried show both.
  struct Case
  {
    int16_t mode, soundKind;
    bool onShown, fileShown;
  } cases[] = {{1, 0, false, false}, {0, 1, false, false}, {0, 3, false, true},
               {0, 0, true, true},   {0, 2, true, true},   {0, 7, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.soundKind);
    KVmovieInputSettings input;
    KVmovieExportSettings movie;
    input.soundKind = c.soundKind;
    movie.mode = c.mode;
    QTsetup_dlog dialog(document.get(), &input, &movie);
    ASSERT_TRUE(dialog.HasSet());
    // Sets the mode by hand and refreshes, so visibility is tested without running the dialog.
    dialog.mode = c.mode;
    dialog.updatemainmode();
    EXPECT_EQ(dialog.set->Getuitem(31)->visibility != kUIHidden, c.onShown);
    EXPECT_EQ(dialog.set->Getuitem(32)->visibility != kUIHidden, c.fileShown);
  }
}

TEST_F(SettingsTest, CancelledCompressionKeepsTheMovieDialogOpen)
{
  KVmovieInputSettings input;
  KVmovieExportSettings movie;
  // A marker value: it has to survive the cancelled run and also the accepted one at the end.
  movie.endFrame = 50;
  const KVmovieInputSettings inputBefore = input;
  const KVmovieExportSettings movieBefore = movie;
  {
    QTsetup_dlog dialog(nullptr, &input, &movie);
    // Both dialogs take keys from the same queue, so the order decides which one gets each key.
    // The second Escape is needed because cancelling compression returns to the movie dialog
    // instead of closing it.
    Return();  // OK: the compression dialog opens
    Escape();  // and is cancelled
    Escape();  // then the movie dialog
    EXPECT_FALSE(dialog.Run());
  }
  EXPECT_EQ(gci, nullptr);
  EXPECT_EQ(std::memcmp(&input, &inputBefore, sizeof input), 0);
  EXPECT_EQ(std::memcmp(&movie, &movieBefore, sizeof movie), 0);

  {
    QTsetup_dlog dialog(nullptr, &input, &movie);
    Return();
    // No third key is needed: accepting the compression also completes the movie dialog's OK.
    Return();  // the compression dialog accepts
    EXPECT_TRUE(dialog.Run());
  }
  ASSERT_NE(gci, nullptr);
  EXPECT_EQ(gci->codecType, fourcc("rle "));
  EXPECT_EQ(movie.endFrame, 50);
}

TEST_F(SettingsTest, CompressionDialogStoresTheCodecAndQuality)
{
  kvui::script::menuChoice(3);  // PNG
  kvui::script::pressItem(1);
  Return();
  EXPECT_TRUE(KV_CompressionSettingsDialog());
  EXPECT_EQ(gSCSpatialSettings.codecType, fourcc("png "));
  ASSERT_NE(gci, nullptr);
  EXPECT_EQ(gci->codecType, fourcc("png "));

  const KVspatialSettings before = gSCSpatialSettings;
  kvui::script::menuChoice(2);
  kvui::script::pressItem(1);
  Escape();
  EXPECT_FALSE(KV_CompressionSettingsDialog());
  EXPECT_EQ(gSCSpatialSettings.codecType, before.codecType);
  // Cancel leaves the spatial settings alone but clears gci, even though the earlier OK had filled
  // it. A null gci therefore means the last compression dialog was not accepted.
  EXPECT_EQ(gci, nullptr);
}

TEST_F(SettingsTest, SoundFileCommandUsesTheInstalledDialog)
{
  KVmovieInputSettings input;
  KVmovieExportSettings movie;
  QTsetup_dlog dialog(nullptr, &input, &movie);
  ASSERT_TRUE(dialog.HasSet());
  // The callback is global, so the installed one is saved here and restored at the end of the
  // test.
  const KVsoundFileGetProc previous = SetSoundFileGetProc(nullptr);
  dialog.Command(32);  // no dialog installed: a beep
  EXPECT_EQ(gBeeps, 1);
  EXPECT_EQ(dialog.soundFile, 0);
  // Stands in for the file chooser: it fills in the name and returns true to report that a file
  // was picked.
  SetSoundFileGetProc(+[](FileRef* location, uint8_t) {
    location->name = "tone.aiff";
    return true;
  });
  dialog.Command(32);
  EXPECT_EQ(dialog.soundFile, 1);
  EXPECT_EQ(PString(dialog.soundName), "tone.aiff");
  SetSoundFileGetProc(previous);
}

}  // namespace

}  // namespace dialogsettings_test
