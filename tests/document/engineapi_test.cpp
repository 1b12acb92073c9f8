// The engine's application interface: world set-up, previews into a window
// port, the band copies of window renders, animation previews with an
// injected clock and keys, the reasons an export is not written, and
// releasing a document.
#include "document/engineapi.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "document/animation.h"
#include "document/inputslots.h"
#include "engine/treemanage.h"
#include "foundation/mempool.h"
#include "imaging/offworld.h"
#include "imaging/qzbitmaps.h"
#include "imaging/qzimages.h"
#include "platform/threadstart.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/filerecord.h"

namespace engineapi_test {

namespace {

// A window port over pixels of our own that records what is flushed.
class TestWindow
{
public:
  TestWindow(int16_t width, int16_t height)
      : pixels_(size_t(width) * height * 4, 0),
        port_(NewPixelPort(pixels_.data(), width * 4, Rect{0, 0, height, width}, 32,
                           kPixelFormatARGB))
  {
    port_->flushProc = [](CGrafPtr, const Rect& r, void* self) {
      static_cast<TestWindow*>(self)->flushes.push_back(r);
    };
    port_->flushRefCon = this;
  }
  ~TestWindow() { DisposePixelPort(port_); }
  CGrafPtr port() { return port_; }
  const uint8_t* pixel(int h, int v) const
  {
    return &pixels_[(size_t(v) * (port_->portRect.right) + size_t(h)) * 4];
  }
  std::vector<Rect> flushes;

private:
  std::vector<uint8_t> pixels_;
  CGrafPtr port_;
};

void pack(const Rect& r, int32_t* out)
{
  out[0] = PackRectTopLeft(r);
  out[1] = PackRectBottomRight(r);
}

class EngineApiTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    world_ = kvsample::makeWorld();
    doc_ = &world_->doc;
    arb_presetinit(doc_, kFamily21, 0);
  }
  void TearDown() override
  {
    Kovrelin_setPreviewClock(nullptr);
    Kovrelin_setFrameRenderForTests(nullptr);
    KV_setRenderEventPump(nullptr);
    KV_clearKeys();
    gKVabort.commandPending = 0;
    Kovrelin_kill(doc_);
    gKovrelinWorld = nullptr;
  }

  std::unique_ptr<KovrelinWorld> world_;
  sfuncSystem* doc_ = nullptr;
};

TEST(EngineApiFit, FramesKeepTheirProportions)
{
  const Rect dest{0, 0, 200, 200};
  const Rect wide = Kovrelin_fitFrame(dest, 160, 120);
  EXPECT_EQ(wide.top, 25);
  EXPECT_EQ(wide.bottom - wide.top, 150);
  EXPECT_EQ(wide.right - wide.left, 200);
  const Rect tall = Kovrelin_fitFrame(dest, 120, 160);
  EXPECT_EQ(tall.left, 25);
  EXPECT_EQ(tall.right - tall.left, 150);
  EXPECT_EQ(tall.bottom - tall.top, 200);
  const Rect none = Kovrelin_fitFrame(dest, 0, 120);
  EXPECT_EQ(none.right - none.left, 0);
}

TEST_F(EngineApiTest, PreviewRendersAtTheReducedSize)
{
  TestWindow window(640, 480);
  int32_t dest[2];
  pack(Rect{0, 0, 480, 640}, dest);
  AccessPix buffer{};
  ASSERT_NE(QZ_AllocateRenderBuffer32(&buffer, 200, 200), nullptr);
  Kovrelin_PreviewToImage(window.port(), doc_, dest, 4, &buffer);
  // Factor 4 renders 160 x 120: the buffer beyond stays untouched.
  EXPECT_EQ(buffer.base[(0 * 200 + 170) * 4], 0);
  EXPECT_NE(buffer.base[(0 * 200 + 159) * 4], 0);
  EXPECT_EQ(buffer.base[(size_t(130) * 200 + 10) * 4], 0);
  ASSERT_EQ(window.flushes.size(), 1u);
  EXPECT_EQ(window.flushes[0].right, 640);
  DisposePtr(buffer.base);

  // A factor of 0 or less renders as 1; an empty destination shows nothing.
  window.flushes.clear();
  pack(Rect{0, 0, 30, 40}, dest);
  Kovrelin_PreviewToImage(window.port(), doc_, dest, 0, nullptr);
  EXPECT_EQ(window.flushes.size(), 1u);
  pack(Rect{0, 0, 0, 40}, dest);
  Kovrelin_PreviewToImage(window.port(), doc_, dest, 2, nullptr);
  EXPECT_EQ(window.flushes.size(), 1u);
}

