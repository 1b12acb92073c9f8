// Picture buttons, check boxes and radio buttons.
#include "ui/uibuttons.h"

#include <algorithm>

#include "imaging/cursorkeys.h"
#include "imaging/ports.h"
#include "imaging/qzbitmaps.h"
#include "platform/resources.h"
#include "ui/edoc.h"
#include "ui/qzdraw.h"
#include "ui/uidrawhelpers.h"
#include "ui/uiframes.h"
#include "ui/uilib.h"
#include "ui/uipictures.h"
#include "ui/uiset.h"
#include "ui/uitem.h"

namespace {

// Draws three kinds of control and tracks the mouse on them. Check boxes and radio groups keep
// their value in an int16_t owned elsewhere and reached through `number.data`, while a picture
// button shows its state through `editing`: 0 at rest, 1 pressed, 2 highlighted. Pictures are
// drawn with the set's single `pictureDraw` record, so a branch that depends on a highlight must
// set it before drawing. Radio groups store no cell positions: Draw and Act each compute the
// matrix again through Layout, and both must get the same one for clicks to land on the cells
// shown.
constexpr int16_t kMarkSide = 16;
constexpr float kTabRadius = 6;
constexpr normalcolor kOpaqueRed{255, 255, 0, 0};

bool inside(const Rect& r, Point p)
{
  // Right and bottom edges are outside, so a point on the border of two adjoining rectangles
  // belongs to only one.
  return r.left <= p.h && p.h < r.right && r.top <= p.v && p.v < r.bottom;
}

int16_t offsetCode(int16_t code, int32_t by)
{
  // Steps away from zero on either side: 200 by 1 gives 201, and -10 by 1 gives -11. Zero counts
  // with the negative codes, and results stop at the int16_t limits instead of wrapping.
  const int32_t c = code > 0 ? code + by : code - by;
  return int16_t(std::clamp<int32_t>(c, INT16_MIN, INT16_MAX));
}

void drawPict(uiset* set, Rect r, int16_t code, int16_t mode)
{
  EDraw_PictItem(set->owner, r, code, &set->pictureDraw, mode);
}

// A whole 32 x 32 built-in picture shrunk into r (marks are drawn smaller
// than their cells).
void drawMark(uiset* set, Rect r, int16_t code)
{
  CGContextRef ctx = set->drawingContext();
  CGImageRef image =
      UI_PictCodeImage(set->owner ? set->owner->uiImages : nullptr, code, kUIListCell, kUIListCell);
  if (!ctx || !image)
    return;
  QZdrawfit_image(ctx, r, image, &set->pictureDraw);
  QZ_ImageRelease(image);
}

// A mark or icon of 16 x 16 at (top, left).
Rect markRect(int16_t top, int16_t left)
{
  return Rect{top, left, int16_t(top + kMarkSide), int16_t(left + kMarkSide)};
}

void drawLabel(uiset* set, const uiItemRecord* item, const textLook* look, Rect r,
               int16_t stringList, int16_t i, bool selected)
{
  Str255 label;
  // String lists count from 1, cells from 0.
  GetIndString(label, stringList, int16_t(i + 1));
  EDrawText(set->drawingContext(), label, r, look, nullptr,
            selected ? set->hiliteColor : GetTextColor(set, item));
}

int16_t* valueOf(const uiNumberInfo& number)
{
  // Null when the item has no value attached; callers must test for it.
  return static_cast<int16_t*>(number.data);
}

// What the window shows under r, as an image (null when it cannot be read).
CGImageRef captureScreen(uiset* set, const Rect& r)
{
  if (!set->owner || !set->owner->port)
    return nullptr;
  AccessPix pixels;
  CGContextRef captured = QZ_CaptureScreenPix(set->owner->port, &pixels, r);
  if (!captured)
    return nullptr;
  // The image holds a copy: the captured pixels go with their context.
  CGImageRef image = QZ_BitmapContextCreateImage(captured);
  QZ_KillBitmapContext(&captured, &pixels.base);
  return image;
}

void forgetScreen(CGImageRef& cached)
{
  // Taken by reference so that the item's own pointer is cleared, which keeps the image from being
  // drawn or released again.
  if (cached)
    QZ_ImageRelease(cached);
  cached = nullptr;
}

// A button over pixels its owner draws (look 3): pressed or hovered, what
// the window shows under r is drawn back with the highlight; the plain
// pixels are kept in `cached`, so that the idle look draws them back as
// they were (nothing is drawn when nothing was kept).
void highlightScreen(uiset* set, const Rect& r, bool lit, CGImageRef& cached)
{
  // Captures only when nothing is kept. A second lit draw would otherwise read back pixels that
  // already carry the highlight and lose the plain ones.
  if (lit && !cached)
    cached = captureScreen(set, r);
  if (!cached)
    return;
  // A copy, so that turning the highlight off here leaves the set's record as it was.
  QZDrawFlags plain = set->pictureDraw;
  if (!lit)
    plain.hilitMode = 0;
  QZdraw_image(set->drawingContext(), r.left, r.top, cached, &plain);
  if (!lit)
    forgetScreen(cached);
}

void paintTab(CGContextRef ctx, const Rect& cell, normalcolor c)
{
  // A cell 100 wide and 20 high is painted from 0.5 to 99 across and from 0.5 to 20 down, so
  // neighbouring tabs keep a thin gap. The colour's `flag` is ignored; the tab is opaque.
  QZ_paintRoundBox(ctx, cell.left + 0.5f, cell.top + 0.5f, RectWidth(cell) - 1.5f,
                   RectHeight(cell) - 0.5f, kTabRadius, 1, c.red / 255.0f, c.green / 255.0f,
                   c.blue / 255.0f);
}

}  // namespace

