/*
 * Converts between picture coordinates, window coordinates at a zoom and global coordinates, and
 * moves and zooms the visible part of a picture. In a view, viewRect is the window area available,
 * drawTop and drawLeft the corner where the picture is drawn, relRect the visible part in picture
 * pixels, and originV and originH the port's place on the screen. The conversions read these
 * fields as stored. After a change of zoom or area, CalcWindowDrawRect must therefore run before
 * points are converted, and after the window moves the origin must be taken again.
 */
#include "imaging/offview.h"

#include <algorithm>

#include "foundation/appshell.h"
#include "foundation/checked.h"
#include "imaging/cursorkeys.h"
#include "imaging/qzbitmaps.h"
#include "imaging/windowport.h"

namespace {

// The zoom as the mappings use it: a record whose zoom was set outside the
// valid range (0 would divide by zero) is read at the nearest valid zoom.
int32_t ZoomOf(const OffView* view)
{
  return std::clamp(view->zoom, kOffViewMinZoom, kOffViewMaxZoom);
}

// A length in picture pixels at the view's zoom, in window pixels, and back:
// exact integer products truncated toward zero, so that a length the zoom
// maps to a whole number lands on it (17 picture pixels at zoom 17 are 12
// window pixels, not 11.999...).
int32_t ToWindow(const OffView* view, int32_t length)
{
  return kvnum::sat_i32(int64_t(length) * ZoomOf(view) / kOffViewUnitZoom);
}

int32_t ToPicture(const OffView* view, int32_t length)
{
  // The remainder is dropped toward zero: at twice the unit zoom 21 window pixels give 10 picture
  // pixels, which map back to 20. A round trip can thus lose a little.
  return kvnum::sat_i32(int64_t(length) * kOffViewUnitZoom / ZoomOf(view));
}

bool ValidZoom(int32_t zoom)
{
  return zoom >= kOffViewMinZoom && zoom <= kOffViewMaxZoom;
}

void TakeOrigin(OffView* view, CGrafPtr port)
{
  const Point origin = LocalToGlobal(port, Point{0, 0});
  view->originV = origin.v;
  view->originH = origin.h;
}

// The span [start, end) moved inside [limitStart, limitEnd).
void LimitSpan(int16_t& start, int16_t& end, int16_t limitStart, int16_t limitEnd)
{
  const int32_t size = int32_t(end) - start, limitSize = int32_t(limitEnd) - limitStart;
  // A span as long as the limit or longer becomes the whole limit, so here the size can shrink;
  // otherwise only the position changes.
  if (size >= limitSize) {
    start = limitStart, end = limitEnd;
    return;
  }
  // Limiting 90..130 to 0..100 keeps the size of 40 and gives 60..100.
  const int32_t moved = std::max<int32_t>(limitStart, std::min<int32_t>(start, limitEnd - size));
  start = int16_t(moved);
  end = int16_t(moved + size);
}

// The visible part's size at the zoom: the view's size in picture pixels.
void RelSize(const OffView* view, int32_t* height, int32_t* width)
{
  *height = kvnum::sat_i16(ToPicture(view, RectHeight(view->viewRect)));
  *width = kvnum::sat_i16(ToPicture(view, RectWidth(view->viewRect)));
}

// Keeps the visible part's top-left corner, recomputes its size from the view area and zoom, then
// pushes it back inside the picture. The corner may move in that last step.
void UpdateRelRect(OffView* view)
{
  int32_t height = 0, width = 0;
  RelSize(view, &height, &width);
  Rect& rel = view->relRect;
  rel.bottom = kvnum::sat_i16(double(rel.top) + height);
  rel.right = kvnum::sat_i16(double(rel.left) + width);
  rel = LimitDragRect(rel, view->bounds);
}

Rect AtOrigin(const Rect& r)
{
  return Rect{0, 0, kvnum::sat_i16(RectHeight(r)), kvnum::sat_i16(RectWidth(r))};
}

int16_t Shift(int32_t base, int32_t delta)
{
  return kvnum::sat_i16(int64_t(base) + delta);
}

// An invalid zoom is refused, not clamped: the view stays as it was, so zooming in at the upper
// limit does nothing.
void ApplyZoom(OffView* view, int32_t zoom, const Point* centre)
{
  if (!ValidZoom(zoom))
    return;
  const Rect old = view->relRect;
  view->zoom = int16_t(zoom);
  // Called for drawTop and drawLeft, which depend on the zoom; the returned rectangle is not
  // needed.
  CalcWindowDrawRect(view);
  const Point oldCentre{int16_t((old.top + old.bottom) / 2), int16_t((old.left + old.right) / 2)};
  CenterViewRelRect(view, centre ? *centre : oldCentre);
}

}  // namespace

