// The world the program makes at start-up, made in one place for the program
// and for the tools and test benches that render, play or print what the
// program computes, so that their worlds cannot drift apart: the palette
// library (the built-in palettes, or the Resources folder's "Palettes"), the
// document of one " Ax+By+C" with the palette keys of the first palette, the
// lookup tables, the animation block and the default colours, and the default
// picture that stands in for a tree's missing inputs.
#pragma once

#include <memory>

#include "engine/world.h"
#include "foundation/types.h"
#include "platform/files.h"

struct cpalettelib;
struct KVrenderPrefs;

// The browser window's preview (item 2 of its layout): a tree clicked in the
// browser is rendered there, which sets the pixel scale that its sound is
// then played with.
inline constexpr Rect kBrowserPreviewRect{214, 259, 432, 549};
// Sets the document's render metrics as the browser's preview of it does.
void Kovrelin_SetBrowserPreviewMetrics(sfuncSystem* doc);

// Makes `world` (plain bytes) the start-up world, with `library` as its
// palette library (Kovrelin_worldinit): browsed trees never ask for a missing
// input file, and the slots a tree leaves empty get the default picture,
// read from `resources` (drawn at `pictureSize` when given). Installs the
// world as gKovrelinWorld. Returns the default picture's result: 0, or fnfErr
// when `resources` has none (the world is made all the same).
OSErr Kovrelin_startWorld(KovrelinWorld* world, cpalettelib* library, KVrenderPrefs* prefs,
                          const FileRef& resources, const Rect* pictureSize = nullptr);

// A start-up world on the heap, for the tools and test benches: the record and
// its palette library, made by Kovrelin_startWorld and installed as
// gKovrelinWorld while it lives. Its owner empties the tree (Kovrelin_kill)
// when it has filled one.
class KVstartupWorld
{
public:
  explicit KVstartupWorld(const FileRef& resources = FileRef(), KVrenderPrefs* prefs = nullptr);
  ~KVstartupWorld();
  KVstartupWorld(const KVstartupWorld&) = delete;
  KVstartupWorld& operator=(const KVstartupWorld&) = delete;

  KovrelinWorld* get() { return world_.get(); }
  sfuncSystem* doc() { return &world_->doc; }
  // The default picture's result (0 when it was read).
  OSErr pictureResult() const { return pictureResult_; }

private:
  std::unique_ptr<KovrelinWorld> world_;
  std::unique_ptr<cpalettelib> library_;
  OSErr pictureResult_ = 0;
};
