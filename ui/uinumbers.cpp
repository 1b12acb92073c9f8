// Number items: values and positions, the value text with its arrows, the
// rail beside it, dragging and typing.
#include "ui/uinumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/checked.h"
#include "foundation/numbers.h"
#include "foundation/pstrings.h"
#include "imaging/cursorkeys.h"
#include "ui/qzdraw.h"
#include "ui/uidrawhelpers.h"
#include "ui/uidrawshapes.h"
#include "ui/uiframes.h"
#include "ui/uinumbers_pvt.h"
#include "ui/uiset.h"

using namespace uinumbers_pvt;

namespace {

constexpr int16_t kValueWidth = 52;  // justification 0: the value's width
constexpr int16_t kRailGap = 54;     // justification 0: where the rail starts
constexpr int16_t kValueRight = 50;  // other justifications: the value's width
constexpr int16_t kArrowSide = 5;    // the step arrows' triangles
constexpr int16_t kMinArrowZone = 10;

// Turns the type into the code that Setscrollervalue decodes; the two mappings must stay in step.
uint16_t typeCode(uiValueType type)
{
  switch (type) {
    case uiValueType::Short:
      return 0;
    case uiValueType::Long:
      return 1;
    default:
      return 2;
  }
}

// Appends ".." while digits are being typed into the item.
void appendTyping(const uiset* set, const uitem_number* item, StringPtr text)
{
  if (set->typedCount > 0 && item->editing)
    ConcatPString(text, reinterpret_cast<const unsigned char*>("\2.."), 255);
}

// Shared by the integer and double drawing, so both take the same look, background colour and text
// colour.
void drawValueText(uiset* set, uitem_number* item, const Rect& r, ConstStringPtr text)
{
  EDrawText(set->drawingContext(), text, r, &item->look, &set->work.frame, GetTextColor(set, item));
}

// The inner rectangle of the item's value box, where its text and arrows go.
Rect valueInner(uiset* set, uitem_number* item)
{
  // Act_intItem needs this rectangle to draw a pressed arrow where drawvarpointervalue drew the
  // resting ones, so both start from the value box of UI_NumberBoxes.
  Rect value, rail;
  UI_NumberBoxes(item->rect, item->look.just, item->variant, &value, &rail);
  return set->getuibounds(item, value, item->style);
}

}  // namespace

// ---- Values and positions --------------------------------------------------------

uiValueType UI_ValueType(int8_t variant)
{
  // The remainder keeps the sign of variant, hence the case for -1: variant 4 and variant -1 are
  // both Long, while 5 and -2 fall through to Double.
  switch (variant % 3) {
    case 0:
      return uiValueType::Short;
    case 1:
    case -1:
      return uiValueType::Long;
    default:
      return uiValueType::Double;
  }
}

double UI_ReadValue(const void* data, uiValueType type)
{
  if (!data)
    return 0;
  switch (type) {
    case uiValueType::Short:
      return *static_cast<const int16_t*>(data);
    case uiValueType::Long:
      return *static_cast<const int32_t*>(data);
    default:
      return *static_cast<const double*>(data);
  }
}

void UI_WriteValue(void* data, uiValueType type, double value)
{
  if (!data)
    return;
  switch (type) {
    case uiValueType::Short:
      *static_cast<int16_t*>(data) = kvnum::sat_i16(value);
      return;
    case uiValueType::Long:
      *static_cast<int32_t*>(data) = kvnum::sat_i32(value);
      return;
    default:
      *static_cast<double*>(data) = value;
      return;
  }
}

