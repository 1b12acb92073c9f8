// The drawing of a browser page away from the main thread: the thumbnails
// of the page's trees and the preview of the selected one. Starting a page
// or a preview starts the work of each of its boxes and returns at once;
// what is done comes back through the main loop, is kept, and is told to
// the window, which draws it and asks what a box shows (Box) whenever it
// draws. A box still at work shows as waiting: its box empty, never another
// tree's picture. A new page, a new preview or the window's end ends the
// work of the old one at once (its decoders killed, its renders stopped)
// and nothing of it is drawn. Every box done follows the files it was
// drawn or refused from (kvwatch::Watch): once one of them changed and is
// still, whatever the box shows, it is read again by itself. A box refused
// for an input file another program is still writing (a recording under
// way: "Movie being written") or that changed while it was read is also
// looked at every two seconds, a few times, until the file can be read or
// the page or preview ends. The preview's document is read again then
// too, though never handed to the window under a play or a full-screen
// render that uses the one it has.
//
// How a thumbnail travels, from the listing's page of files to the screen:
//   StartPage (main) -> the tree file opened once and read, each tree
//   beside the others (the reader, app/browserreader.h), its bytes serving
//   every read of it that follows, and its picture inputs found as its
//   read would find them (KV_fileInputsOfBytes) -> a tree that names none
//   read there and then into a document of the box's own; the others'
//   pictures that the still cache does not know decoded by the picture
//   decoder at the size their slots use, several trees' at once (the decode
//   worker) -> kept in the still cache, and the tree read from its bytes
//   into a document of the box's own, which finds its pictures decoded and
//   waits for nothing; or refused, with its label (the reader) -> rendered
//   into a buffer of the box's size (the render worker, on every processor)
//   -> kept in the box and told to the window (main), which copies it to
//   the screen. The main thread only starts the work and takes its
//   answers: it never waits on the file system.
// The preview travels the same way, first, and its tree is also read into
// a document of the window's own, for the window's Play and Render.
//
// Main thread only, but for the workers inside.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/soundfunc.h"
#include "engine/gfunc.h"
#include "foundation/types.h"
#include "imaging/accesspix.h"
#include "platform/files.h"

class PageDrawing
{
public:
  // The preview's box number, beside thumbnails 0..31.
  static constexpr int kPreview = -1;

  // What a box shows.
  struct Box
  {
    FileRef file;
    Rect rect = {};
    bool done = false;
    // Done with a picture: the render, the box's size.
    AccessPix pixels = {};
    // Done without one: why, in the box's words ("Format too old",
    // "Picture too slow"), the preview's as a thumbnail's; null with
    // neither (a render that failed leaves the box empty).
    const char* label = nullptr;
  };

  // A document of its own, freed with its last holder.
  using Document = std::shared_ptr<sfuncSystem>;

  // The window's side: told, on the main thread, when a box is done, when
  // the preview's tree was read into a document of the window's own (ok,
  // or why not; the document, emptied, either way) with the tree's sound
  // settings, and of each tree a write-back rewrote or could not rewrite.
  struct Window
  {
    std::function<void(int box)> boxDone;
    std::function<void(bool ok, const std::string& failure, Document document,
                       const sSoundfunc& sound)>
        previewRead;
    std::function<void()> written;
    std::function<void(int box, const std::string& reason)> notWritten;
  };

  explicit PageDrawing(Window window);
  ~PageDrawing();
  PageDrawing(const PageDrawing&) = delete;
  PageDrawing& operator=(const PageDrawing&) = delete;

  // Starts the thumbnails of a page of `count` files in their boxes; ends
  // those of the page before. With writeBack (the user asked for it), each
  // tree is written back in the current format once, after this first
  // read, over the file only while it is as that read found it (one saved
  // by another program meanwhile is left to it, and its box follows the
  // change): a box read again by itself never writes, and the write is no
  // change for the page's boxes or the preview to follow.
  void StartPage(const FileRef* files, const Rect* boxes, int count, bool writeBack);
  // Starts the preview of `file` in `box`, its tree also read into a
  // document of the window's own (told through previewRead), its sound
  // settings over a copy of `sound`; ends the preview before.
  void StartPreview(const FileRef& file, const Rect& box, const sSoundfunc& sound);
  // An empty document, freed with its last holder; freed on the main thread
  // where it may hold inputs.
  static Document NewDocument();
  // Ends the work of the page, of the preview, of both.
  void EndPage();
  void EndPreview();
  void EndAll();

  // Thumbnail k (0..31) or the preview (kPreview); null for none.
  const Box* Shown(int box) const;
  // Whether any box of the page or the preview is still at work.
  bool Busy() const;
  // For tests and benchmarks: runs the main loop's share of the work until
  // nothing is at work, or the time is up; false then.
  bool WaitUntilDone(std::chrono::milliseconds timeout);

  // Ends every page's work in the program (a quit): decoders killed,
  // renders stopped; waits up to `timeout` for the workers to be idle, so
  // that none still runs as the program ends. False when one still does.
  static bool EndEverything(std::chrono::milliseconds timeout);

private:
  struct Work;
  std::shared_ptr<Work> work_;
};
