// A resource store in the classic resource-fork layout.
//
// Every number is big-endian.
//
// Header, 16 bytes at 0: offset of the data area, offset of the map, length
// of the data area, length of the map. The writer puts the data area at 256
// (bytes 16 to 255 zero) and the map right after it, at the file's end.
// Data area: each resource's bytes after a 32-bit length.
// Map:
//    0  16  a copy of the header
//   16   4  reserved, 0
//   20   2  reserved, 0
//   22   2  attributes, 0
//   24   2  offset of the type list from the map's start (28)
//   26   2  offset of the name list from the map's start
// Type list: the number of types less one (16 bits), then for each type
//   8 bytes: the type, its number of resources less one (16 bits), the
//   offset of its reference list from the type list's start (16 bits).
// Reference list, 12 bytes a resource: id (signed 16 bits), offset of its
//   name in the name list (0xFFFF: no name), attributes (8 bits), offset of
//   its length word from the data area's start (24 bits), reserved (32).
// Name list: each name a length byte and its bytes.
//
// A reader rejects a file whose areas, lists, names or data start outside
// the file or their area, whose lists or data run past their area, or which
// holds one type and id twice; a name running past the map is cut there. A
// type listed twice is read as one type: its resources in the order of the
// list, those of the first entry first.
#include <algorithm>

#include "platform/resources.h"
#include "platform/resources_pvt.h"