TEST_F(EngineApiTest, PreviewImageNeedsABufferLargeEnough)
{
  AccessPix buffer{};
  ASSERT_NE(QZ_AllocateRenderBuffer32(&buffer, 32, 16), nullptr);
  int32_t dest[2];
  pack(Rect{0, 0, 32, 32}, dest);  // taller than the buffer
  EXPECT_EQ(Kovrelin_GetPreviewImage(nullptr, doc_, dest, dest, &buffer), nullptr);
  pack(Rect{0, 0, 16, 32}, dest);
  CGImageRef image = Kovrelin_GetPreviewImage(nullptr, doc_, dest, dest, &buffer);
  EXPECT_NE(image, nullptr);
  QZ_ImageRelease(image);
  DisposePtr(buffer.base);
}

TEST_F(EngineApiTest, ScreenProcCopiesBandsOfSixtyFourRows)
{
  TestWindow window(100, 256);
  AccessPix buffer{};
  ASSERT_NE(QZ_AllocateRenderBuffer32(&buffer, 50, 128), nullptr);
  renderjob job;
  int32_t dest[2];
  pack(Rect{0, 0, 256, 100}, dest);  // twice the image height
  SetUpRender(doc_, &job, window.port(), dest, nullptr, nullptr);
  SetUpRenderAccess(&job, &buffer);
  StdScreenproc(&job, 64);
  EXPECT_TRUE(window.flushes.empty());
  StdScreenproc(&job, 63);
  StdScreenproc(&job, 127);
  ASSERT_EQ(window.flushes.size(), 2u);
  EXPECT_EQ(window.flushes[0].top, 0);
  EXPECT_EQ(window.flushes[0].bottom, 128);
  EXPECT_EQ(window.flushes[1].top, 128);
  EXPECT_EQ(window.flushes[1].bottom, 256);
  DisposePtr(buffer.base);
}

// A clock the test moves: each reading advances it by a step.
double gFakeNow = 0;
double gFakeStep = 40;
int gFrames = 0;
double fakeClock()
{
  gFakeNow += gFakeStep;
  ++gFrames;
  return gFakeNow;
}

TEST_F(EngineApiTest, StillPreviewRendersOnceAndKeepsTheTime)
{
  TestWindow window(160, 120);
  int32_t dest[2];
  pack(Rect{0, 0, 120, 160}, dest);
  doc_->animation.t = 0.3;
  Kovrelin_previewMovie(window.port(), doc_, kPreviewStill, dest, 160, 120);
  EXPECT_EQ(window.flushes.size(), 1u);
  EXPECT_EQ(doc_->animation.t, 0.3);

  // Frame proportions of 0 show nothing (and divide by nothing).
  for (const auto& [w, h] : {std::pair{0, 120}, std::pair{160, 0}}) {
    Kovrelin_previewMovie(window.port(), doc_, kAnimKeysClamped, dest, int16_t(w), int16_t(h));
    Kovrelin_previewMovieIO(window.port(), doc_, kAnimKeysClamped, dest, 0, 10, int16_t(w),
                            int16_t(h), 0, 0);
  }
  EXPECT_EQ(window.flushes.size(), 1u);
}

// A play of 50 frames at 25 a second in a 160 x 120 box (*dest), its
// clock a frame further at each reading.
void startTwoSecondPlay(sfuncSystem* doc, int32_t dest[2])
{
  pack(Rect{0, 0, 120, 160}, dest);
  doc->animation.length = 50;
  doc->animation.frameRate = 25;
  gFakeNow = 0;
  gFakeStep = 40;
  Kovrelin_setPreviewClock(fakeClock);
}

TEST_F(EngineApiTest, MoviePreviewStopsAtTheEndOrOnEscape)
{
  TestWindow window(160, 120);
  int32_t dest[2];
  startTwoSecondPlay(doc_, dest);
  static int pumped;
  pumped = 0;
  // The window system's turn after each frame, and while a frame renders
  // as often as a busy machine makes it take.
  KV_setRenderEventPump([] { ++pumped; });
  Kovrelin_previewMovie(window.port(), doc_, kAnimKeysClamped, dest, 160, 120);
  KV_setRenderEventPump(nullptr);
  EXPECT_GE(window.flushes.size(), 45u);
  EXPECT_LE(window.flushes.size(), 51u);
  EXPECT_GE(size_t(pumped), window.flushes.size());

  // A clock that jumps skips frames.
  window.flushes.clear();
  gFakeStep = 400;
  Kovrelin_previewMovie(window.port(), doc_, kAnimKeysClamped, dest, 160, 120);
  EXPECT_LE(window.flushes.size(), 6u);

  // Escape, the mouse or a command waiting: the play ends before its
  // first frame is shown.
  gFakeStep = 40;
  const std::function<void(bool)> stops[] = {
      [](bool on) { KV_setKeyDown(kKeyCodeEscape, on); },
      [](bool on) { gKVabort.mouseDown = on ? 1 : 0; },
      [](bool on) { gKVabort.commandPending = on ? 1 : 0; },
  };
  for (const auto& stop : stops) {
    window.flushes.clear();
    stop(true);
    Kovrelin_previewMovie(window.port(), doc_, kAnimKeysClamped, dest, 160, 120);
    stop(false);
    EXPECT_EQ(window.flushes.size(), 0u);
  }
}