// ---- Picture buttons -------------------------------------------------------------

void uitem_pictButton::Draw(uiset* set)
{
  if (!set->drawingContext())
    return;
  // An `index` of 1 holds the button in its pressed look whatever `editing` says.
  const int16_t state = index == 1 ? 1 : editing;
  QZDrawFlags& flags = set->pictureDraw;
  flags.mask = transparency;
  flags.shadow = 0;
  switch (variant) {
    case 0: {
      // Alternative styles 2 and 4 add a shadow. In this look `columns` serves as the picture
      // mode, not as a number of columns.
      flags.shadow = altStyle == 2 || altStyle == 4;
      const Rect r = set->drauibounds(this, rect, style);
      flags.hilitMode = uint8_t(GetAltHilit(set, state, altStyle, visibility));
      if (resID > 0)
        cachedImage =
            EDraw_MemPictItem(set->owner, cachedImage, r, resID, &flags, int16_t(columns));
      else
        drawPict(set, r, resID, columns);
      return;
    }
    case 1: {
      flags.shadow = altStyle == 2 || altStyle == 4;
      const Rect r = set->drauibounds(this, rect, style);
      flags.hilitMode = editing == 2 || visibility == kUIDisabled ? 1 : 0;
      // The pressed look is the neighbouring picture: 200 at rest, 201 while pressed.
      drawPict(set, r, state > 0 ? offsetCode(resID, 1) : resID, 0);
      return;
    }
    case 2:
      // Nothing is painted at rest, so whatever lies behind the button shows through.
      if (state > 0) {
        flags.hilitMode = editing == 2 ? 1 : 0;
        drawPict(set, rect, resID, 0);
      }
      return;
    case 3:
      flags.hilitMode = uint8_t(GetAltHilit(set, state, altStyle, visibility));
      if (set->drawing >= 0) {
        // The set is redrawn over the background: its owner draws what lies
        // under the button after it, so the pixels kept from before (another
        // folder's picture, say) are kept no longer.
        forgetScreen(cachedImage);
        return;
      }
      highlightScreen(set, rect, state > 0, cachedImage);
      return;
    default:
      // `flags` refers to the record shared by the whole set, so colour, kind and mode are put
      // back after drawing; otherwise the next picture would come out red.
      flags.color = kOpaqueRed;
      flags.hilitKind = 1;
      flags.hilitMode = 3;
      drawPict(set, rect, resID, 0);
      flags.color = set->hiliteColor;
      flags.hilitKind = 0;
      flags.hilitMode = 0;
      return;
  }
}

