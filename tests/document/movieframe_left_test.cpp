// A movie frame drawn away while a play waits, left behind by a stop: the
// frame's read is held in a real blocking call (a read of a pipe nobody
// writes, as a read on a disk that does not answer). The stop returns at
// once, the slot keeps the frame it showed, the drawing touches nothing of
// the slot, and once its read is answered it ends by itself, its frame
// dropped and its movie closed. A movie's close is held the same way: the
// slot's close returns at once, the file let go once the pipe is written.
// The fixture is made at test time by ffmpeg.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "document/inputmedia.h"
#include "document/movies.h"
#include "imaging/offworld.h"
#include "platform/movie.h"
#include "platform/threadstart.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/await.h"

namespace movieframe_left_test {

namespace {

// The pipe a held read waits on, and whether a read has come to it.
int gHoldPipe[2] = {-1, -1};
std::atomic<bool> gReadHeld{false};

void holdOnThePipe()
{
  gReadHeld = true;
  char byte = 0;
  if (read(gHoldPipe[0], &byte, 1) != 1)
    ADD_FAILURE() << "the held read was not released by the test";
}

// The movie a drawing left behind was lent, and whether its close, the
// drawing's last step, has come. Told by the pointer: a close on another
// thread of the process (a drawing an earlier case left) is not this one.
std::atomic<const kvmovie::Movie*> gLent{nullptr};
std::atomic<bool> gLentClosed{false};

void noteTheLentClose(const kvmovie::Movie* movie)
{
  if (movie == gLent.load())
    gLentClosed = true;
}

// The test's own movie's close held on the pipe, away from the test's
// thread; one made on the test's thread is noted and not held (it would
// hold the test for good). Any other movie's close passes.
std::thread::id gTestThread;
std::atomic<const kvmovie::Movie*> gClosing{nullptr};
std::atomic<bool> gCloseHeld{false};
std::atomic<bool> gClosedOnTestThread{false};

void holdCloseOnThePipe(const kvmovie::Movie* movie)
{
  if (movie != gClosing.load())
    return;
  if (std::this_thread::get_id() == gTestThread) {
    gClosedOnTestThread = true;
    return;
  }
  gCloseHeld = true;
  char byte = 0;
  if (read(gHoldPipe[0], &byte, 1) != 1)
    ADD_FAILURE() << "the held close was not released by the test";
}

// The play's wait: a stop once the frame's read is held.
bool stopOnceHeld()
{
  return gReadHeld.load();
}

std::vector<uint8_t> pixelsOf(Offworld gw)
{
  const PixMap& pm = gw->pixels;
  return std::vector<uint8_t>(
      pm.baseAddr, pm.baseAddr + size_t(pm.rowBytes) * (pm.bounds.bottom - pm.bounds.top));
}

class MovieFrameLeft : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    folder_ = new TempFolder;
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=30 -t 4 -c:v mjpeg '" +
        folder_->ref("clip.mov").path() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite()
  {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(pipe(gHoldPipe), 0); }
  void TearDown() override
  {
    kvmovie::holdReadsForTests(nullptr);
    kvmovie::holdClosesForTests(nullptr);
    kvsys::refuseThreadStartsForTests(0);
    KV_setMovieFrameWait(nullptr);
    close(gHoldPipe[0]);
    close(gHoldPipe[1]);
    gReadHeld = false;
    gLent = nullptr;
    gLentClosed = false;
    gClosing = nullptr;
    gCloseHeld = false;
    gClosedOnTestThread = false;
  }