int32_t UI_PositionOfValue(const uiNumberInfo& n, uiValueType type, double value)
{
  if (type != uiValueType::Double) {
    // Single precision, as the integer items always computed it.
    const float span = n.max - n.min;
    // At least 2, which also rules out a division by zero for an empty or reversed range. With
    // 0..100 the value 25 gives 25 * 4096 / 100 = 1024; with 0..1 the value 1 gives only 2048,
    // half way.
    const int32_t divisor = std::max(kvnum::sat_i32(span), 2);
    const float p = (float(value) - n.min) * float(kUIFullScale) / float(divisor);
    return kvnum::sat_i32(p);
  }
  const double span = double(n.max) - double(n.min);
  const int32_t whole = kvnum::sat_i32(span);
  // A range narrower than 1 has no whole part: its real width serves.
  const double divisor = whole != 0 ? double(whole) : span;
  if (divisor == 0)
    return 0;
  // For 0..0.5 the divisor is 0.5, so 0.25 gives 0.25 * 8192 = 2048. The result is not held to
  // 0..4096: for 0..2.5 the divisor is 2 and the value 2.5 gives 5120. UI_KnobX does the clamping.
  return kvnum::sat_i32((value - n.min) * (kUIFullScale / divisor));
}

double UI_ValueOfPosition(const uiNumberInfo& n, uiValueType type, int32_t p)
{
  if (type != uiValueType::Double) {
    // Worked in 64 bits because two saturated 32-bit bounds can differ by more than 32 bits hold,
    // and the product with p is larger still. The floor of 2 matches the divisor in
    // UI_PositionOfValue.
    const int64_t span =
        std::max<int64_t>(int64_t(kvnum::sat_i32(n.max)) - kvnum::sat_i32(n.min), 2);
    // With 0..100, position 2048 gives 204800 >> 12 = 50 and position 1000 gives 100000 >> 12 =
    // 24; the shift drops the fraction.
    return std::trunc(double(n.min) + double((int64_t(p) * span) >> 12));
  }
  return n.min + (double(n.max) - double(n.min)) * p * kUIPositionUnit;
}

double UI_ClampValue(const uiNumberInfo& n, uiValueType type, double value)
{
  if (type == uiValueType::Double) {
    switch (n.mode) {
      case 2:
      case 3:
        // In these modes min is not a lower bound but the size of a range symmetric about zero,
        // and max is not used.
        return clampOrdered(value, -double(n.min), double(n.min));
      case 4:
      case 5:
        return value;
      default:
        return clampOrdered(value, n.min, n.max);
    }
  }
  // An empty or reversed range means the integer has no limits, so min = max = 0 lets every value
  // through.
  if (!(n.max > n.min))
    return value;
  if (float(value) < n.min)
    return std::trunc(double(n.min));
  if (float(value) > n.max)
    return std::trunc(double(n.max));
  return value;
}

// Chooses the range by the same modes as UI_ClampValue, but treats two special ranges of the
// default case differently, so a change to the modes has to be made in both.
uiDragSteps UI_FloatDragSteps(const uiNumberInfo& n, bool option)
{
  uiDragSteps s;
  s.coarse = 1.0;
  switch (n.mode) {
    case 2:
    case 3:
      s.low = -double(n.min);
      s.high = n.min;
      s.fine = 0.02 * n.min;
      break;
    case 4:
    case 5:
      s.low = -kUINoBound;
      s.high = kUINoBound;
      s.fine = 0.1;
      break;
    default:
      s.low = n.min;
      s.high = n.max;
      // An item without a range drags over 0..1, with a coarse step of 0.1 and a fine one of 0.01.
      if (n.min == 0 && n.max == 0) {
        s.high = 1;
        s.coarse = 0.1;
      } else if (n.min == 0 && n.max == kUIUnboundedMax) {
        s.high = kUINoBound;
      }
      // Runs after the special ranges have adjusted high. A range of 0..5 gets 0.05; 0..100 would
      // get 1 and is held to 0.1, as is the unbounded range.
      s.fine = std::min(0.1, 0.01 * (s.high - s.low));
      break;
  }
  // Applied last so that it scales whichever steps were chosen: 0..100 goes from 0.1 and 1 to 0.01
  // and 0.1.
  if (option) {
    s.fine /= 10;
    s.coarse /= 10;
  }
  return s;
}

double UI_FloatDragValue(const uiDragSteps& s, double start, int32_t rows, double step)
{
  // Computed from the value at the press rather than the previous value, so rounding does not
  // build up and moving back to the starting row restores the start, if it lay in range.
  return clampOrdered(start + rows * step, s.low, s.high);
}