namespace kvres {
using namespace pvt;
namespace {

constexpr size_t kForkHeaderSize = 16;
constexpr size_t kDataStart = 256;
constexpr size_t kMapHeaderSize = 28;
constexpr size_t kTypeEntrySize = 8;
constexpr size_t kReferenceSize = 12;
constexpr uint16_t kNoName = 0xFFFF;

// The areas of a fork, checked against the file.
struct ForkAreas
{
  uint64_t dataStart = 0, dataEnd = 0, mapStart = 0, mapEnd = 0;
  uint64_t typeList = 0, nameList = 0;
};

bool readAreas(const uint8_t* bytes, size_t size, ForkAreas* a, std::string* reason)
{
  if (size < kForkHeaderSize || bytes == nullptr)
    return fail(reason, "shorter than the 16-byte resource-fork header");
  a->dataStart = getU32(bytes);
  a->mapStart = getU32(bytes + 4);
  const uint32_t dataLength = getU32(bytes + 8);
  const uint32_t mapLength = getU32(bytes + 12);
  if (!inside(a->dataStart, dataLength, kForkHeaderSize, size))
    return fail(reason, "data area outside the file");
  if (mapLength < kMapHeaderSize + 2 || !inside(a->mapStart, mapLength, kForkHeaderSize, size))
    return fail(reason, "map outside the file");
  a->dataEnd = a->dataStart + dataLength;
  a->mapEnd = a->mapStart + mapLength;
  a->typeList = a->mapStart + getU16(bytes + a->mapStart + 24);
  a->nameList = a->mapStart + getU16(bytes + a->mapStart + 26);
  if (!inside(a->typeList, 2, a->mapStart, a->mapEnd) || a->nameList > a->mapEnd)
    return fail(reason, "type or name list outside the map");
  return true;
}

// "'TYPE' id", as a reason names a resource. Built by appending: gcc 12
// takes a literal put before a new string (its insert at 0) for copies
// that may overlap.
std::string resourceText(uint32_t type, int16_t id)
{
  std::string text = "'";
  text += typeText(type);
  text += "' ";
  text += std::to_string(id);
  return text;
}

// One reference of the list into a resource.
bool readReference(const uint8_t* bytes, const ForkAreas& a, uint64_t at, uint32_t type,
                   Resource* r, std::string* reason)
{
  r->type = type;
  r->id = int16_t(getU16(bytes + at));
  const uint16_t nameOffset = getU16(bytes + at + 2);
  const uint32_t dataOffset = getU32(bytes + at + 4) & 0xFFFFFF;
  const std::string where = resourceText(type, r->id) + ": ";
  if (nameOffset != kNoName) {
    const uint64_t name = a.nameList + nameOffset;
    if (!inside(name, 1, a.nameList, a.mapEnd))
      return fail(reason, where + "name outside the map");
    // A name longer than the rest of the map is cut at its end: libsndfile
    // (1.2) writes its names one byte short of their length bytes.
    const uint64_t length = std::min<uint64_t>(bytes[name], a.mapEnd - name - 1);
    r->name.assign(reinterpret_cast<const char*>(bytes + name + 1), size_t(length));
  }
  const uint64_t lengthWord = a.dataStart + dataOffset;
  if (!inside(lengthWord, 4, a.dataStart, a.dataEnd))
    return fail(reason, where + "data outside the data area");
  const uint32_t dataLength = getU32(bytes + lengthWord);
  if (dataLength > kMaxResourceSize || !inside(lengthWord + 4, dataLength, lengthWord, a.dataEnd))
    return fail(reason, where + "data outside the data area");
  r->data.assign(bytes + lengthWord + 4, bytes + lengthWord + 4 + dataLength);
  return true;
}

// The resources of one type as the type list gives them. A type listed
// twice (the Resource Manager never writes one so, other tools might) is
// one type holding the resources of both entries, the first entry's first.
struct TypeGroup
{
  uint32_t type = 0;
  std::vector<Resource> resources;
};

TypeGroup& groupOf(std::vector<TypeGroup>* groups, uint32_t type)
{
  for (TypeGroup& g : *groups)
    if (g.type == type)
      return g;
  groups->push_back(TypeGroup{type, {}});
  return groups->back();
}

bool holdsId(const TypeGroup& group, int16_t id)
{
  return std::any_of(group.resources.begin(), group.resources.end(),
                     [id](const Resource& r) { return r.id == id; });
}

}  // namespace

bool parseResourceFork(const uint8_t* bytes, size_t size, Store* out, std::string* reason)
{
  ForkAreas a;
  if (!readAreas(bytes, size, &a, reason))
    return false;
  const uint32_t types = uint16_t(getU16(bytes + a.typeList) + 1);
  if (!inside(a.typeList + 2, uint64_t(types) * kTypeEntrySize, a.mapStart, a.mapEnd))
    return fail(reason, "type list runs past the map");
  // Each type's resources together, the types in the order they are first
  // listed: the order the writer keeps.
  std::vector<TypeGroup> groups;
  for (uint32_t t = 0; t < types; ++t) {
    const uint8_t* entry = bytes + a.typeList + 2 + t * kTypeEntrySize;
    const uint32_t type = getU32(entry);
    const uint32_t count = uint32_t(getU16(entry + 4)) + 1;
    const uint64_t list = a.typeList + getU16(entry + 6);
    if (!inside(list, uint64_t(count) * kReferenceSize, a.mapStart, a.mapEnd))
      return fail(reason, "the references of '" + typeText(type) + "' run past the map");
    TypeGroup& group = groupOf(&groups, type);
    for (uint32_t i = 0; i < count; ++i) {
      Resource r;
      if (!readReference(bytes, a, list + i * kReferenceSize, type, &r, reason))
        return false;
      if (holdsId(group, r.id))
        return fail(reason, resourceText(type, r.id) + " given twice");
      group.resources.push_back(std::move(r));
    }
  }
  Store store;
  for (TypeGroup& group : groups)
    for (Resource& r : group.resources)
      store.put(std::move(r));
  *out = std::move(store);
  return true;
}

bool serialiseResourceFork(const Store& store, std::vector<uint8_t>* out, std::string* reason)
{
  // The types in the order they first come, each with its resources.
  std::vector<uint32_t> types;
  for (const Resource& r : store.all())
    if (std::find(types.begin(), types.end(), r.type) == types.end())
      types.push_back(r.type);
  if (types.size() > 0xFFFF)
    return fail(reason, "more types than a resource fork lists");

  std::vector<uint8_t> bytes(kDataStart, 0);
  std::vector<uint8_t> references, names;
  for (uint32_t type : types)
    for (const Resource* r : store.ofType(type)) {
      const size_t dataOffset = bytes.size() - kDataStart;
      if (dataOffset > 0xFFFFFF || r->data.size() > kMaxResourceSize)
        return fail(reason, "more data than a resource fork holds");
      putU32(bytes, uint32_t(r->data.size()));
      bytes.insert(bytes.end(), r->data.begin(), r->data.end());
      putU16(references, uint16_t(r->id));
      if (r->name.empty()) {
        putU16(references, kNoName);
      } else {
        if (names.size() >= kNoName)
          return fail(reason, "more names than a resource fork holds");
        putU16(references, uint16_t(names.size()));
        names.push_back(uint8_t(r->name.size()));
        names.insert(names.end(), r->name.begin(), r->name.end());
      }
      putU32(references, uint32_t(dataOffset));  // attributes 0, then the offset
      putU32(references, 0);
    }

  const size_t mapStart = bytes.size();
  const size_t typeListSize = 2 + types.size() * kTypeEntrySize;
  const size_t nameList = kMapHeaderSize + typeListSize + references.size();
  if (nameList > 0xFFFF)
    return fail(reason, "a map larger than a resource fork holds");
  bytes.resize(mapStart + kMapHeaderSize, 0);
  setU16(bytes, mapStart + 24, uint16_t(kMapHeaderSize));
  setU16(bytes, mapStart + 26, uint16_t(nameList));
  putU16(bytes, uint16_t(types.size() - 1));  // 0xFFFF for none
  size_t list = typeListSize;
  for (uint32_t type : types) {
    const int32_t count = store.count(type);
    putU32(bytes, type);
    putU16(bytes, uint16_t(count - 1));
    putU16(bytes, uint16_t(list));
    list += size_t(count) * kReferenceSize;
  }
  bytes.insert(bytes.end(), references.begin(), references.end());
  bytes.insert(bytes.end(), names.begin(), names.end());
  if (bytes.size() > 0xFFFFFFFFu)
    return fail(reason, "a resource fork would pass 4 GB");

  // The header, and its copy at the map's start.
  const uint32_t header[4] = {uint32_t(kDataStart), uint32_t(mapStart),
                              uint32_t(mapStart - kDataStart), uint32_t(bytes.size() - mapStart)};
  for (size_t i = 0; i < 4; ++i) {
    setU32(bytes, 4 * i, header[i]);
    setU32(bytes, mapStart + 4 * i, header[i]);
  }
  *out = std::move(bytes);
  return true;
}

}  // namespace kvres
