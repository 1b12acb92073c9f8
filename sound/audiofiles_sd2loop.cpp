// The loop of an SD2 file: resource 'sdLL' 1000 of its resource fork, the
// companion file "._NAME" that libsndfile writes beside it with the format
// (sample size, rate and channels) it reads back. The loop resource is
// added to that fork, whose other resources are kept as they are.
//
// 'sdLL' 1000, 72 bytes, every field big-endian:
//    0  2  kind (negative: no loop)
//    2  4  reserved
//    6  2  loop count (written as 1; below 1: no loop)
//    8  4  loop start (frames)
//   12  4  loop end (frames)
//   16  6  three 16-bit loop fields
//   22 50  reserved, zero
#include <array>

#include "foundation/bigendian.h"
#include "platform/resources.h"
#include "sound/audiofiles_pvt.h"

namespace kvsound {
namespace {

constexpr uint32_t kLoopResourceType = fourcc("sdLL");
constexpr int16_t kLoopResourceId = 1000;
constexpr size_t kLoopResourceSize = 72;

std::array<uint8_t, kLoopResourceSize> loopResource(const SoundLoopBlock& loop)
{
  std::array<uint8_t, kLoopResourceSize> bytes{};
  be::Writer w(bytes.data(), bytes.size());
  w.i16(loop.kind);
  w.skip(4);
  w.i16(1);
  w.i32(loop.loopStart);
  w.i32(loop.loopEnd);
  for (uint16_t field : loop.loopFields)
    w.u16(field);
  return bytes;
}

}  // namespace

std::string companionForkPath(const FileRef& ref)
{
  return ref.parentRef().child("._" + ref.name).path();
}

bool readSd2Loop(const FileRef& ref, int64_t fileFrames, SoundLoopBlock* block)
{
  kvres::Store fork;
  if (!kvres::readStoreFile(companionForkPath(ref), &fork, nullptr,
                            kvres::StoreLayout::resourceFork))
    return false;
  const kvres::Resource* r = fork.find(kLoopResourceType, kLoopResourceId);
  if (!r || r->data.size() != kLoopResourceSize)
    return false;
  be::Reader in(r->data.data(), r->data.size());
  const int16_t kind = in.i16();
  in.skip(4);
  const int16_t count = in.i16();
  const int32_t start = in.i32();
  const int32_t end = in.i32();
  // A loop outside the file is refused, as markers are.
  if (kind < 0 || count < 1 || start < 0 || end < start || end > fileFrames)
    return false;
  block->kind = kind;
  block->loopCount = 1;
  block->loopStart = start;
  block->loopEnd = end;
  for (uint16_t& field : block->loopFields)
    field = in.u16();
  return true;
}

int32_t writeSd2Loop(const FileRef& ref, const SoundLoopBlock& loop)
{
  const std::string path = companionForkPath(ref);
  kvres::Store fork;
  if (!kvres::readStoreFile(path, &fork, nullptr, kvres::StoreLayout::resourceFork))
    return mapReadErr;  // no fork, or one that cannot be kept whole
  const std::array<uint8_t, kLoopResourceSize> bytes = loopResource(loop);
  fork.put({kLoopResourceType, kLoopResourceId, {}, {bytes.begin(), bytes.end()}});
  return kvres::writeStoreFile(path, fork, nullptr, kvres::StoreLayout::resourceFork) ? 0 : ioErr;
}

}  // namespace kvsound