int32_t UI_KnobX(const uiRail& rail, int32_t p)
{
  if (rail.travel <= 0)
    return rail.start;
  // The clamp brings kUINoVariablePosition (8192) and out-of-range values to the ends of the rail.
  // With start 4 and travel 92, position 2048 puts the knob at 4 + 46 = 50.
  const int64_t q = std::clamp<int32_t>(p, 0, kUIFullScale);
  return int32_t(rail.start + ((q * rail.travel) >> 12));
}

int32_t UI_RailPosition(const uiRail& rail, int32_t h)
{
  if (rail.travel <= 0)
    return 0;
  // The inverse of UI_KnobX: with start 4 and travel 92, h = 50 gives 46 * 4096 / 92 = 2048. A
  // press beyond either end is held to 0 or 4096 by the next line.
  const int64_t p = ((int64_t(h) - rail.start) * kUIFullScale) / rail.travel;
  return int32_t(std::clamp<int64_t>(p, 0, kUIFullScale));
}

int32_t UI_RelativeRailPosition(const uiRail& rail, int32_t startPosition, int32_t knobAtPress,
                                int32_t h, bool option)
{
  if (rail.travel <= 0)
    return 0;
  const int64_t scale = option ? kUIFullScale / 4 : kUIFullScale;
  // Moving 10 pixels right on a travel of 100 from position 1000 gives 1000 + 409 = 1409, or 1000
  // + 102 = 1102 with the option key.
  const int64_t p = startPosition + ((int64_t(h) - knobAtPress) * scale) / rail.travel;
  return int32_t(std::clamp<int64_t>(p, 0, kUIFullScale));
}

uiRail UI_NumberRail(const Rect& rail)
{
  // A rail from 0 to 100 gives start 4 and travel 92. The travel is the width less 8, so a rail of
  // 8 pixels or fewer has none and Scroller leaves it alone.
  const int32_t x0 = rail.left + 2, x1 = rail.right - 2;
  return uiRail{x0 + 2, x1 - x0 - 4};
}

void UI_NumberBoxes(const Rect& r, uint8_t justification, int8_t variant, Rect* value, Rect* rail)
{
  if (variant > 11) {
    *value = r;
    *rail = Rect{r.top, r.left, r.bottom, r.left};
    return;
  }
  // Both layouts leave 2 pixels between the boxes. For an item from 0 to 200, justification 0
  // gives value 0..52 and rail 54..200; the others give rail 0..148 and value 150..200.
  if (justification == 0) {
    *value = makeRect(r.top, r.left, r.bottom, r.left + kValueWidth);
    *rail = makeRect(r.top, r.left + kRailGap, r.bottom, r.right);
  } else {
    *rail = makeRect(r.top, r.left, r.bottom, r.right - kValueWidth);
    *value = makeRect(r.top, r.right - kValueRight, r.bottom, r.right);
  }
}

int16_t UI_ArrowZone(const Rect& r)
{
  // A rectangle 16 high gives 12; one 10 high would give 9 and is raised to 10.
  return int16_t(std::max<int32_t>((r.bottom - r.top) / 2 + 4, kMinArrowZone));
}

void Setscrollervalue(const uiNumberInfo* info, void* data, uint32_t p, uint16_t type)
{
  if (!info || !data)
    return;
  const uiValueType t = type == 1   ? uiValueType::Long
                        : type == 0 ? uiValueType::Short
                                    : uiValueType::Double;
  // The cap is taken while p is still unsigned, so the conversion to a signed position cannot
  // overflow. It is 8192, not 4096, so positions above full scale store values past the range;
  // Scroller passes only what UI_RailPosition returns, 0..4096.
  const int32_t position = int32_t(std::min<uint32_t>(p, uint32_t(kUINoVariablePosition)));
  UI_WriteValue(data, t, UI_ValueOfPosition(*info, t, position));
}

// ---- Drawing the value -------------------------------------------------------------

void UI_IntValueText(const uiset* set, const uitem_number* item, int32_t value, StringPtr out)
{
  NumToString(value, out);
  appendTyping(set, item, out);
}

