// A world's sound runtime for the app's play tests, on the manual audio
// backend: the device takes a buffer only when a test hands it one
// (kvaudio::manualRender).
#pragma once

#include <memory>
#include <vector>

#include "engine/treemanage.h"
#include "engine/world.h"
#include "platform/audio.h"
#include "sound/rtaudio.h"
#include "sound/treesound.h"

class ManualSound
{
public:
  explicit ManualSound(KovrelinWorld* world)
  {
    kvaudio::useManualBackend(true);
    world->soundRuntime.system = copy_.get();
    block_.assign(kRTworkBlockSize / sizeof(float), 0.0f);
    RT_init(&gRTEffect, block_.data(), nullptr);
    gSAMPLERATE = 44100.0;
  }
  ~ManualSound()
  {
    arb_Clear(copy_.get(), true, true);
    kvaudio::useManualBackend(false);
  }
  ManualSound(const ManualSound&) = delete;
  ManualSound& operator=(const ManualSound&) = delete;

  // Ends the play and the output, before the world they read goes.
  static void stop()
  {
    RT_idleplay_Stop();
    RT_kill(&gRTEffect);
  }

private:
  std::unique_ptr<sfuncSystem> copy_ = std::make_unique<sfuncSystem>();
  std::vector<float> block_;
};