bool NewOffView(CGrafPtr port, OffView* view, Rect viewRect, int16_t depth)
{
  if (view == nullptr)
    return false;
  // Empty bounds get a default picture of 320 x 320; others keep their size but are moved to the
  // origin below.
  if (RectIsEmpty(view->bounds))
    view->bounds = Rect{0, 0, 320, 320};
  view->bounds = AtOrigin(view->bounds);
  view->world = nullptr;
  if (CreateOffworld(PackRectTopLeft(view->bounds), PackRectBottomRight(view->bounds), depth,
                     &view->world) != noErr) {
    PlayAlertSound();
    // A null world lets CloseOffView be called on the view after a failure.
    view->world = nullptr;
    return false;
  }
  CleanOffworld(view->world);
  view->originV = view->originH = 0;
  view->viewRect = viewRect;
  // Zoom, viewRect and bounds must all be set before CalcWindowDrawRect, which reads them.
  view->zoom = kOffViewUnitZoom;
  const Rect drawn = CalcWindowDrawRect(view);
  // At the unit zoom window and picture pixels are the same size, so the drawn size needs no
  // conversion here, unlike in InitView.
  view->relRect = AtOrigin(drawn);
  TakeOrigin(view, port);
  return true;
}

// Sets up the mapping without creating or changing a world. The origin stays 0 until GetViewOrigin
// or UpdateView takes it, so global conversions have to wait for that.
void InitView(OffView* view, Rect viewRect, Rect bounds, int16_t zoom)
{
  if (view == nullptr)
    return;
  view->originV = view->originH = 0;
  view->viewRect = viewRect;
  view->bounds = bounds;
  view->zoom = std::clamp(zoom, kOffViewMinZoom, kOffViewMaxZoom);
  const Rect drawn = CalcWindowDrawRect(view);
  view->relRect = Rect{0, 0, kvnum::sat_i16(ToPicture(view, RectHeight(drawn))),
                       kvnum::sat_i16(ToPicture(view, RectWidth(drawn)))};
}

void CloseOffView(OffView* view)
{
  if (view != nullptr && view->world != nullptr)
    KillOffworld(&view->world);
}

// The drawn size is the smaller of the zoomed picture and the view area, centred in the area. A
// picture 320 high at the unit zoom in an area 0..400 starts at 40; at twice that zoom its 640 are
// cut to 400 and it starts at 0.
Rect CalcWindowDrawRect(OffView* view)
{
  const Rect& vr = view->viewRect;
  const int32_t height = std::min(ToWindow(view, RectHeight(view->bounds)), RectHeight(vr));
  const int32_t width = std::min(ToWindow(view, RectWidth(view->bounds)), RectWidth(vr));
  view->drawTop = kvnum::sat_i16((int32_t(vr.top) + vr.bottom) / 2 - height / 2);
  view->drawLeft = kvnum::sat_i16((int32_t(vr.left) + vr.right) / 2 - width / 2);
  return Rect{view->drawTop, view->drawLeft, kvnum::sat_i16(double(view->drawTop) + height),
              kvnum::sat_i16(double(view->drawLeft) + width)};
}

Rect LimitDragRect(Rect r, Rect limit)
{
  LimitSpan(r.top, r.bottom, limit.top, limit.bottom);
  LimitSpan(r.left, r.right, limit.left, limit.right);
  return r;
}

void SetViewRelRect(OffView* view, Point p)
{
  view->relRect.top = p.v;
  view->relRect.left = p.h;
  UpdateRelRect(view);
}