// A frame render that ends only once the play cancels it, counting the
// renders that saw their cancel.
std::atomic<int> gCancelledRenders{0};
std::atomic<int> gRenders{0};
int16_t renderUntilCancelled(renderjob* job)
{
  ++gRenders;
  const auto netOnly = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!(job->cancel != nullptr && job->cancel->load()) &&
         std::chrono::steady_clock::now() < netOnly)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (job->cancel != nullptr && job->cancel->load())
    ++gCancelledRenders;
  job->result = 1;
  return 1;
}

TEST_F(EngineApiTest, AStopSeenWhileAFrameRendersCancelsTheFrame)
{
  // The window is answered while the frame renders: the key it delivers
  // stops the play, and the frame under way is dropped, not waited for.
  TestWindow window(160, 120);
  int32_t dest[2];
  startTwoSecondPlay(doc_, dest);
  Kovrelin_setFrameRenderForTests(renderUntilCancelled);
  gRenders = 0;
  gCancelledRenders = 0;
  KV_setRenderEventPump([] { KV_setKeyDown(kKeyCodeEscape, true); });
  Kovrelin_previewMovie(window.port(), doc_, kAnimKeysClamped, dest, 160, 120);
  EXPECT_EQ(gRenders.load(), 1);
  EXPECT_EQ(gCancelledRenders.load(), 1);
  EXPECT_EQ(window.flushes.size(), 0u);
}

// Where the system has no thread to spare, each frame renders on the thread
// that plays: the play shows its frames as it does with threads.
std::thread::id gPlayer;
std::atomic<int> gRendersElsewhere{0};
int16_t renderNothing(renderjob* job)
{
  if (std::this_thread::get_id() != gPlayer)
    ++gRendersElsewhere;
  job->result = 0;
  return 0;
}

TEST_F(EngineApiTest, WithoutAThreadToSpareFramesRenderInPlace)
{
  TestWindow window(160, 120);
  int32_t dest[2];
  startTwoSecondPlay(doc_, dest);
  gPlayer = std::this_thread::get_id();
  gRendersElsewhere = 0;
  Kovrelin_setFrameRenderForTests(renderNothing);
  kvsys::refuseThreadStartsForTests(1000);
  Kovrelin_previewMovie(window.port(), doc_, kAnimKeysClamped, dest, 160, 120);
  kvsys::refuseThreadStartsForTests(0);
  EXPECT_EQ(gRendersElsewhere.load(), 0);
  EXPECT_GE(window.flushes.size(), 45u);
  EXPECT_LE(window.flushes.size(), 51u);
}

TEST_F(EngineApiTest, MovieIOStartsAtTheInFrame)
{
  TestWindow window(160, 120);
  int32_t dest[2];
  pack(Rect{0, 0, 120, 160}, dest);
  doc_->animation.length = 600;
  doc_->animation.frameRate = 25;
  gFakeNow = 10000;
  gFakeStep = 0.001;  // the first frame is read almost where the clock started
  Kovrelin_setPreviewClock(fakeClock);
  // Out at the in frame: the first frame, a hair past it, is the last.
  Kovrelin_previewMovieIO(window.port(), doc_, kAnimKeysClamped, dest, 50, 50, 160, 120, 0, 0);
  EXPECT_NEAR(doc_->animation.frame, 50, 1e-3);
  EXPECT_EQ(window.flushes.size(), 1u);
}

// What a folder holds, its subfolders' items too (links not followed), each
// with its bytes for a file.
std::vector<std::string> Contents(const FileRef& folder)
{
  std::vector<std::string> items;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
    std::string item = entry.path().string();
    if (std::filesystem::is_regular_file(entry.symlink_status()))
      item += " = " + TempFolder::read(FileRef::fromPath(entry.path().string()));
    items.push_back(item);
  }
  std::sort(items.begin(), items.end());
  return items;
}