void UI_FloatValueText(const uiset* set, const uitem_number* item, double value, StringPtr out)
{
  // Visibilities other than shown and 255 leave this empty string as the result.
  out[0] = 0;
  if (item->visibility == kUIShown) {
    const bool even = item->number.mode % 2 == 0;
    CExToStr(&value, even ? 2 : 4, out);
    // Turns 2.50 into 2.5; it must come before the typing dots are appended, so that it sees only
    // the number.
    if (even)
      RemoveDecZeros(out);
    appendTyping(set, item, out);
  } else if (item->visibility == 255) {
    SetPString(out, "-");
  }
}

void Draw_intItem(uiset* set, uitem_number* item, Rect* r, int32_t value)
{
  if (!set->drawingContext())
    return;
  Str255 text;
  UI_IntValueText(set, item, value, text);
  drawValueText(set, item, *r, text);
}

void Draw_FloatItem(uiset* set, uitem_number* item, Rect* r, const double* value)
{
  CGContextRef ctx = set->drawingContext();
  if (!ctx)
    return;
  // A disabled item still has its value area filled, which wipes out text drawn earlier; the other
  // undrawn visibilities leave the area untouched.
  if (item->visibility == kUIDisabled) {
    fillRect(ctx, *r, set->work.frame);
    return;
  }
  if (item->visibility != kUIShown && item->visibility != 255)
    return;
  Str255 text;
  UI_FloatValueText(set, item, *value, text);
  drawValueText(set, item, *r, text);
}

void Draw_intItemArrows(uiset* set, Rect r, int16_t mode)
{
  CGContextRef ctx = set->drawingContext();
  if (!ctx)
    return;
  // Resting arrows take the mean of the frame and light colours; a pressed arrow is drawn over its
  // resting one in opaque black (alpha comes first).
  const normalcolor c =
      mode == 0 ? UI_MeanColor(set->work.frame, set->work.light) : normalcolor{255, 0, 0, 0};
  const float y = float((r.top + r.bottom) / 2 - 2);
  // One path collects the wanted arrows, so a single fill paints them: mode 1 skips the right one
  // and mode 2 the left.
  QZ_ContextBeginPath(ctx);
  if (mode != 2)
    QZpath_Arrow(ctx, float(r.left + 1), y, kArrowSide, kArrowSide, float(-M_PI / 2));
  if (mode != 1)
    QZpath_Arrow(ctx, float(r.right - 6), y, kArrowSide, kArrowSide, float(M_PI / 2));
  QZ_ContextSetRGBFillColor(ctx, c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1);
  QZ_ContextFillPath(ctx);
}

void drawvarpointervalue(uiset* set, uitem_number* item, const void* data)
{
  if (!data || !set->drawingContext())
    return;
  Rect value, rail;
  UI_NumberBoxes(item->rect, item->look.just, item->variant, &value, &rail);
  // The frame is drawn around the value alone.
  const Rect saved = item->rect;
  // The swap is temporary: the whole rectangle must be back before returning, since hit testing
  // and the rail layout depend on it. An early return added below would leave the item shrunk to
  // its value box.
  item->rect = value;
  Rect inner = set->drauibounds(item, value, item->style);
  const uiValueType type = UI_ValueType(item->variant);
  if (type == uiValueType::Double)
    Draw_FloatItem(set, item, &inner, static_cast<const double*>(data));
  else
    Draw_intItem(set, item, &inner, kvnum::sat_i32(UI_ReadValue(data, type)));
  if (item->number.arrows)
    Draw_intItemArrows(set, inner, 0);
  item->rect = saved;
}

// ---- Dragging --------------------------------------------------------------------