  static TempFolder* folder_;
};
TempFolder* MovieFrameLeft::folder_ = nullptr;

// Whether the slot and its buffer are let go before the held read is
// answered (the window closed after the stop), or kept and drawn again.
TEST_F(MovieFrameLeft, AStopLeavesTheHeldFrameBehindAndDropsIt)
{
  for (const bool freedBeforeTheAnswer : {true, false}) {
    SCOPED_TRACE(freedBeforeTheAnswer ? "slot freed before the answer" : "slot kept");
    gReadHeld = false;
    KVinputSlot slot{};
    KV_initSlotMedia(&slot);
    ASSERT_EQ(KV_openSlotMovie(&slot, folder_->ref("clip.mov"), Rect{0, 0, 48, 64}), 0);
    ASSERT_EQ(slot.movieMultiFrame, 1);
    const std::vector<uint8_t> shown = pixelsOf(slot.picture);
    const kvmovie::Movie* lent = slot.movie.movie;
    gLent = lent;
    gLentClosed = false;
    kvmovie::holdClosesForTests(noteTheLentClose);

    kvmovie::holdReadsForTests(holdOnThePipe);
    KV_setMovieFrameWait(stopOnceHeld);
    KV_showSlotMovieFrame(&slot, 2 * slot.movie.timeScale);
    KV_setMovieFrameWait(nullptr);
    kvmovie::holdReadsForTests(nullptr);

    // The stop came back while the read is still held, the drawing still
    // running with the movie it was lent.
    ASSERT_TRUE(gReadHeld.load());
    EXPECT_FALSE(gLentClosed.load());
    EXPECT_EQ(pixelsOf(slot.picture), shown);
    ASSERT_NE(slot.movie.movie, nullptr);
    EXPECT_NE(slot.movie.movie, lent);
    EXPECT_FALSE(kvmovie::movieIsOpen(slot.movie.movie));
    if (freedBeforeTheAnswer) {
      KV_closeSlotMovie(&slot);
      KV_freeSlotBuffer(&slot);
    }

    ASSERT_EQ(write(gHoldPipe[1], "x", 1), 1);
    EXPECT_TRUE(awaitTrue([] { return gLentClosed.load(); }))
        << "the drawing left behind never ended";
    if (freedBeforeTheAnswer)
      continue;
    // Its frame is dropped; the slot draws the next one from its file
    // opened anew.
    EXPECT_EQ(pixelsOf(slot.picture), shown);
    KV_showSlotMovieFrame(&slot, 2 * slot.movie.timeScale);
    EXPECT_NE(pixelsOf(slot.picture), shown);
    EXPECT_TRUE(kvmovie::movieIsOpen(slot.movie.movie));
    KV_closeSlotMovie(&slot);
    KV_freeSlotBuffer(&slot);
  }
}

// A window closed after a play that stopped between frames: the slot's
// movie has its file open, on a disk that may not answer. Its close comes
// back at once and the file is let go away from the caller, once the disk
// answers; a movie whose file was never opened, and a close without a
// thread to spare, close in place.
TEST_F(MovieFrameLeft, AClosedMovieLetsGoOfItsFileAwayFromTheCaller)
{
  struct Case
  {
    const char* name;
    bool fileOpened;  // a later frame was drawn: the movie's file is open
    bool noThread;    // no thread can be had
    bool closedAway;  // the close is held on a thread of its own
  };
  const Case cases[] = {
      {"file open", true, false, true},
      {"first frame only", false, false, false},
      {"file open, no thread to spare", true, true, false},
  };
  gTestThread = std::this_thread::get_id();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCloseHeld = false;
    gClosedOnTestThread = false;
    KVinputSlot slot{};
    KV_initSlotMedia(&slot);
    ASSERT_EQ(KV_openSlotMovie(&slot, folder_->ref("clip.mov"), Rect{0, 0, 48, 64}), 0);
    if (c.fileOpened)
      KV_showSlotMovieFrame(&slot, 2 * slot.movie.timeScale);
    ASSERT_EQ(kvmovie::movieIsOpen(slot.movie.movie), c.fileOpened);

    gClosing = slot.movie.movie;
    kvmovie::holdClosesForTests(holdCloseOnThePipe);
    if (c.noThread)
      kvsys::refuseThreadStartsForTests(1);
    KV_closeSlotMovie(&slot);
    kvsys::refuseThreadStartsForTests(0);
    EXPECT_EQ(slot.movie.movie, nullptr);
    EXPECT_EQ(gClosedOnTestThread.load(), c.fileOpened && c.noThread);
    if (c.closedAway && awaitTrue([] { return gCloseHeld.load(); })) {
      EXPECT_FALSE(kvmovie::awaitMovieCloses(std::chrono::milliseconds(0)));
      ASSERT_EQ(write(gHoldPipe[1], "x", 1), 1);
    }
    EXPECT_EQ(gCloseHeld.load(), c.closedAway) << "the close was not held away from the caller";
    EXPECT_TRUE(kvmovie::awaitMovieCloses(std::chrono::seconds(60)))
        << "the close left behind never ended";
    kvmovie::holdClosesForTests(nullptr);
    KV_freeSlotBuffer(&slot);
  }
}

}  // namespace

}  // namespace movieframe_left_test