// Exports the document's 8 x 8 render to the path.
int16_t ExportTo(sfuncSystem* doc, const FileRef& out, QZWriteFailure* failure)
{
  AccessPix buffer{};
  renderjob job;
  Kovrelin_SetUpQuartzRender(nullptr, &job, doc, nullptr, 8, 8, &buffer);
  const int16_t result = Kovrelin_RenderToFile(
      recordOfPath(out.path(), QZ_StillTypeOfName(out.name)), &job, doc, failure);
  DisposePtr(buffer.base);
  return result;
}

TEST_F(EngineApiTest, AnExportNotWrittenSaysTheReasonItsWriteMet)
{
  struct Case
  {
    const char* what;
    const char* out;  // in the case's folder
    void (*prepare)(const TempFolder& tmp);
    OSErr err;
    const char* words;
    bool asRootAlone;  // only root may give a link to another user
  } cases[] = {
      {"a folder in place of the file", "f.png", [](const TempFolder& t) { t.folder("f.png"); },
       notAFileErr, "it is a folder, not a file", false},
      {"a read-only file", "r.tif",
       [](const TempFolder& t) { ::chmod(t.write("r.tif", "older").path().c_str(), 0444); },
       fLckdErr, "the file is read-only", false},
      {"a read-only file, as a PDF", "r.pdf",
       [](const TempFolder& t) { ::chmod(t.write("r.pdf", "older").path().c_str(), 0444); },
       fLckdErr, "the file is read-only", false},
      {"a missing folder on the way", "missing/m.png", [](const TempFolder&) {}, dirNFErr,
       "a folder on its way does not exist", false},
      {"a link loop", "loop.png",
       [](const TempFolder& t) {
         ::symlink("loop2.png", t.ref("loop.png").path().c_str());
         ::symlink("loop.png", t.ref("loop2.png").path().c_str());
       },
       kvfs::kLinkLoopErr, "its links lead round in a circle", false},
      {"another user's link on the way", "theirs/o.png",
       [](const TempFolder& t) {
         t.folder("real");
         const std::string link = t.ref("theirs").path();
         ::symlink("real", link.c_str());
         ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
       },
       kvfs::kOthersLinkErr, "it is reached through another user's link", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRootAlone && ::geteuid() != 0)
      continue;
    TempFolder tmp;
    c.prepare(tmp);
    const std::vector<std::string> before = Contents(tmp.root());
    QZWriteFailure failure;
    EXPECT_EQ(ExportTo(doc_, tmp.ref(c.out), &failure), kRenderFileNotWritten);
    EXPECT_EQ(failure.err, c.err);
    EXPECT_EQ(failure.why, c.words);
    EXPECT_EQ(Contents(tmp.root()), before);  // no temporary file left, an older file kept
  }
}

TEST_F(EngineApiTest, AnExportWithoutABufferIsNotWritten)
{
  TempFolder tmp;
  renderjob job;
  SetUpRender(doc_, &job, nullptr, nullptr, nullptr, nullptr);
  QZWriteFailure failure;
  EXPECT_EQ(Kovrelin_RenderToFile(recordOfPath(tmp.ref("x.png").path(), fourcc("PNGf")), &job, doc_,
                                  &failure),
            kRenderFileNotWritten);
  EXPECT_EQ(failure.err, 0);
  EXPECT_FALSE(failure.why.empty());
  EXPECT_TRUE(std::filesystem::is_empty(tmp.root().path()));
}

TEST_F(EngineApiTest, KillReleasesSlotsWithoutFreeingOthersBuffers)
{
  Offworld outside = nullptr;
  ASSERT_EQ(CreateOffworld(PackRectTopLeft(Rect{0, 0, 8, 8}), PackRectBottomRight(Rect{0, 0, 8, 8}),
                           32, &outside),
            0);
  Kovrelin_UseXInput(doc_, &doc_->inputs[2], outside, nullptr, false);
  doc_->animation.keys[0].inUse = 1;
  Anim_buildKeyframeIcon(doc_, 0);
  ASSERT_NE(doc_->animation.icons[0], nullptr);
  Kovrelin_kill(doc_);
  EXPECT_EQ(doc_->tree.count, 0);
  EXPECT_EQ(doc_->animation.icons[0], nullptr);
  EXPECT_EQ(doc_->inputs[2].picture, nullptr);   // let go of,
  EXPECT_NE(outside->pixels.baseAddr, nullptr);  // not freed: it is someone else's
  KillOffworld(&outside);
}

}  // namespace

}  // namespace engineapi_test
