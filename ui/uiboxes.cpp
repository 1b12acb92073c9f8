// Decorative boxes, custom items and embedded editors.
#include "ui/uiboxes.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/colormath.h"
#include "imaging/cursorkeys.h"
#include "imaging/filters.h"
#include "imaging/offworld.h"
#include "imaging/ports.h"
#include "imaging/qzbitmaps.h"
#include "ui/edoc.h"
#include "ui/qzdraw.h"
#include "ui/uidrawhelpers.h"
#include "ui/uipictures.h"
#include "ui/uiset.h"
#include "ui/uitem.h"
#include "ui/xeditor.h"

namespace {

// Paints the parts of a dialog that are not ordinary controls and passes events on to caller
// procedures and nested editors. A box picks its look from `variant` once the set has worked out
// the item's colours. Custom and editor items share one path: draw the frame, optionally fill and
// clip its inside, call the outside code, then end the clip. An embedded editor holds a uiset of
// its own, so keys, selection and redraws must be kept in step between the outer and the inner
// set. Halos and positive picture ids keep their image in the item's `cachedImage` between draws.
enum : int8_t
{
  kBoxFrame = 0,
  kBoxPicture = 1,
  kBoxFittedPicture = 2,
  kBoxFill = 3,
  kBoxGradientH = 4,
  kBoxGradientV = 5,
  kBoxHalo = 6,
  kBoxGlow = 7,
  kBoxTexture = 8,
  kBoxImage = 9,
};

constexpr int32_t kHaloBlur = 64;
constexpr double kHaloInset = 0.3;
constexpr CGBlendMode kBlendScreen = 2;
constexpr int32_t kGlowLastIndex = 256;
constexpr int16_t kTextureCopies = 60;
constexpr uint32_t kTextureSeed = 128;
constexpr int8_t kEnter = 3;

enum : int16_t
{
  kCustomClick = 0,
  kCustomDraw = 1,
  kCustomIdle = 10,
};

// Works on a copy, so the item keeps its own alpha in `flag`.
normalcolor withAlpha(normalcolor c, uint8_t alpha)
{
  c.flag = alpha;
  return c;
}

// A gradient from `from` to `to` with one entry a column (horizontal) or
// a row.
void fillGradient(CGContextRef ctx, const Rect& r, normalcolor from, normalcolor to,
                  bool horizontal)
{
  const int32_t steps = horizontal ? RectWidth(r) : RectHeight(r);
  // An inverted rectangle gives a negative count, which would turn into a huge size in the table's
  // allocation.
  if (steps <= 0)
    return;
  const normalcolor ends[2] = {from, to};
  std::vector<normalcolor> table(size_t(steps) + 1);
  // The fourth argument is the last index, not the count: a box 100 columns wide fills entries 0
  // to 99 of a table of 101.
  Buildgradation_CMAP(table.data(), ends, 2, steps - 1, true);
  if (horizontal)
    QZ_fillboxGradientH(ctx, table.data(), r);
  else
    QZ_fillboxGradientV(ctx, table.data(), r);
}

// The rectangle redrawn through the Gaussian mask of a 257-entry ramp
// through colour 2, colour 1 and work colour 1.
void drawGlow(uiset* set, const uiItemRecord* item, CGContextRef ctx)
{
  if (!gTempbuffer)
    return;
  // The ramp goes through the shared scratch buffer, since the blit is handed only the last index
  // and the mask. Nothing else may write to the buffer between these two calls.
  const normalcolor stops[3] = {item->color2, item->color1, set->work.frame};
  Buildgradation_CMAP(static_cast<normalcolor*>(gTempbuffer), stops, 3, kGlowLastIndex, false);
  QZ_BlitPixCommandes(ctx, item->rect, kGlowLastIndex, gw_GaussMask, kQZBlendNormal, false);
}

void drawPicture(uiset* set, uiItemRecord* item, int16_t mode)
{
  // Codes below 1 are drawn directly. Positive ids pass the cached image in and store whatever
  // comes back, so the result must not be dropped.
  if (item->resID < 1)
    EDraw_PictItem(set->owner, item->rect, item->resID, &set->pictureDraw, mode);
  else
    item->cachedImage = EDraw_MemPictItem(set->owner, item->cachedImage, item->rect, item->resID,
                                          &set->pictureDraw, mode);
}

void drawHalo(CGContextRef ctx, uiItemRecord* item)
{
  // Built on the first draw only. A later change of `color2` does not show until `cachedImage` is
  // cleared, and a changed rectangle just stretches the old halo.
  if (!item->cachedImage)
    item->cachedImage = MakeimageHalo(item->rect, item->color2);
  if (!item->cachedImage)
    return;
  // The saved state keeps the screen blend from reaching items drawn afterwards.
  QZ_ContextSaveGState(ctx);
  QZ_ContextSetBlendMode(ctx, kBlendScreen);
  QZdrawfit_image(ctx, item->rect, item->cachedImage, nullptr);
  QZ_ContextRestoreGState(ctx);
}

void drawTexture(CGContextRef ctx, const uiItemRecord* item)
{
  CGImageRef image = QZ_LoadUIImage(item->resID);
  if (!image)
    return;
  QZdraw_imagetexture(ctx, image, item->rect, kTextureCopies);
  QZ_ImageRelease(image);
}

// The frame of a custom or editor item, filled with colour 1 for alternative
// styles 1 and 3; clipped to it for 1 and 2 (the caller ends the clip).
Rect frameAndClip(uiset* set, uiItemRecord* item, CGContextRef ctx, bool* clipped)
{
  // Fill and clip use the rectangle that drauibounds returns, not the item's own, so the contents
  // stay within the frame.
  const Rect r = set->drauibounds(item, item->rect, item->style);
  if (item->altStyle == 1 || item->altStyle == 3)
    UI_FillRect(ctx, r, item->color1);
  *clipped = item->altStyle == 1 || item->altStyle == 2;
  if (*clipped)
    BeginClip(ctx, r);
  return r;
}

}  // namespace