void uitem_pictButton::Act(uiset* set, Point where)
{
  // A negative opcode makes the button ignore clicks.
  if (opcode < 0)
    return;
  editing = 1;
  Draw(set);
  // Brings the pressed look to the window before the callback, which may take a while.
  if (set->owner)
    set->owner->FlushContext();
  // The command runs on the press, not on the release, so moving off the button does not cancel
  // it.
  if (set->callback)
    set->callback(set->owner, opcode, data);
  Point last = where;
  // Waits for the release and leaves the final mouse position in `last`.
  while (buttontrue(&last)) {
  }
  set->InvalRect(rect);
  needsRedraw = 1;
  // Released inside, the button is redrawn highlighted; released outside, it returns to rest.
  editing = inside(rect, last) ? 2 : 0;
}

void uitem_pictButton::PreHilite(uiset* set)
{
  // The highlight lasts for this one drawing. Resetting the field at once lets the next ordinary
  // Draw show the button at rest.
  editing = 2;
  Draw(set);
  editing = 0;
}

// ---- Check boxes -------------------------------------------------------------------

void uitem_checkbox::Act(uiset* set, Point where)
{
  int16_t* value = valueOf(number);
  if (!value)
    return;
  // Variants above 3 are a strip of equal steps chosen by position. With 5 entries over 100
  // pixels, a click at 45 gives 5 * 45 / 100 = 2, and one at the right edge is held to 4. Variant
  // 1 cycles, for 3 entries 0, 1, 2, 0; the others switch between 0 and 1.
  if (variant > 3) {
    // The lower limits avoid a division by zero in an empty rectangle and a negative result for a
    // missing count.
    const int32_t entries = std::max<int32_t>(number.entries, 1);
    const int32_t width = std::max<int32_t>(RectWidth(rect), 1);
    const int32_t offset = std::max<int32_t>(where.h - rect.left, 0);
    *value = int16_t(std::min<int32_t>(entries - 1, entries * offset / width));
  } else if (variant == 1) {
    *value = int16_t((int32_t(*value) + 1) % std::max<int32_t>(number.entries, 2));
  } else {
    *value = *value == 0 ? 1 : 0;
  }
  // Variant 2 paints nothing for value 0, so drawing alone could not remove its picture. The area
  // is invalidated instead and repainted with what lies behind it.
  if (variant == 2 || variant == 3) {
    set->InvalRect(rect);
    needsRedraw = 1;
    return;
  }
  if (variant > 3)
    set->InvalRect(rect);
  Draw(set);
  if (set->owner)
    set->owner->FlushContext();
}

void uitem_checkbox::Draw(uiset* set)
{
  CGContextRef ctx = set->drawingContext();
  if (!ctx)
    return;
  const int16_t* data = valueOf(number);
  // Without an attached value the box is drawn as off.
  const int16_t value = data ? *data : 0;
  switch (variant) {
    case 0:
    case 3: {
      Rect r = set->drauibounds(this, rect, style);
      if (variant == 3 && altStyle < 6)
        UI_FillRect(ctx, r, set->work.frame);
      Rect box;
      // Splits r in two: `box` receives the mark's place and r itself shrinks to the label, so the
      // frame and fill must come first.
      Get_LabelLeft_Boxes(&r, &box);
      if (variant == 0) {
        Draw_HollowBounds(ctx, set->work.frame, set->work.shadow, set->work.light, &box);
        if (value != 0)
          CrossBox(ctx, box);
      } else {
        // Values of 1 or more show the check mark. Zero and below are negated into a picture code,
        // so -5 draws picture 5.
        drawMark(set, box, value >= 1 ? kUIPictCheckMark : int16_t(-value));
      }
      EDrawText(ctx, name, r, &look, nullptr, GetTextColor(set, this));
      return;
    }
    case 1:
      // One picture per value: with `resID` 300, value 2 shows 302.
      drawPict(set, set->drauibounds(this, rect, style), offsetCode(resID, value), 0);
      return;
    case 2:
      set->getmaincolors(this, style);
      if (value != 0)
        drawPict(set, rect, resID, 0);
      return;
    default:
      drawPict(set, rect, int16_t(resID + value), 0);
      return;
  }
}