// The point is a wish: near an edge the part is shifted, not cut. With 200 pixels visible of 320,
// centring on 50 gives -50..150, which becomes 0..200. Both ends must be set before the limiting
// step, which works out the size from them.
void CenterViewRelRect(OffView* view, Point p)
{
  int32_t height = 0, width = 0;
  RelSize(view, &height, &width);
  Rect& rel = view->relRect;
  rel.top = kvnum::sat_i16(double(p.v) - height / 2);
  rel.left = kvnum::sat_i16(double(p.h) - width / 2);
  rel.bottom = kvnum::sat_i16(double(rel.top) + height);
  rel.right = kvnum::sat_i16(double(rel.left) + width);
  rel = LimitDragRect(rel, view->bounds);
}

void UpdateView(OffView* view, CGrafPtr port, Rect viewRect)
{
  TakeOrigin(view, port);
  view->viewRect = viewRect;
  UpdateRelRect(view);
}

void UpdateOffView(CGrafPtr port, OffView* view, Rect viewRect)
{
  // The bounds are refreshed first because UpdateView limits the visible part to them.
  if (view->world != nullptr)
    view->bounds = AtOrigin(view->world->pixels.bounds);
  UpdateView(view, port, viewRect);
}

// Reads the current port, so the view's own port must be current when this is called.
void GetViewOrigin(OffView* view)
{
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  TakeOrigin(view, port);
}

// Takes the distance from the visible part's corner, scales it and adds the drawing corner. With
// relRect.left 100, drawLeft 20 and twice the unit zoom, picture column 110 lands at 40.
Point OffWhere2ViewWhere(const OffView* view, Point p)
{
  return Point{Shift(view->drawTop, ToWindow(view, p.v - view->relRect.top)),
               Shift(view->drawLeft, ToWindow(view, p.h - view->relRect.left))};
}

Point ViewWhere2OffWhere(const OffView* view, Point p)
{
  return Point{Shift(view->relRect.top, ToPicture(view, p.v - view->drawTop)),
               Shift(view->relRect.left, ToPicture(view, p.h - view->drawLeft))};
}

Rect OffRect2ViewRect(const OffView* view, Rect r)
{
  // Corners are converted as points, so rectangles that share an edge in the picture share it in
  // the window too.
  const Point a = OffWhere2ViewWhere(view, Point{r.top, r.left});
  const Point b = OffWhere2ViewWhere(view, Point{r.bottom, r.right});
  return Rect{a.v, a.h, b.v, b.h};
}

Rect ViewRect2OffRect(const OffView* view, Rect r)
{
  const Point a = ViewWhere2OffWhere(view, Point{r.top, r.left});
  const Point b = ViewWhere2OffWhere(view, Point{r.bottom, r.right});
  return Rect{a.v, a.h, b.v, b.h};
}

Point GlobalWhere2OffWhere(const OffView* view, Point p)
{
  // Origin and drawing corner are subtracted before scaling, since both are in window pixels;
  // relRect is added after it, in picture pixels.
  const int32_t v = ToPicture(view, int32_t(p.v) - view->originV - view->drawTop);
  const int32_t h = ToPicture(view, int32_t(p.h) - view->originH - view->drawLeft);
  return Point{Shift(view->relRect.top, v), Shift(view->relRect.left, h)};
}

Point OffWhere2GlobalWhere(const OffView* view, Point p)
{
  const int32_t v = ToWindow(view, int32_t(p.v) - view->relRect.top);
  const int32_t h = ToWindow(view, int32_t(p.h) - view->relRect.left);
  return Point{Shift(int32_t(view->originV) + view->drawTop, v),
               Shift(int32_t(view->originH) + view->drawLeft, h)};
}