CGImageRef MakeimageHalo(Rect r, normalcolor color)
{
  const int32_t w = RectWidth(r), h = RectHeight(r);
  if (w <= 0 || h <= 0)
    return nullptr;
  // The halo is drawn stretched to r, and a blurred oval has no detail
  // finer than its blur: a box wider or taller than kHaloMaxSide gets its
  // halo built at that size (oval and blur scaled alike) instead of a
  // bitmap of the whole box, which a layout's box can make gigabytes large.
  const double scale = std::min(1.0, double(kHaloMaxSide) / std::max(w, h));
  // A 1024 x 512 box has scale 0.25 and gets a 256 x 128 bitmap with blur 16. The lower limit of 1
  // matters for thin boxes: 4096 x 8 scales to a height of 0.5, which would be cut to 0.
  const int32_t bw = std::max(1, int32_t(w * scale)), bh = std::max(1, int32_t(h * scale));
  AccessPix pixels;
  CGContextRef ctx = QZ_CreateBitmapContext(int16_t(bw), int16_t(bh), &pixels, true);
  if (!ctx)
    return nullptr;
  // For 256 x 128 the insets are 37 and 18, leaving an oval of 182 x 92. With sides under 4 the
  // product is a negative fraction that truncates to 0, so the oval does not outgrow the bitmap.
  const int32_t dx = int32_t(kHaloInset * (bw / 2.0 - 2));
  const int32_t dy = int32_t(kHaloInset * (bh / 2.0 - 2));
  QZ_paintOval(ctx, float(dx), float(dy), float(bw - 2 * dx), float(bh - 2 * dy), 1,
               color.red / 255.0f, color.green / 255.0f, color.blue / 255.0f);
  gw_FastBlurr32(bw, bh, pixels.base, pixels.rowBytes,
                 std::max(1, int32_t(std::lround(kHaloBlur * scale))));
  // Must come before the context is destroyed, because the image is made from its bitmap.
  CGImageRef image = QZ_BitmapContextCreateImage(ctx);
  QZ_KillBitmapContext(&ctx, nullptr);
  return image;
}

void QZdraw_imagetexture(CGContextRef ctx, CGImageRef image, Rect r, int16_t count)
{
  if (!ctx || !image)
    return;
  std::minstd_rand random(kTextureSeed);
  // The generator yields 1 to 2147483646, so the result lies strictly between 0 and 1.
  auto unit = [&random] { return double(random()) / 2147483647.0; };
  const double iw = QZ_ImageGetWidth(image), ih = QZ_ImageGetHeight(image);
  QZ_ContextSaveGState(ctx);
  QZ_ContextSetAlpha(ctx, 0.5);
  // Copies centred near an edge would otherwise spill out of r.
  QZ_ContextClipToRect(ctx, QZ_RectFromRect(r));
  for (int16_t i = 0; i < count; ++i) {
    // Each copy takes three numbers in the order x, y, angle. Reordering these lines or adding
    // another draw changes the whole pattern.
    const double x = r.left + unit() * RectWidth(r);
    const double y = r.top + unit() * RectHeight(r);
    const double angle = (unit() - 0.5) * M_PI;
    // Saved for each copy, or the shifts and turns would add up from one to the next.
    QZ_ContextSaveGState(ctx);
    QZ_ContextTranslateCTM(ctx, x, y);
    QZ_ContextRotateCTM(ctx, angle);
    // The origin now lies at the chosen position, so starting half a size back centres the image
    // on it.
    QZdraw_image(ctx, float(-iw / 2), float(-ih / 2), image);
    QZ_ContextRestoreGState(ctx);
  }
  QZ_ContextRestoreGState(ctx);
}

// ---- Boxes -------------------------------------------------------------------------

