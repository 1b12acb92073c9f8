// A play moves a tree's movie inputs on to later frames; once it is over,
// and at a full-screen render's start, they show their first frame again,
// as the tree shows without a play: from the frame the movie decoder drew,
// never decoded again.
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/playback.h"
#include "document/animation.h"
#include "document/engineapi.h"
#include "document/inputmedia.h"
#include "document/inputslots.h"
#include "document/movies.h"
#include "engine/world.h"
#include "platform/ui.h"
#include "tests/app/input_world_fixture.h"
#include "tests/document/input_tree.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/tempfolder.h"

namespace playback_first_frame_test {

namespace {

enum class Colour
{
  red,
  green,
  other,
};

// The colour at the centre of the slot's picture.
Colour centreColour(const KVinputSlot& slot)
{
  const Offworld gw = slot.picture;
  const Rect& b = gw->pixels.bounds;
  const uint8_t* p = gw->pixels.baseAddr + int64_t((b.bottom - b.top) / 2) * gw->pixels.rowBytes +
                     int64_t((b.right - b.left) / 2) * 4;
  if (p[1] > 180 && p[2] < 80 && p[3] < 80)
    return Colour::red;
  if (p[1] < 80 && p[2] > 90 && p[3] < 80)
    return Colour::green;
  return Colour::other;
}

sfuncSystem* gPlayed = nullptr;
bool gGreenSeen = false;
double gNow = 0;
// 0.4 s of the play at each reading; notes whether the play drew the
// movie's second half.
double secondsClock()
{
  gGreenSeen = gGreenSeen || centreColour(gPlayed->inputs[0]) == Colour::green;
  return gNow += 400;
}

struct FirstFrame : InputWorldFixture
{
  FirstFrame() : InputWorldFixture(secondsClock) {}
  void SetUp() override
  {
    InputWorldFixture::SetUp();
    gPlayed = doc_;
  }
  // A tree naming a movie of a second of red, then a second of green, read
  // as a four-second animation (its slot plays the movie at half speed).
  void readRedThenGreen()
  {
    const std::string movie = folder_.root().child("clip.mov").path();
    kvinputtree::writeMovie(movie,
                            "'color=c=red:s=64x48:r=25:d=1[r];color=c=green:s=64x48:r=25:d=1[g];"
                            "[r][g]concat=n=2:v=1:a=0[out0]'",
                            50);
    const FileRef tree = kvinputtree::writeTreeNaming(doc_, folder_.root(), "t.kovr", {"clip.mov"});
    ASSERT_EQ(arb_READ(doc_, tree, true, true, nullptr, nullptr), kTreeReadOK);
    ASSERT_EQ(doc_->inputs[0].movieOpen, 1);
    ASSERT_EQ(doc_->inputs[0].movieMultiFrame, 1);
    doc_->animation.mode = kAnimTimeRandom;
    doc_->animation.length = 100;
    doc_->animation.frameRate = 25;
    doc_->movie.soundTree = 0;
  }

  sSoundfunc settings_{};
};

TEST_F(FirstFrame, APlayOrARenderLeavesTheMovieInputsAtTheirFirstFrame)
{
  readRedThenGreen();
  const KVinputSlot& slot = doc_->inputs[0];
  ASSERT_EQ(centreColour(slot), Colour::red);

  // The play draws the movie's green second, and leaves its first frame.
  gGreenSeen = false;
  play_kv_anim(nullptr, &settings_, doc_, FileRef{}, true, Rect{0, 0, 60, 80});
  EXPECT_TRUE(gGreenSeen);
  EXPECT_EQ(centreColour(slot), Colour::red);

  // A render starts from the first frame, whatever frame the slot shows.
  KV_showSlotMovieFrame(&doc_->inputs[0], int32_t(1.5 * slot.movie.timeScale));
  ASSERT_EQ(centreColour(slot), Colour::green);
  world_->screenRender = 0;
  ScreenRender(doc_);
  EXPECT_EQ(world_->screenRender, 1);
  EXPECT_EQ(centreColour(slot), Colour::red);
}

// A keyframed play moves the parameters, the view and the palette on to
// its last key; once it is over, the tree is as it was read, so that a
// render after it draws what it draws without one.
TEST_F(FirstFrame, APlayLeavesTheParametersViewAndPaletteAsTheyWere)
{
  readRedThenGreen();
  Anim_Add_KeyFrame(doc_);  // key 0: the tree as read
  const KVviewRect before = doc_->view;
  gfunc* g = &doc_->tree.funcs[0];
  ASSERT_GE(g->paramCount, 1);
  const double a = g->A;
  ASSERT_GT(doc_->tables.gradientKeys.count, 0);
  const int32_t firstColour = doc_->tables.gradientKeys.colors[0].red;
  // Key 1: another view, parameter and palette.
  doc_->view = KVviewRect{-1, 1, -1, 1};
  g->A = a + 1;
  doc_->tables.gradientKeys.colors[0].red = uint8_t(firstColour ^ 0xFF);
  Anim_Add_KeyFrame(doc_);
  doc_->view = before;
  g->A = a;
  doc_->tables.gradientKeys.colors[0].red = uint8_t(firstColour);
  doc_->animation.mode = kAnimKeysClamped;
  doc_->animation.t = 0.25;

  play_kv_anim(nullptr, &settings_, doc_, FileRef{}, true, Rect{0, 0, 60, 80});
  EXPECT_DOUBLE_EQ(doc_->animation.t, 0.25);
  EXPECT_EQ(g->A, a);
  EXPECT_EQ(doc_->view.xmin, before.xmin);
  EXPECT_EQ(doc_->view.xmax, before.xmax);
  EXPECT_EQ(doc_->tables.gradientKeys.colors[0].red, firstColour);
  EXPECT_EQ(doc_->paramsChanged, 1);
}

}  // namespace

}  // namespace playback_first_frame_test
