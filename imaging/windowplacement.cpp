/*
 * Computes where windows and dialogs go and applies the result through the kvui window layer. The
 * device lookups share one static list that devices() rebuilds from the current screens on each
 * call, with the main screen as element 0. Fitting, centring and full-screen sizing build on those
 * lookups, while CascadeRect reads the kvui screens itself because a GDevice carries no work area.
 * Local and global conversions depend on whichever port is current, so the right port must be set
 * before they are called.
 */
#include "imaging/windowplacement.h"

#include <algorithm>
#include <vector>

#include "imaging/cursorkeys.h"
#include "imaging/windowport.h"

namespace {

std::vector<GDevice>& devices()
{
  static std::vector<GDevice> list;
  // Clearing keeps the vector's storage, so while the number of screens is unchanged element 0 has
  // the same address in successive lookups; FitRectInDevice compares handles from two lookups on
  // that basis.
  list.clear();
  for (const kvui::Screen& s : kvui::screens())
    list.push_back(GDevice{RectFromUI(s.bounds), s.depth});
  return list;
}

Point currentOrigin()
{
  CGrafPtr port = nullptr;
  GetGWorld(&port, nullptr);
  return PortGlobalOrigin(port);
}

// Right and bottom edges are excluded, so screens that meet at h = 1440 do not both claim that
// column: it belongs to the right-hand one.
bool holds(const Rect& r, Point p)
{
  return r.left <= p.h && p.h < r.right && r.top <= p.v && p.v < r.bottom;
}

}  // namespace

GDHandle GetMainDevice()
{
  auto& list = devices();
  return list.empty() ? nullptr : &list[0];
}

GDHandle FWhichDevice(Point global)
{
  auto& list = devices();
  // Iterates by reference because the address handed back must be that of the shared list's
  // element, not of a loop copy.
  for (GDevice& d : list)
    if (holds(d.gdRect, global))
      return &d;
  return list.empty() ? nullptr : &list[0];
}

GDHandle DeviceOfWindow(kvui::WindowRef window)
{
  if (!window)
    return GetMainDevice();
  const kvui::Rect c = kvui::windowContent(window);
  return FWhichDevice(Point{int16_t((c.top + c.bottom) / 2), int16_t((c.left + c.right) / 2)});
}

Rect GetMBarRect(int16_t height)
{
  GDHandle main = GetMainDevice();
  // With no screen the strip starts from an empty rectangle at the origin and so has no width.
  Rect r = main ? main->gdRect : Rect{};
  r.bottom = int16_t(r.top + height);
  return r;
}

bool Rect_Intersect(const Rect& a, const Rect& b)
{
  return std::max(a.left, b.left) <= std::min(a.right, b.right) &&
         std::max(a.top, b.top) <= std::min(a.bottom, b.bottom);
}

void LocalRectToGlobalRect(Rect* r)
{
  Point o = currentOrigin();
  *r = OffsetRect(*r, o.h, o.v);
}

void GlobalRectToLocalRect(Rect* r)
{
  Point o = currentOrigin();
  *r = OffsetRect(*r, -o.h, -o.v);
}

void FitRectInDevice(Point* topLeft, Point* bottomRight, int16_t global)
{
  Rect r{topLeft->v, topLeft->h, bottomRight->v, bottomRight->h};
  if (global == 0)
    LocalRectToGlobalRect(&r);
  GDHandle main = GetMainDevice();
  // The top-left corner alone picks the screen; a corner on no screen falls back to the main one.
  GDHandle screen = FWhichDevice(Point{r.top, r.left});
  if (screen) {
    const Rect& s = screen->gdRect;
    int32_t minTop = s.top + (screen == main ? 35 : 12);
    int32_t dv = 0, dh = 0;
    // With a main screen from 0 to 900, a top of 10 gives dv = 25, while a rectangle from 700 to
    // 950 gives dv = -50 and ends at 650 to 900.
    if (r.top < minTop)
      dv = minTop - r.top;
    else if (r.bottom > s.bottom)
      dv = s.bottom - r.bottom;
    if (r.left < s.left)
      dh = s.left - r.left;
    else if (r.right > s.right)
      dh = s.right - r.right;
    r = OffsetRect(r, dh, dv);
  }
  if (global == 0)
    GlobalRectToLocalRect(&r);
  *topLeft = Point{r.top, r.left};
  *bottomRight = Point{r.bottom, r.right};
}

