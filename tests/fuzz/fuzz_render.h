// A small render of a document on one thread, as the browser renders its
// preview: what a tree reader took is then evaluated at every pixel.
#pragma once

#include <cstdint>

#include "engine/render.h"
#include "foundation/handles.h"
#include "imaging/accesspix.h"
#include "imaging/qzbitmaps.h"

namespace kvfuzz {

inline void renderSmall(sfuncSystem* doc, int16_t width = 12, int16_t height = 8)
{
  AccessPix access;
  uint8_t* pixels = QZ_AllocateRenderBuffer32(&access, width, height);
  if (!pixels)
    return;
  renderjob job;
  SetUpRender(doc, &job, nullptr, nullptr, nullptr, nullptr);
  SetUpRenderAccess(&job, &access);
  findRenderMetrics(&job, 1.0);
  KV_MultiProcRenderOn(&job, 0, 1);
  DisposePtr(pixels);
}

}  // namespace kvfuzz
