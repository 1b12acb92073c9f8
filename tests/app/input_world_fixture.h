// The application brought up for a play of a tree with picture and movie
// inputs: a small scripted screen, a world of its own with its document,
// the input hooks, the default picture, and a preview clock of the test's.
// The document is emptied and the world let go after each test.
#pragma once

#include <memory>
#include <string>

#include "document/engineapi.h"
#include "document/inputslots.h"
#include "engine/world.h"
#include "platform/ui.h"
#include "tests/app/app_fixture.h"
#include "tests/document/sample_tree.h"
#include "tests/platform/tempfolder.h"

struct InputWorldFixture : AppFixture
{
  explicit InputWorldFixture(KVmillisecondClock clock) : clock_(clock) {}
  void SetUp() override
  {
    AppFixture::SetUp();
    kvui::script::setScreens({kvui::Screen{kvui::Rect{0, 0, 96, 128}}});
    world_ = kvsample::makeWorld();
    gKovrelinWorld = world_.get();
    doc_ = &world_->doc;
    KV_installInputHooks();
    if (gDefaultPictureGW == nullptr) {
      ASSERT_EQ(
          Kovrelin_opendefaultpicture(FileRef::fromPath(std::string(KV_BINARY_DIR) + "/Resources")),
          0);
    }
    Kovrelin_setPreviewClock(clock_);
  }
  void TearDown() override
  {
    Kovrelin_setPreviewClock(nullptr);
    AppFixture::TearDown();
    Kovrelin_kill(doc_);
    arb_Clear(doc_, true, true);
    gKovrelinWorld = nullptr;
  }

  KVmillisecondClock clock_;
  std::unique_ptr<KovrelinWorld> world_;
  sfuncSystem* doc_ = nullptr;
  TempFolder folder_;
};
