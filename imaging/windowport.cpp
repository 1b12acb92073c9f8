/*
 * Keeps drawing ports tied to windows, with a registry of live ports as the authority on which
 * pointers are window ports. NewWindowPort registers a port and DisposeWindowPort removes and
 * frees it; the other functions look a port up there before using its window. readWindow copies
 * the surface and position into the port, at creation and again on each SyncWindowPort. PortKeeper
 * uses the same registry to tell whether a saved port still exists.
 */
#include "imaging/windowport.h"

#include <algorithm>
#include <vector>

namespace {

struct WindowPort : GrafPort
{
  PixMap pixels;
  kvui::WindowRef window = nullptr;
  uint32_t generation = 0;
};

// The live window ports, so that a window finds its port.
std::vector<WindowPort*>& livePorts()
{
  static std::vector<WindowPort*> ports;
  return ports;
}

// The pointer is only compared, not dereferenced, so null, a disposed port or a port of another
// kind simply yields null.
WindowPort* asWindowPort(CGrafPtr port)
{
  auto& live = livePorts();
  auto it = std::find(live.begin(), live.end(), static_cast<WindowPort*>(port));
  return it == live.end() ? nullptr : *it;
}

void flushWindowPort(CGrafPtr port, const Rect& rect, void*)
{
  if (WindowPort* wp = asWindowPort(port))
    kvui::flush(wp->window, RectToUI(rect));
}

// Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536.
int16_t clamp16(int32_t v)
{
  return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

Point windowOrigin(kvui::WindowRef window)
{
  const kvui::Rect content = kvui::windowContent(window);
  return Point{clamp16(content.top), clamp16(content.left)};
}

// Asks the window for its present position, so the origin is right even after a move that has not
// been synced. The stored origin serves ports not in the registry, which must not be null.
Point currentWindowOrigin(CGrafPtr port)
{
  WindowPort* wp = asWindowPort(port);
  return wp ? windowOrigin(wp->window) : port->globalOrigin;
}

// Takes the window's surface and place into the port.
void readWindow(WindowPort* wp)
{
  kvui::Surface s = kvui::windowSurface(wp->window);
  Rect bounds{0, 0, clamp16(s.height), clamp16(s.width)};
  wp->pixels.baseAddr = s.pixels;
  wp->pixels.rowBytes = s.rowBytes;
  wp->pixels.bounds = bounds;
  wp->pixels.pixelSize = 32;
  wp->pixels.pixelFormat = kPixelFormatBGRA;
  // The clip the program set lasts while the window keeps its size (an
  // update re-reads the window); a new size starts it over.
  if (!(wp->portRect == bounds))
    wp->clipRect = bounds;
  // Assigned after the comparison above, which needs the former size to detect a resize.
  wp->portRect = bounds;
  wp->globalOrigin = windowOrigin(wp->window);
  wp->generation = s.generation;
}

}  // namespace

Rect RectFromUI(const kvui::Rect& r)
{
  return Rect{clamp16(r.top), clamp16(r.left), clamp16(r.bottom), clamp16(r.right)};
}

kvui::Rect RectToUI(const Rect& r)
{
  return kvui::Rect{r.top, r.left, r.bottom, r.right};
}

Point PointFromUI(const kvui::Point& p)
{
  return Point{clamp16(p.v), clamp16(p.h)};
}

kvui::Point PointToUI(Point p)
{
  return kvui::Point{p.v, p.h};
}

PortKeeper::PortKeeper()
{
  GetGWorld(&port_, &device_);
  if (port_) {
    clip_ = port_->clipRect;
    // Recorded now because a port missing from the registry later could be either a disposed
    // window port or one that was never a window port.
    windowPort_ = asWindowPort(port_) != nullptr;
  }
}

PortKeeper::~PortKeeper()
{
  CGrafPtr current = nullptr;
  GetGWorld(&current, nullptr);
  if (current != nullptr && current != port_)
    return;
  // Must precede the restore, which writes through port_. Ports of other kinds are not checked, so
  // they have to outlive the keeper.
  if (windowPort_ && !asWindowPort(port_))
    return;
  SetGWorld(port_, device_);
  if (port_)
    port_->clipRect = clip_;
}

// The caller ends the port's life with DisposeWindowPort, which must happen for the registry entry
// to go away.
CGrafPtr NewWindowPort(kvui::WindowRef window)
{
  if (!window || !kvui::windowSurface(window).pixels)
    return nullptr;
  auto* wp = new WindowPort;
  wp->window = window;
  wp->portPixMap = &wp->pixels;
  wp->flushProc = flushWindowPort;
  wp->originProc = currentWindowOrigin;
  readWindow(wp);
  livePorts().push_back(wp);
  return wp;
}

void DisposeWindowPort(CGrafPtr port)
{
  WindowPort* wp = asWindowPort(port);
  if (!wp)
    return;
  // The current port is cleared before the delete so that it never refers to freed memory.
  // Disposing the same port twice does nothing the second time, as the lookup fails.
  CGrafPtr current = nullptr;
  GetGWorld(&current, nullptr);
  if (current == port)
    SetGWorld(nullptr, nullptr);
  std::erase(livePorts(), wp);
  delete wp;
}

bool SyncWindowPort(CGrafPtr port)
{
  WindowPort* wp = asWindowPort(port);
  if (!wp)
    return false;
  // Saved first because readWindow overwrites both values; a change in either counts, while a new
  // position alone does not.
  uint8_t* before = wp->pixels.baseAddr;
  uint32_t generation = wp->generation;
  readWindow(wp);
  return wp->generation != generation || wp->pixels.baseAddr != before;
}

kvui::WindowRef GetWindowFromPort(CGrafPtr port)
{
  WindowPort* wp = asWindowPort(port);
  return wp ? wp->window : nullptr;
}

CGrafPtr GetWindowPort(kvui::WindowRef window)
{
  for (WindowPort* wp : livePorts())
    if (wp->window == window && window)
      return wp;
  return nullptr;
}