void Act_intItem(uiset* set, uitem_number* item, Rect* r, Point where, void* data, uiValueType type)
{
  if (!data || !inRect(*r, where))
    return;
  const uiNumberInfo& n = item->number;
  const double start = UI_ReadValue(data, type);
  if (n.arrows) {
    const int16_t zone = UI_ArrowZone(*r);
    // In a rectangle from 0 to 52 and 16 high the zone is 12: h below 12 steps down, h from 41
    // steps up, and anything between starts a drag.
    const int32_t step = where.h < r->left + zone ? -1 : where.h >= r->right - zone + 1 ? 1 : 0;
    if (step != 0) {
      UI_WriteValue(data, type, UI_ClampValue(n, type, start + step));
      // Reads the variable back instead of trusting the sum, because the range or the 16-bit limit
      // may have cancelled the step. An arrow pressed at the limit therefore falls through to
      // dragging.
      if (UI_ReadValue(data, type) != start) {
        item->changed = 1;
        drawvarpointervalue(set, item, data);
        Draw_intItemArrows(set, valueInner(set, item), step < 0 ? 1 : 2);
        // Keeps the pressed arrow on show until the button is up; the invalidation after it brings
        // the resting look back.
        waitRelease(set);
        set->InvalRect(item->rect);
        item->needsRedraw = 1;
        return;
      }
    }
  }
  DChangeCursor(kvui::kCursorDrag);
  Point p = where;
  bool moved = false;
  while (trackStep(set, &p)) {
    // Until the mouse first moves, the loop writes nothing, so a plain click does not pull an
    // out-of-range value into range. Once moved, returning to the press point counts and restores
    // the start value, held to the range.
    if (!moved && p.h == where.h && p.v == where.v)
      continue;
    moved = true;
    const double shown = UI_ReadValue(data, type);
    // Rows are counted from the press with downward positive, the opposite sign to Act_FloatItem:
    // 5 rows down from 20 gives 25, within the range.
    UI_WriteValue(data, type, UI_ClampValue(n, type, start + (p.v - where.v)));
    if (UI_ReadValue(data, type) != shown) {
      item->changed = 1;
      drawvarpointervalue(set, item, data);
    }
  }
  DChangeCursor(0);
}

void Act_FloatItem(uiset* set, uitem_number* item, Rect* r, Point where, double* data)
{
  if (!data || !inRect(*r, where))
    return;
  // The option key is sampled once, at the press; changing it during the drag has no effect.
  const uiDragSteps steps = UI_FloatDragSteps(item->number, optionDown());
  // The half of the value box that was pressed chooses the speed for the whole drag: right is
  // fine, left is coarse.
  const double step = where.h >= (r->left + r->right) / 2 ? steps.fine : steps.coarse;
  const double start = *data;
  Point p = where;
  bool moved = false;
  while (trackStep(set, &p)) {
    if (!moved && p.h == where.h && p.v == where.v)
      continue;
    if (!moved)
      DChangeCursor(kvui::kCursorDrag);
    moved = true;
    const double value = UI_FloatDragValue(steps, start, where.v - p.v, step);
    // Skips the redraw and the changed flag when the value stays put, as when dragging on past a
    // limit.
    if (value != *data) {
      *data = value;
      item->changed = 1;
      drawvarpointervalue(set, item, data);
    }
  }
  DChangeCursor(0);
}

// ---- The number item ----------------------------------------------------------------

int16_t uitem_number::Scroller(uiset* set, Rect rail, Rect valueRect, void* data, Point where,
                               bool drawOnly, int16_t railLook)
{
  (void)valueRect;
  const uiRail knob = UI_NumberRail(rail);
  // A rail too narrow for the knob to travel (an item no wider than its
  // value text) is neither drawn nor tracked.
  if (knob.travel <= 0)
    return 0;
  const uiValueType type = UI_ValueType(variant);
  auto drawRail = [&](int32_t p) {
    CGContextRef ctx = set->drawingContext();
    if (!ctx)
      return;
    // Must come before the fill and the rail drawing, which read the item's colours from set.
    set->getmaincolors(this, style);
    fillRect(ctx, rail, set->colors[kUIBackground]);
    DrawRedRailBox(set, ctx, rail, &set->work, clamp16(UI_KnobX(knob, p)), look.size, railLook,
                   visibility);
  };
  // Without a variable the knob is drawn at 8192, which UI_KnobX holds to the right end.
  drawRail(data ? UI_PositionOfValue(number, type, UI_ReadValue(data, type))
                : kUINoVariablePosition);
  // Returning 0 tells Act that the press was not on the rail, so it goes on to the value box.
  if (drawOnly || !data || !inRect(rail, where))
    return 0;
  // The press itself places the knob; then every change of the mouse's
  // horizontal position does.
  Point at = where;
  bool first = true;
  int16_t lastH = 0;
  do {
    // In a do-while loop, continue jumps to the condition, so trackStep still runs and the loop
    // waits for the next mouse step instead of spinning.
    if (!first && at.h == lastH)
      continue;
    first = false;
    lastH = at.h;
    const int32_t p = UI_RailPosition(knob, at.h);
    // Stores first, because drawvarpointervalue below reads the variable back. The knob itself
    // follows p: with a Long range of 0..3, position 2000 stores 1, whose own position is 1365,
    // and the knob settles there when Act redraws.
    Setscrollervalue(&number, data, uint32_t(p), typeCode(type));
    changed = 1;
    drawRail(p);
    drawvarpointervalue(set, this, data);
  } while (trackStep(set, &at));
  return 1;
}

