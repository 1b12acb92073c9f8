// A play and a full-screen render read again first the inputs whose files
// changed since they were read, the window answered meanwhile: a stop
// asked then ends the decoders, and neither the play nor the render
// starts; the slot keeps what it showed.
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/playback.h"
#include "document/engineapi.h"
#include "document/inputfresh.h"
#include "document/inputslots.h"
#include "engine/render.h"
#include "engine/world.h"
#include "platform/decoder.h"
#include "platform/quitwatch.h"
#include "platform/ui.h"
#include "tests/app/input_world_fixture.h"
#include "tests/document/input_tree.h"
#include "tests/document/sample_tree.h"
#include "tests/document/stand_in_decoder.h"
#include "tests/platform/tempfolder.h"

namespace playback_inputs_test {

namespace {

// How often a play read its clock: it shows frames only once it has.
int gClockReadings = 0;
double countingClock()
{
  return 1000.0 * ++gClockReadings;
}

struct ReadAgainStop : InputWorldFixture
{
  ReadAgainStop() : InputWorldFixture(countingClock) {}
  void TearDown() override
  {
    kvdecode::setProgramForTesting("");
    InputWorldFixture::TearDown();
  }
  // A tree naming clip.mov read, as an animation; then the movie replaced,
  // and the decoders a stand-in that never answers.
  void readTreeThenReplaceItsMovie()
  {
    kvdecode::setProgramForTesting("");
    const std::string movie = folder_.root().child("clip.mov").path();
    kvinputtree::writeMovie(movie, "testsrc=size=64x48");
    const FileRef tree = kvinputtree::writeTreeNaming(doc_, folder_.root(), "t.kovr", {"clip.mov"});
    ASSERT_EQ(arb_READ(doc_, tree, true, true, nullptr, nullptr), kTreeReadOK);
    ASSERT_EQ(doc_->inputs[0].movieOpen, 1);
    doc_->animation.mode = kAnimTimeRandom;
    doc_->animation.length = 10;
    doc_->animation.frameRate = 25;
    doc_->movie.soundTree = 0;
    kvinputtree::writeMovie(movie, "color=c=red:size=32x24");
    kvdecode::setProgramForTesting(kvstandin::writeDecoder(decoders_, "exec sleep 600"));
  }

  TempFolder decoders_;
  sSoundfunc settings_{};
};

TEST_F(ReadAgainStop, AStopDuringTheReadStartsNeitherThePlayNorTheRender)
{
  const struct
  {
    const char* what;
    void (*ask)();
    void (*settle)();
  } stops[] = {
      {"Escape", [] { kvui::script::key(kKeyCodeEscape, 27, true); },
       [] {
         kvui::script::key(kKeyCodeEscape, 27, false);
         KV_pumpRenderEvents();
       }},
      {"a press of the mouse",
       [] {
         kvui::script::mouse({40, 40}, true);
       },
       [] {
         kvui::script::mouse({40, 40}, false);
         KV_pumpRenderEvents();
       }},
      {"a command waiting", [] { gKVabort.commandPending.store(1); },
       [] { gKVabort.commandPending.store(0); }},
      {"a quit",
       [] {
         kvquit::start();
         kvquit::noteDisplayLost();
       },
       [] { kvquit::resetForTesting(); }},
  };
  for (const auto& stop : stops)
    for (const bool render : {false, true}) {
      SCOPED_TRACE(std::string(stop.what) + (render ? ", a render" : ", a play"));
      readTreeThenReplaceItsMovie();
      const GWorldRec* shown = doc_->inputs[0].picture;
      gClockReadings = 0;
      world_->screenRender = 0;
      const size_t windows = kvui::windows().size();
      stop.ask();
      if (render)
        ScreenRender(doc_);
      else
        play_kv_anim(nullptr, &settings_, doc_, FileRef{}, true, Rect{0, 0, 60, 80});
      stop.settle();
      EXPECT_EQ(gClockReadings, 0) << "the play started";
      EXPECT_EQ(world_->screenRender, 0) << "the render started";
      EXPECT_EQ(kvui::windows().size(), windows);
      EXPECT_EQ(doc_->inputs[0].picture, shown);
      EXPECT_TRUE(KV_inputsChangedSinceRead(doc_));
      for (int pid : kvstandin::decodersStarted(decoders_))
        EXPECT_FALSE(kvstandin::running(pid)) << "a decoder outlived the stop";
    }
}

}  // namespace

}  // namespace playback_inputs_test
