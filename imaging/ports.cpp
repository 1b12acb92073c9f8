/*
 * Wraps caller-owned pixels in drawing ports and keeps the calling thread's current port and
 * device. SetGWorld ties the parts together: it points the port's draw state at ReadPortPixel with
 * the port itself as the surface, then makes that state current, so pixel queries read the current
 * port. Disposal undoes this before freeing the port. Conversions between port and screen
 * coordinates go through PortGlobalOrigin, which asks the port's origin procedure first when there
 * is one.
 */
#include "imaging/ports.h"

#include <algorithm>

#include "imaging/pixels_pvt.h"

CGrafPtr gScreenPort = nullptr;

namespace {

struct PortState
{
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
};
// Each thread draws with its own current port, as each has its own stack.
thread_local PortState tCurrent;

// A port over pixels owned elsewhere keeps its pixel map beside it.
struct PixelPort : GrafPort
{
  PixMap pixels;
};

bool ReadPortPixel(void* surface, int32_t h, int32_t v, RGBColor* out)
{
  auto* port = static_cast<CGrafPtr>(surface);
  const PixMap* pm = port ? port->portPixMap : nullptr;
  if (!pm || !pm->baseAddr)
    return false;
  int32_t col = h - pm->bounds.left, row = v - pm->bounds.top;
  // The right and bottom edges lie outside: with bounds from 10 to 20, h = 20 gives column 10 of a
  // width of 10 and is refused.
  if (col < 0 || row < 0 || col >= RectWidth(pm->bounds) || row >= RectHeight(pm->bounds))
    return false;
  // An 8-bit component times 257 fills both bytes of the 16-bit one, so 255 becomes 65535 and 128
  // becomes 32896.
  normalcolor c = kvpix::ValueToColor(*pm, kvpix::ReadValue(*pm, col, row));
  *out = RGBColor{uint16_t(c.red * 257), uint16_t(c.green * 257), uint16_t(c.blue * 257)};
  return true;
}

}  // namespace

CGrafPtr NewPixelPort(uint8_t* baseAddr, int32_t rowBytes, Rect bounds, int16_t pixelSize,
                      OSType pixelFormat)
{
  auto* port = new PixelPort;
  port->pixels.baseAddr = baseAddr;
  port->pixels.rowBytes = rowBytes;
  port->pixels.bounds = bounds;
  port->pixels.pixelSize = pixelSize;
  port->pixels.pixelFormat = pixelFormat;
  // The map lives inside the port, so this pointer ends with the port and needs no freeing of its
  // own.
  port->portPixMap = &port->pixels;
  port->portRect = bounds;
  port->clipRect = bounds;
  port->drawState.pixelQuery = ReadPortPixel;
  port->drawState.surface = port;
  return port;
}

void DisposePixelPort(CGrafPtr port)
{
  // Ports with a world are left alone; the cast below holds only for ports that NewPixelPort made.
  if (!port || port->world)
    return;
  // Must come before the delete, or the current port and draw state would point into freed memory.
  if (tCurrent.port == port)
    SetGWorld(nullptr, nullptr);
  if (gScreenPort == port)
    gScreenPort = nullptr;
  delete static_cast<PixelPort*>(port);
}

void GetGWorld(CGrafPtr* port, GDHandle* device)
{
  if (port)
    *port = tCurrent.port;
  if (device)
    *device = tCurrent.device;
}

void SetGWorld(CGrafPtr port, GDHandle device)
{
  tCurrent.port = port;
  tCurrent.device = device;
  if (port) {
    port->drawState.pixelQuery = ReadPortPixel;
    port->drawState.surface = port;
  }
  SetDrawState(port ? &port->drawState : nullptr);
}

PixMapHandle GetPortPixMap(CGrafPtr port)
{
  return port ? port->portPixMap : nullptr;
}

bool LockPixels(PixMapHandle pm)
{
  return pm != nullptr && pm->baseAddr != nullptr;
}

void UnlockPixels(PixMapHandle) {}

void LockPortBits(CGrafPtr port)
{
  if (port)
    ++port->bitsLockCount;
}

void UnlockPortBits(CGrafPtr port)
{
  if (port && port->bitsLockCount > 0)
    --port->bitsLockCount;
}

void QDFlushPortBuffer(CGrafPtr port, const Rect& rect)
{
  if (port && port->flushProc)
    port->flushProc(port, rect, port->flushRefCon);
}

Point PortGlobalOrigin(CGrafPtr port)
{
  if (!port)
    return Point{};
  if (port->originProc)
    port->globalOrigin = port->originProc(port);
  return port->globalOrigin;
}

Point LocalToGlobal(CGrafPtr port, Point local)
{
  const Point o = PortGlobalOrigin(port);
  return Point{int16_t(local.v + o.v), int16_t(local.h + o.h)};
}

Point GlobalToLocal(CGrafPtr port, Point global)
{
  const Point o = PortGlobalOrigin(port);
  return Point{int16_t(global.v - o.v), int16_t(global.h - o.h)};
}

Rect SectRect(const Rect& a, const Rect& b)
{
  // Disjoint inputs give crossed edges: 0 to 10 against 20 to 30 yields left 20 and right 10,
  // which RectIsEmpty reports as empty.
  return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
              std::min(a.right, b.right)};
}

Rect OffsetRect(const Rect& r, int32_t dh, int32_t dv)
{
  return Rect{int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom + dv),
              int16_t(r.right + dh)};
}