// ---- Radio buttons -----------------------------------------------------------------

void Draw_RadioItem(uiset* set, const uiItemRecord* item, const textLook* look, const Rect* cell,
                    int16_t stringList, int16_t i, bool selected)
{
  // For a cell from 10 to 30 the middle is 20 and the mark spans 12 to 28.
  const int16_t mid = int16_t((cell->top + cell->bottom) / 2);
  const Rect mark = markRect(int16_t(mid - kMarkSide / 2), cell->left);
  drawMark(set, mark, selected ? kUIPictRadioOn : kUIPictRadioOff);
  Rect label = *cell;
  label.left = int16_t(mark.right + 2);
  drawLabel(set, item, look, label, stringList, i, selected);
}

matrix uitem_radiobuttons::Layout(uiset* set, bool drawFrame)
{
  Rect r = rect;
  // Only styles above 5 have a frame that takes room from the cells. Act asks for the bounds
  // without drawing, so a click does not paint the frame over the cells.
  if (style > 5)
    r = drawFrame ? set->drauibounds(this, rect, style) : set->getuibounds(this, rect, style);
  else
    set->getmaincolors(this, style);
  r = Rect{int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1), int16_t(r.right - 1)};
  matrix m;
  // Variant 0 is a single column whatever `columns` says, and a group has at least two cells.
  Get_matrixParams(&m, variant == 0 ? 1 : columns, std::max<int16_t>(number.entries, 2), r);
  return m;
}

Rect uitem_radiobuttons::Cell(const matrix& m, int16_t i) const
{
  // This condition must stay identical to the one in HitCell, or a click would select a different
  // cell from the one drawn under it.
  return variant == 4 && m.columns >= 4 ? Get_matrixVBox(&m, i) : Get_matrixBox(&m, i);
}

int16_t uitem_radiobuttons::HitCell(const matrix& m, Point where) const
{
  return variant == 4 && m.columns >= 4 ? Hit_VmatrixBox(&m, where) : Hit_matrixBox(&m, where);
}

void uitem_radiobuttons::DrawPictitem(uiset* set, matrix* m, int16_t i, int16_t mode, bool selected)
{
  const Rect cell = Cell(*m, i);
  if (variant == 2) {
    // In variant 2 an unselected cell has no picture of its own, so mode 1 invalidates the cell to
    // clear the old selection.
    if (mode == 1)
      set->InvalRect(cell);
    else if (selected)
      drawPict(set, cell, resID, 0);
    return;
  }
  // Up to alternative style 2 the cell's bounds show the selection; above that only the highlight
  // mode can.
  const Rect r = Draw_ArrayBounds(set, this, cell, style, selected && altStyle <= 2);
  set->pictureDraw.hilitMode = uint8_t(GetAltHilit(set, selected ? 1 : 0, altStyle, visibility));
  drawPict(set, r, offsetCode(resID, i), 1);
}