void uitem_Box::Draw(uiset* set)
{
  CGContextRef ctx = set->drawingContext();
  if (!ctx)
    return;
  set->getmaincolors(this, style);
  switch (variant) {
    case kBoxFrame:
      set->drauibounds(this, rect, style);
      return;
    case kBoxPicture:
      drawPicture(set, this, 0);
      return;
    case kBoxFittedPicture:
      drawPicture(set, this, 2);
      return;
    case kBoxFill:
      UI_FillRect(ctx, rect, withAlpha(color1, 255));
      return;
    case kBoxGradientH:
      // The horizontal gradient ends at about half opacity (128 of 255), while the vertical one is
      // opaque at both ends.
      fillGradient(ctx, rect, withAlpha(color2, 255), withAlpha(color1, 128), true);
      return;
    case kBoxGradientV:
      fillGradient(ctx, rect, withAlpha(color2, 255), withAlpha(color1, 255), false);
      return;
    case kBoxHalo:
      drawHalo(ctx, this);
      return;
    case kBoxGlow:
      drawGlow(set, this, ctx);
      return;
    case kBoxTexture:
      drawTexture(ctx, this);
      return;
    case kBoxImage:
      // This look builds no image itself and stays blank until one has been stored in the item.
      if (cachedImage)
        QZdrawfit_image(ctx, rect, cachedImage, nullptr);
      return;
    default:
      return;
  }
}

// ---- Custom items ------------------------------------------------------------------

void uitem_custom::Draw(uiset* set)
{
  CGContextRef ctx = set->drawingContext();
  if (!ctx)
    return;
  bool clipped = false;
  frameAndClip(set, this, ctx, &clipped);
  // The procedure runs only when `userData` is set too; without it the item is just its frame.
  if (userProc && userData)
    userProc(this, userData, kCustomDraw, nullptr);
  if (clipped)
    EndClip(ctx);
}

void uitem_custom::Act(uiset* set, Point where)
{
  if (!userProc || !userData)
    return;
  // A click clips to the same inside as Draw but gets it from getuibounds, which leaves the frame
  // alone. Without a context the procedure is still called, unclipped.
  CGContextRef ctx = set->drawingContext();
  const bool clipped = ctx && (altStyle == 1 || altStyle == 2);
  if (clipped)
    BeginClip(ctx, set->getuibounds(this, rect, style));
  userProc(this, userData, kCustomClick, &where);
  if (clipped)
    EndClip(ctx);
}

void uitem_custom::Idle(uiset*, Point where)
{
  // Idle calls are limited to alternative styles above 3, which are neither filled nor clipped.
  if (altStyle > 3 && userProc && userData)
    userProc(this, userData, kCustomIdle, &where);
}

// ---- Embedded editors -------------------------------------------------------------

void uitem_xeditor::Draw(uiset* set)
{
  CGContextRef ctx = set->drawingContext();
  if (!ctx)
    return;
  bool clipped = false;
  frameAndClip(set, this, ctx, &clipped);
  if (editor && editor->items)
    editor->items->Draw(&set->clipRect);
  if (clipped)
    EndClip(ctx);
}

void uitem_xeditor::Act(uiset*, Point where)
{
  if (editor && editor->act)
    editor->act(editor, where);
}

int16_t uitem_xeditor::Key(uiset* set, int8_t character)
{
  if (!editor || !editing)
    return 0;
  uiset* inner = editor->items;
  // Enter is handled here and does not reach the editor's key procedure. With a focused inner item
  // it ends the typing in both sets and redraws that item; `keyResult` reports the key although
  // the return value is 0.
  if (character == kEnter) {
    if (inner && inner->focused >= 0) {
      inner->typedCount = 0;
      set->typedCount = 0;
      inner->Drawuitem(inner->focused);
      if (set->owner)
        set->owner->Refresh();
      set->keyResult = 1;
    }
    return 0;
  }
  if (!editor->key)
    return 0;
  // Results above 2 count as not handled; 2 or less marks the key as used and returns 1.
  if (editor->key(set->owner, character, editor) > 2)
    return 0;
  set->keyResult = 1;
  return 1;
}

void uitem_xeditor::Idle(uiset*, Point where)
{
  if (editor && editor->hilite)
    editor->hilite(editor, where);
  needsRedraw = 1;
}

void uitem_xeditor::PreHilite(uiset* set)
{
  // Without an owner the editor is given the point (0, 0).
  Point where{0, 0};
  if (set->owner)
    GetMouse(&where);
  Idle(set, where);
}

void uitem_xeditor::select(uiset* set)
{
  // Key ignores characters until this is set.
  editing = 1;
  if (style > 0)
    set->drauibounds(this, rect, style);
  if (!editor)
    return;
  editor->active = true;
  if (uiset* inner = editor->items) {
    // Forgets the item focused last time before looking for a number item to select; if there is
    // none, nothing has the focus.
    inner->focused = -1;
    uitem* next = nullptr;
    const int16_t n = inner->GetNextNumberItem(&next);
    if (n >= 0 && next)
      inner->Selectitem(next, n, 1);
  }
}

void uitem_xeditor::deselect(uiset* set)
{
  editing = 0;
  if (style > 0)
    set->drauibounds(this, rect, style);
  if (!editor)
    return;
  // The inner items are unselected while the editor still counts as active, the reverse of the
  // order in select.
  if (editor->items)
    editor->items->Unselectall();
  editor->active = false;
}
