/*
 * Makes the start-up world, in a caller's record or on the heap, and gives a document the browser
 * preview's metrics.
 */
#include "document/startworld.h"

#include "document/engineapi.h"
#include "document/inputslots.h"
#include "engine/palettes.h"

OSErr Kovrelin_startWorld(KovrelinWorld* world, cpalettelib* library, KVrenderPrefs* prefs,
                          const FileRef& resources, const Rect* pictureSize)
{
  // This comes first, so nothing it sets can override the two flags below.
  Kovrelin_worldinit(world, library, prefs, resources);
  // Browsed trees never ask for a missing input: the default picture
  // stands in for it.
  world->askForMissingInputs = 0;
  world->defaultPictureForEmptySlots = 1;
  if (resources.empty())
    return fnfErr;
  return Kovrelin_opendefaultpicture(resources, pictureSize);
}

void Kovrelin_SetBrowserPreviewMetrics(sfuncSystem* doc)
{
  const int32_t dest[2] = {PackRectTopLeft(kBrowserPreviewRect),
                           PackRectBottomRight(kBrowserPreviewRect)};
  Kovrelin_SetPreviewMetrics(doc, dest, 1);
}

KVstartupWorld::KVstartupWorld(const FileRef& resources, KVrenderPrefs* prefs)
    : world_(std::make_unique<KovrelinWorld>()), library_(std::make_unique<cpalettelib>())
{
  pictureResult_ = Kovrelin_startWorld(world_.get(), library_.get(), prefs, resources);
}

KVstartupWorld::~KVstartupWorld()
{
  // Another world may have been installed since, and that one stays. The check runs before world_
  // is destroyed, so the global is not left pointing at freed memory.
  if (gKovrelinWorld == world_.get())
    gKovrelinWorld = nullptr;
}