void uitem_radiobuttons::Draw_RadioTlistItem(uiset* set, Rect* cell, int16_t i, bool selected)
{
  CGContextRef ctx = set->drawingContext();
  const normalcolor background = set->colors[kUIBackground];
  const int16_t mid = int16_t((cell->top + cell->bottom) / 2);
  Rect label = *cell;
  switch (altStyle) {
    case 1: {
      paintTab(ctx, *cell, selected ? color1 : background);
      const Rect icon = markRect(int16_t(mid - 7), cell->left);
      drawPict(set, icon, resID, 0);
      label.left = icon.right;
      break;
    }
    case 2: {
      paintTab(ctx, *cell, selected ? color1 : UI_MeanColor(background, color2));
      Rect swatch = markRect(int16_t(mid - 7), int16_t(cell->left + 2));
      if (auto proc = reinterpret_cast<uiChooserDrawProc>(number.word2)) {
        // The procedure draws into the item's rectangle, so the swatch stands in for it during the
        // call. It must be restored, since Layout computes all cells from `rect`.
        const Rect saved = rect;
        rect = swatch;
        proc(this, set->owner, i, 0);
        rect = saved;
      } else {
        const normalcolor c = selected ? set->hiliteColor : color1;
        QZ_paintRoundBox(ctx, swatch.left, swatch.top, kMarkSide, kMarkSide, kTabRadius, 1,
                         c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f);
      }
      label.left = int16_t(swatch.right + 2);
      break;
    }
    case 3:
      break;
    default:
      paintTab(ctx, *cell, selected ? color1 : background);
      break;
  }
  // `resID` is the string list here, and for alternative style 1 also the code of the icon.
  drawLabel(set, this, &look, label, resID, i, selected);
}

void uitem_radiobuttons::DrawCell(uiset* set, matrix* m, int16_t i, bool selected)
{
  Rect cell = Cell(*m, i);
  switch (variant) {
    case 0:
      Draw_RadioItem(set, this, &look, &cell, resID, i, selected);
      return;
    case 1:
    case 2:
      DrawPictitem(set, m, i, 0, selected);
      return;
    case 4:
      Draw_RadioTlistItem(set, &cell, i, selected);
      return;
    default:
      return;
  }
}

void uitem_radiobuttons::DrawAllitems(uiset* set, matrix* m, int16_t selected)
{
  for (int16_t i = 0; i < m->count; ++i)
    DrawCell(set, m, i, i == selected);
}

void uitem_radiobuttons::Draw(uiset* set)
{
  if (!set->drawingContext())
    return;
  matrix m = Layout(set, true);
  if (variant == 1)
    set->work.light = color2;
  const int16_t* value = valueOf(number);
  // With no value attached the first cell appears selected.
  DrawAllitems(set, &m, value ? *value : 0);
}

void uitem_radiobuttons::Act(uiset* set, Point where)
{
  if (style > 5)
    Draw(set);
  matrix m = Layout(set, false);
  if (variant == 1)
    set->work.light = color2;
  const int16_t* value = valueOf(number);
  int16_t current = value ? *value : 0;
  // Moves the selection to the cell under p. Outside the cells or on the current one nothing
  // changes, so dragging out keeps the last cell.
  auto follow = [&](Point p) {
    const int16_t hit = HitCell(m, p);
    if (hit < 0 || hit == current)
      return;
    // The stored value may lie outside the matrix, -1 for instance, and then there is no old cell
    // to clear.
    if (current >= 0 && current < m.count) {
      if (variant == 2)
        DrawPictitem(set, &m, current, 1, false);
      else
        DrawCell(set, &m, current, false);
    }
    DrawCell(set, &m, hit, true);
    set->lastChosen = hit;
    current = hit;
  };
  // Handles the press itself before polling, so a very short click still counts.
  follow(where);
  Point p = where;
  while (set->owner && set->owner->PortButtonCallBack(&p))
    follow(p);
  needsRedraw = 1;
  // Stored only after the release; during the drag the value keeps its old number and the cells
  // are drawn from `current`.
  if (auto* out = valueOf(number))
    *out = current;
}