namespace {

// The mouse in global coordinates: GetMouse answers in the current port's.
Point GlobalMouse()
{
  Point mouse;
  GetMouse(&mouse);
  CGrafPtr port = nullptr;
  GetGWorld(&port, nullptr);
  return LocalToGlobal(port, mouse);
}

Point RelCentre(const OffView* view)
{
  const Rect& r = view->relRect;
  return Point{int16_t((int32_t(r.top) + r.bottom) / 2), int16_t((int32_t(r.left) + r.right) / 2)};
}

// The visible part of the world drawn into the window at its place, flushed.
void DrawVisiblePart(CGrafPtr port, Offworld world, const OffView* view)
{
  CGContextRef ctx = QZ_OpenContext(port);
  if (!ctx)
    return;
  Rect sub = view->relRect;
  const Rect dest = OffRect2ViewRect(view, sub);
  QZ_CopyGWToContext(ctx, world, &sub, dest);
  QZ_CloseContext(ctx, port);
  QDFlushPortBuffer(port, dest);
}

}  // namespace

void GetMousefloatPosition(double out[2], const OffView* view)
{
  const Point mouse = GlobalMouse();
  // Picture pixels per window pixel. The fraction is kept: at twice the unit zoom, neighbouring
  // mouse positions lie 0.5 apart.
  const double perPixel = double(kOffViewUnitZoom) / ZoomOf(view);
  out[0] = view->relRect.left + (double(mouse.h) - view->originH - view->drawLeft) * perPixel;
  out[1] = view->relRect.top + (double(mouse.v) - view->originV - view->drawTop) * perPixel;
}

Point GetMousePosition(const OffView* view)
{
  double where[2];
  GetMousefloatPosition(where, view);
  // The array holds horizontal then vertical, while a Point takes vertical first.
  return Point{kvnum::sat_i16(where[1]), kvnum::sat_i16(where[0])};
}

// Drags the visible part until the button is released. With follow set the picture keeps pace with
// the mouse at any zoom; otherwise each window pixel moves the view by one picture pixel. The
// wanted centre is not limited to the picture, so after a drag beyond an edge the mouse must come
// back that far before the view moves again.
void DoHandMove(kvui::WindowRef window, Offworld world, OffView* view, bool follow)
{
  if (!view)
    return;
  CGrafPtr port = window ? GetWindowPort(window) : nullptr;
  Point start;
  GetMouse(&start);
  Point previous = start, mouse = start, centre = RelCentre(view);
  while (buttontrue(&mouse)) {
    if (mouse == previous)
      continue;
    const Rect before = view->relRect;
    if (follow) {
      const int32_t zoom = ZoomOf(view);
      // Computed from the total movement since the start, so rounding does not add up over rounds.
      // At twice the unit zoom, 20 pixels to the right move the centre 10 to the left.
      const Point moved{
          kvnum::sat_i16(centre.v - (int32_t(mouse.v) - start.v) * kOffViewUnitZoom / zoom),
          kvnum::sat_i16(centre.h - (int32_t(mouse.h) - start.h) * kOffViewUnitZoom / zoom)};
      CenterViewRelRect(view, moved);
    } else {
      centre = Point{kvnum::sat_i16(int32_t(centre.v) - (mouse.v - previous.v)),
                     kvnum::sat_i16(int32_t(centre.h) - (mouse.h - previous.h))};
      CenterViewRelRect(view, centre);
    }
    previous = mouse;
    // Nothing is redrawn while the view is held at an edge. Without a window or world the view
    // still moves, only undrawn.
    if (!(view->relRect == before) && port && world)
      DrawVisiblePart(port, world, view);
  }
}

void ZoomInView(CGrafPtr, OffView* view)
{
  ApplyZoom(view, int32_t(view->zoom) * 2, nullptr);
}

void ZoomOutView(CGrafPtr, OffView* view)
{
  // Halving drops the remainder, so doubling need not undo it: 17 would go to 8 and then to 16.
  ApplyZoom(view, view->zoom / 2, nullptr);
}

// The point is in picture coordinates and becomes the new centre as far as the edges allow.
void SetViewZoomLevel(CGrafPtr, OffView* view, int16_t zoom, Point p)
{
  ApplyZoom(view, zoom, &p);
}

void DrawOffViewGrayRgn(OffView*) {}
void MouseOffView(OffView*) {}
void DoScrollOffView(OffView*) {}
void PasteOffView(OffView*) {}
