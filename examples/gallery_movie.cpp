// The gallery's movie: the animation of its first tree rendered frame by
// frame into a buffer and written through the program's movie export.
#include <cstdio>
#include <string>

#include "document/animation.h"
#include "document/campath.h"
#include "document/engineapi.h"
#include "document/moviefiles.h"
#include "examples/gallery_trees.h"
#include "foundation/pstrings.h"
#include "imaging/offworld.h"

namespace kvexamples {

namespace {

constexpr int16_t kMovieWidth = 160;
constexpr int16_t kMovieHeight = 120;
constexpr int32_t kMovieFrames = 24;
constexpr int32_t kMovieFramesPerSecond = 12;
// An index into kGallery, so the tree at that position must have keyframes for the frames to
// differ.
constexpr int kMovieSourceTree = 0;  // the moving cross-fade

// Renders frame `frame` of the document's animation into the buffer.
void renderFrame(int32_t frame, Offworld gw, KVmovieExport* record, void* userData)
{
  auto* doc = static_cast<sfuncSystem*>(userData);
  const int16_t mode = doc->animation.mode;
  // The cast keeps the division fractional: frame 6 of 24 gives 0.25, where integer division would
  // give 0 for every frame below 24.
  Anim_SetTime_fromlerp(doc, double(frame) / kMovieFrames);
  Anim_Paramlists(doc, mode, kAnimUpdateForced, kBatchCapacity, false);
  const int32_t rect[2] = {PackRectTopLeft(gw->pixels.bounds),
                           PackRectBottomRight(gw->pixels.bounds)};
  // The callback returns nothing, so a failed frame is passed on through the status bits that
  // writeGalleryMovie tests after the export.
  if (Kovrelin_previewToGW(doc, rect, gw) == 0)
    record->status |= kMovieExportError;
}

}  // namespace

bool writeGalleryMovie(sfuncSystem* doc, const std::filesystem::path& folder)
{
  if (!buildGalleryTree(doc, kMovieSourceTree))
    return false;
  // Rect takes top, left, bottom, right, hence the height before the width.
  const Rect bounds{0, 0, kMovieHeight, kMovieWidth};
  Offworld gw = nullptr;
  if (CreateOffworld(PackRectTopLeft(bounds), PackRectBottomRight(bounds), 32, &gw) != noErr) {
    std::fprintf(stderr, "make_examples: no buffer for the gallery movie\n");
    return false;
  }
  // The mode is the looping one that buildGalleryTree set from the tree's keys.
  Anim_Start(doc, doc->animation.mode, kAnimUpdateForced);
  frefinfos file;
  file.parent = FileRef::fromPath(folder.string());
  SetPString(file.name, kGalleryMovieName);
  KVmovieExport record;
  // 12 x 100 gives 1200 time units a second, so one frame at 12 a second spans 100 units.
  record.timeScale = kMovieFramesPerSecond * 100;
  record.firstFrame = 0;
  record.lastFrame = kMovieFrames;
  record.output = &file;
  record.frameProc = renderFrame;
  record.gw = gw;
  // Must stay an sfuncSystem pointer, as renderFrame casts it back without a check.
  record.userData = doc;
  record.width = kMovieWidth;
  record.height = kMovieHeight;
  QT_CreateMovie(&record, nullptr);
  // Released before the status test, so that success and failure both free the buffer.
  KillOffworld(&gw);
  if (record.status != 0)
    std::fprintf(stderr, "make_examples: the gallery movie could not be written\n");
  return record.status == 0;
}

}  // namespace kvexamples