void uitem_number::minmax()
{
  if (!number.data)
    return;
  const uiValueType type = UI_ValueType(variant);
  // Reads, clamps and stores by the same type, so a variable already in range keeps its value.
  UI_WriteValue(number.data, type, UI_ClampValue(number, type, UI_ReadValue(number.data, type)));
}

void uitem_number::Draw(uiset* set)
{
  if (!number.data || !set->drawingContext())
    return;
  Rect value, rail;
  UI_NumberBoxes(rect, look.just, variant, &value, &rail);
  // Variants above 11 have no rail. The point (-1, -1) is a placeholder, since drawOnly makes
  // Scroller return before looking at it.
  if (variant <= 11)
    Scroller(set, rail, value, number.data, Point{-1, -1}, true, altStyle);
  drawvarpointervalue(set, this, number.data);
}

void uitem_number::Act(uiset* set, Point where)
{
  // Cleared before the null check, so any press ends a run of typed digits and the \"..\" marker
  // goes at the next drawing.
  set->typedCount = 0;
  if (!number.data)
    return;
  changed = 0;
  Rect value, rail;
  UI_NumberBoxes(rect, look.just, variant, &value, &rail);
  // Scroller handles the whole press, up to the release, when it falls on the rail. A result of 0
  // passes the same point on to the value box, whose routines ignore points outside it.
  if (variant < 12 && Scroller(set, rail, value, number.data, where, false, altStyle)) {
    Draw(set);
    if (set->owner)
      set->owner->FlushContext();
    return;
  }
  const uiValueType type = UI_ValueType(variant);
  if (type == uiValueType::Double)
    Act_FloatItem(set, this, &value, where, static_cast<double*>(number.data));
  else
    Act_intItem(set, this, &value, where, number.data, type);
  // Dragging the value redraws only the value box, so the knob would stay at its old place;
  // invalidating the item moves it. Variants from 12 on have no knob.
  if (variant < 12) {
    set->InvalRect(rect);
    needsRedraw = 1;
  }
  DChangeCursor(0);
}

int16_t uitem_number::Key(uiset* set, int8_t character)
{
  if (visibility != kUIShown || !number.data)
    return 0;
  // Cleared first so that a result left by an earlier key is not taken for this one.
  set->keyResult = 0;
  const uiValueType type = UI_ValueType(variant);
  if (type == uiValueType::Double) {
    char2double(set, character, static_cast<double*>(number.data));
  } else {
    // Both integer sizes are edited through a 32-bit copy, since the variable may be only 16 bits
    // wide; an accepted result is saturated on the way back, so 40000 in a Short becomes 32767.
    int32_t value = kvnum::sat_i32(UI_ReadValue(number.data, type));
    char2int32(set, character, &value);
    if (set->keyResult)
      UI_WriteValue(number.data, type, value);
  }
  if (!set->keyResult)
    return 0;
  // The range is applied after each accepted key, not when typing ends, and before drawing, so the
  // text shows the value actually stored.
  minmax();
  Draw(set);
  changed = 1;
  set->hit = set->focused;
  return 1;
}