void FitCenterInWindow(const Rect& source, const Rect& dest, Rect* out)
{
  int32_t w = RectWidth(source), h = RectHeight(source);
  int32_t dw = RectWidth(dest), dh = RectHeight(dest);
  // Only the width decides the halving. A 1000 by 600 source in a 300 by 300 destination becomes
  // 500 by 300, then 250 by 150, placed 25 in and 75 down; one still too wide after two halvings
  // overhangs both sides equally.
  for (int i = 0; i < 2 && w > dw; ++i) {
    w /= 2;
    h /= 2;
  }
  int32_t left = dest.left + (dw - w) / 2, top = dest.top + (dh - h) / 2;
  *out = Rect{int16_t(top), int16_t(left), int16_t(top + h), int16_t(left + w)};
}

void Center32Window(kvui::WindowRef window)
{
  // Done before the early return, so the port becomes current even when there is no screen to
  // centre on.
  if (CGrafPtr port = GetWindowPort(window))
    SetGWorld(port, nullptr);
  GDHandle main = GetMainDevice();
  if (!window || !main)
    return;
  kvui::Rect c = kvui::windowContent(window);
  int32_t w = c.right - c.left, h = c.bottom - c.top;
  const Rect& s = main->gdRect;
  kvui::moveWindow(window, s.left + (RectWidth(s) - w) / 2, s.top + (RectHeight(s) - h) / 2);
}

void Begin32Dialog(kvui::WindowRef window)
{
  Center32Window(window);
  kvui::showWindow(window);
  // An ID of 0 stands for the arrow; in that case gLastCursorID keeps its earlier value.
  if (gCursorID != 0) {
    gLastCursorID = gCursorID;
    kvui::setCursor(kvui::kCursorArrow);
    gCursorID = 0;
  }
}

void SetWindowFullScreen(kvui::WindowRef window, Rect* out)
{
  auto& list = devices();
  if (list.empty())
    return;
  size_t best = 0;
  int64_t bestArea = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    int64_t area = int64_t(RectWidth(list[i].gdRect)) * RectHeight(list[i].gdRect);
    // The strict comparison lets the earliest screen win a tie, so the main screen is preferred
    // among equals.
    if (area > bestArea) {
      bestArea = area;
      best = i;
    }
  }
  Rect r = list[best].gdRect;
  if (best == 0)
    r.top = int16_t(r.top + kMenuBarHeight);
  if (out)
    *out = r;
  kvui::hideWindow(window);
  kvui::moveWindow(window, r.left, r.top);
  kvui::sizeWindow(window, RectWidth(r), RectHeight(r));
  kvui::showWindow(window);
}

void SetEditorSize(kvui::WindowRef window, Rect r)
{
  Point topLeft{r.top, r.left}, bottomRight{r.bottom, r.right};
  FitRectInDevice(&topLeft, &bottomRight, 1);
  kvui::sizeWindow(window, bottomRight.h - topLeft.h, bottomRight.v - topLeft.v);
  kvui::moveWindow(window, topLeft.h, topLeft.v);
  // The port is synced after the size and move so that it reads the final geometry. The clip is
  // then opened explicitly, since syncing leaves it alone when the size is unchanged.
  if (CGrafPtr port = GetWindowPort(window)) {
    SyncWindowPort(port);
    port->clipRect = port->portRect;
  }
}

Rect CascadeRect(const Rect& last)
{
  const std::vector<kvui::Screen> list = kvui::screens();
  if (list.empty())
    return last;
  kvui::Rect area = list[0].workArea;
  for (const kvui::Screen& s : list)
    if (holds(RectFromUI(s.bounds), Point{last.top, last.left})) {
      area = s.workArea;
      break;
    }
  const int32_t step = kvui::titleBarHeight();
  Rect next = OffsetRect(last, step, step);
  // With a step of 28, a window at (100, 100) is followed by one at (128, 128); if that passes the
  // right or bottom edge, the next goes to the area's left and its top + 28.
  if (next.bottom > area.bottom || next.right > area.right)
    next = OffsetRect(last, area.left - last.left, area.top + step - last.top);
  return next;
}

void SetEditorContentColor(kvui::WindowRef window, normalcolor color)
{
  kvui::setContentColor(window, color.red, color.green, color.blue);
}

void SetDTopLeft(Point* where)
{
  *where = Point{128, 118};
}
