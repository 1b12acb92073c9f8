/*
 * Reads, edits and writes stores of resources, each keyed by a type and a signed id, and keeps a
 * process-wide chain of the open ones. The parsers build a Store from a file's bytes and the
 * serialisers turn one back, with readStoreFile and writeStoreFile choosing the layout. Open
 * stores live in memory under small reference numbers; an edit marks its store changed, and the
 * file is written on update or close. Lookups run from the current store back to the first. One
 * mutex guards the chain, and string lists are decoded on top of the lookups.
 */
#include "platform/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/replace.h"
#include "platform/resources_pvt.h"

// ---- File layout ---------------------------------------------------------------------
//
// Every number is big-endian.
//
// Header, 16 bytes:
//    0  4  magic "KVRS"
//    4  2  version, 1
//    6  2  reserved, 0
//    8  4  entry count N
//   12  4  length of the whole file in bytes
// Entry table, N entries of 20 bytes from offset 16:
//    0  4  type (four characters)
//    4  2  id (signed)
//    6  2  name length, 0 to 255
//    8  4  offset of the name's bytes in the file
//   12  4  offset of the data in the file
//   16  4  length of the data
// Names and data lie after the table (the writer puts each entry's name and
// then its data there, in entry order). A reader rejects a file whose
// length field differs from its size, whose table runs past the end, whose
// name or data run outside the area after the table, whose name is longer
// than 255 bytes, or which holds one type and id twice.

namespace kvres {
using namespace pvt;
namespace {

constexpr uint32_t kMagic = 0x4B565253;  // 'KVRS'
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kEntrySize = 20;

}  // namespace

// ---- Store ----------------------------------------------------------------------------

const Resource* Store::find(uint32_t type, int16_t id) const
{
  for (const Resource& r : items_)
    if (r.type == type && r.id == id)
      return &r;
  return nullptr;
}

// Compares names byte for byte, so case matters. Names need not be unique, since put() checks type
// and id alone; the first match in store order wins, and an empty name finds the first unnamed
// resource of the type.
const Resource* Store::findNamed(uint32_t type, std::string_view name) const
{
  for (const Resource& r : items_)
    if (r.type == type && r.name == name)
      return &r;
  return nullptr;
}

// Replaces the resource of the same type and id where there is one, else appends, so a pair occurs
// once and a replaced resource keeps its place in the order. An oversized name or data is refused
// with the store unchanged.
bool Store::put(Resource resource)
{
  if (resource.name.size() > kMaxResourceName || resource.data.size() > kMaxResourceSize)
    return false;
  for (Resource& r : items_)
    if (r.type == resource.type && r.id == resource.id) {
      r = std::move(resource);
      return true;
    }
  items_.push_back(std::move(resource));
  return true;
}

// Later items move up and keep their order. Pointers got from find(), findNamed() or ofType() must
// not be used after a removal, nor after a put(), which may reallocate the items.
bool Store::remove(uint32_t type, int16_t id)
{
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const Resource& r) { return r.type == type && r.id == id; });
  if (it == items_.end())
    return false;
  items_.erase(it);
  return true;
}

int32_t Store::count(uint32_t type) const
{
  return int32_t(std::count_if(items_.begin(), items_.end(),
                               [&](const Resource& r) { return r.type == type; }));
}

// The pointers lead into items_ and are good until the store next changes; resourcesOfType()
// copies what they point to before it lets go of the lock.
std::vector<const Resource*> Store::ofType(uint32_t type) const
{
  std::vector<const Resource*> list;
  for (const Resource& r : items_)
    if (r.type == type)
      list.push_back(&r);
  return list;
}

// ---- Reading and writing the file form ------------------------------------------------------

bool parseStore(const uint8_t* bytes, size_t size, Store* out, std::string* reason)
{
  if (size < kHeaderSize || bytes == nullptr)
    return fail(reason, "shorter than the 16-byte header");
  if (getU32(bytes) != kMagic)
    return fail(reason, "not a resource store (no KVRS magic)");
  if (getU16(bytes + 4) != kVersion)
    return fail(reason, "unknown version " + std::to_string(getU16(bytes + 4)));
  uint32_t count = getU32(bytes + 8);
  uint32_t length = getU32(bytes + 12);
  // The field has 32 bits, so a file of 4 GB or more can never match it; this also catches a file
  // cut short or with bytes added.
  if (length != size)
    return fail(reason, "length field " + std::to_string(length) + " but the file holds " +
                            std::to_string(size) + " bytes");
  // Dividing the room left, rather than multiplying the count, cannot overflow. A 56-byte file has
  // (56 - 16) / 20 = 2 entries of room, so a count of 3 is refused before any entry is read.
  if (count > (size - kHeaderSize) / kEntrySize)
    return fail(reason, "entry count " + std::to_string(count) + " runs past the end");
  uint64_t tableEnd = kHeaderSize + uint64_t(count) * kEntrySize;

  // Entries gather in a local store, so a file rejected halfway leaves *out as it was.
  Store store;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes + kHeaderSize + size_t(i) * kEntrySize;
    Resource r;
    r.type = getU32(e);
    // The cast brings back the sign: 0xFFFF in the file is id -1.
    r.id = int16_t(getU16(e + 4));
    uint32_t nameLength = getU16(e + 6);
    uint32_t nameOffset = getU32(e + 8);
    uint32_t dataOffset = getU32(e + 12);
    uint32_t dataLength = getU32(e + 16);
    std::string where = "entry " + std::to_string(i) + " ('" + typeText(r.type) + "' " +
                        std::to_string(r.id) + "): ";
    if (nameLength > kMaxResourceName)
      return fail(reason, where + "name of " + std::to_string(nameLength) + " bytes");
    if (!inside(nameOffset, nameLength, tableEnd, size))
      return fail(reason, where + "name outside the file");
    if (dataLength > kMaxResourceSize || !inside(dataOffset, dataLength, tableEnd, size))
      return fail(reason, where + "data outside the file");
    // Checked here because put() would quietly replace the first entry with the second. The size
    // checks above are the ones put() makes, so its result needs no look below. Each check scans
    // the store, so the time grows with the square of the entry count.
    if (store.find(r.type, r.id))
      return fail(reason, where + "type and id given twice");
    r.name.assign(reinterpret_cast<const char*>(bytes + nameOffset), nameLength);
    r.data.assign(bytes + dataOffset, bytes + dataOffset + dataLength);
    store.put(std::move(r));
  }
  *out = std::move(store);
  return true;
}

// Offsets and lengths are narrowed to 32 bits without a check here; the caller must first make
// sure that the total fits, as writeStoreFile() does.
std::vector<uint8_t> serialiseStore(const Store& store)
{
  const std::vector<Resource>& items = store.all();
  std::vector<uint8_t> out;
  putU32(out, kMagic);
  putU16(out, kVersion);
  putU16(out, 0);
  putU32(out, uint32_t(items.size()));
  putU32(out, 0);  // length, set at the end
  size_t table = out.size();
  // Room for the whole table comes first, so that names and data can be appended after it while
  // the entries are filled in. With one entry, a 3-byte name and 5 bytes of data, the table ends
  // at 36, the name is at 36, the data at 39 and the file is 44 bytes long.
  out.resize(table + items.size() * kEntrySize);
  size_t at = table;
  for (const Resource& r : items) {
    size_t nameOffset = out.size();
    out.insert(out.end(), r.name.begin(), r.name.end());
    size_t dataOffset = out.size();
    out.insert(out.end(), r.data.begin(), r.data.end());
    std::vector<uint8_t> entry;
    putU32(entry, r.type);
    putU16(entry, uint16_t(r.id));
    putU16(entry, uint16_t(r.name.size()));
    putU32(entry, uint32_t(nameOffset));
    putU32(entry, uint32_t(dataOffset));
    putU32(entry, uint32_t(r.data.size()));
    // The position is taken from begin() anew for each entry, because the appends above may have
    // moved the buffer.
    std::copy(entry.begin(), entry.end(), out.begin() + at);
    at += kEntrySize;
  }
  setU32(out, 12, uint32_t(out.size()));
  return out;
}

bool readStoreFile(const std::string& path, Store* out, std::string* reason, StoreLayout layout)
{
  kvfs::ReadableFile file;
  if (const OSErr refused = kvfs::openToRead(path, file))
    return fail(reason, path + ": " + kvfs::readFailureText(refused));
  std::vector<uint8_t> bytes;
  if (const OSErr err = file.readAll(bytes, 0xFFFFFFFF))
    return fail(reason, path + ": " +
                            (err == kvfs::kParamErr ? "larger than a store can be"
                                                    : kvfs::readFailureText(err)));
  // An empty file counts as an empty store in either layout. The test must come before the
  // parsers, which reject anything shorter than their header.
  if (bytes.empty()) {
    *out = Store();
    return true;
  }
  // The parsers' reason goes into a local string so that the path can be put in front of it.
  std::string why;
  const bool parsed = layout == StoreLayout::own
                          ? parseStore(bytes.data(), bytes.size(), out, &why)
                          : parseResourceFork(bytes.data(), bytes.size(), out, &why);
  return parsed || fail(reason, path + ": " + why);
}

bool writeStoreFile(const std::string& path, const Store& store, std::string* reason,
                    StoreLayout layout)
{
  std::vector<uint8_t> bytes;
  std::string why;
  if (layout == StoreLayout::resourceFork) {
    if (!serialiseResourceFork(store, &bytes, &why))
      return fail(reason, path + ": " + why);
  } else {
    // Offsets and the length field are 32-bit.
    uint64_t total = kHeaderSize;
    // Summed in 64 bits before anything is built, since serialiseStore() would wrap offsets past 4
    // GB without notice.
    for (const Resource& r : store.all())
      total += kEntrySize + r.name.size() + r.data.size();
    if (total > 0xFFFFFFFFu)
      return fail(reason, path + ": the store would pass 4 GB");
    bytes = serialiseStore(store);
  }
  const OSErr err = kvfs::replaceFileContents(FileRef::fromPath(path), bytes.data(), bytes.size());
  if (err != 0)
    return fail(reason, path + ": cannot be written: " + kvfs::replaceFailureText(err));
  return true;
}

// ---- Open stores ---------------------------------------------------------------------------

namespace {

constexpr int16_t kApplicationRef = 1;

// A store in the chain, edited in memory. `changed` means that it holds edits its file does not
// have yet.
struct OpenStore
{
  int16_t ref = 0;
  std::string path;
  Store store;
  bool writable = false;
  bool changed = false;
};

// What the functions below share; `lock` is held for every use of it. A `current` of 0 means no
// store is chosen, which is why no store is given the reference 0.
struct Chain
{
  std::mutex lock;
  std::vector<OpenStore> open;  // in opening order, the application's first
  int16_t current = 0;
  int16_t lastRef = kApplicationRef;
  bool applicationTried = false;
};

Chain& chain()
{
  static Chain c;
  return c;
}

OpenStore* findOpen(Chain& c, int16_t ref)
{
  for (OpenStore& s : c.open)
    if (s.ref == ref)
      return &s;
  return nullptr;
}

// Opens the application's store once, when nothing has opened it yet.
void ensureApplication(Chain& c)
{
  if (c.applicationTried)
    return;
  // Set before the attempt, so a missing or unreadable file is tried once and not again at each
  // lookup.
  c.applicationTried = true;
  if (findOpen(c, kApplicationRef))
    return;
  OpenStore s;
  s.ref = kApplicationRef;
  s.path = applicationStorePath();
  if (s.path.empty() || !readStoreFile(s.path, &s.store, nullptr))
    return;
  // Goes to the front so that searches reach it last, even where other stores were opened before
  // it. The insertion moves the other entries, so callers run this before they take a pointer from
  // findOpen().
  c.open.insert(c.open.begin(), std::move(s));
  if (c.current == 0)
    c.current = kApplicationRef;
}

// Counts upwards from the last number given, so that a closed store's number is not handed out
// again soon. After 0x7FFF it goes back to 2, as 1 is kept for the application's store; numbers
// still in use are passed over, and 0 means none is free.
int16_t nextRef(Chain& c)
{
  for (int tries = 0; tries < 0x7FFF; ++tries) {
    c.lastRef = c.lastRef >= 0x7FFF ? int16_t(kApplicationRef + 1) : int16_t(c.lastRef + 1);
    if (!findOpen(c, c.lastRef))
      return c.lastRef;
  }
  return 0;
}

// A store with nothing to write counts as success. After a failed write `changed` stays set, so a
// later updateStore() tries again.
OSErr writeOpen(OpenStore& s)
{
  if (!s.changed || !s.writable)
    return 0;
  if (!writeStoreFile(s.path, s.store, nullptr))
    return ioErr;
  s.changed = false;
  return 0;
}

// The stores a chain search visits: from the current one down to the first.
template <typename Visit>
bool searchChain(Chain& c, Visit visit)
{
  ensureApplication(c);
  // Where no entry has the current reference, the search starts from the last store opened.
  // Otherwise `start` is one past the current entry: with references 1, 2, 3 open and 2 current,
  // it is 2 and the stores visited are 2, then 1. Store 3 is left out.
  size_t start = c.open.size();
  for (size_t i = 0; i < c.open.size(); ++i)
    if (c.open[i].ref == c.current)
      start = i + 1;
  for (size_t i = start; i-- > 0;)
    if (visit(c.open[i].store))
      return true;
  return false;
}

}  // namespace

FileRef companionOf(const FileRef& document)
{
  FileRef ref = document;
  ref.name += ".rsrc";
  return ref;
}

std::string applicationStorePath()
{
  FileRef folder = kvfs::resourcesFolder();
  return folder.empty() ? std::string() : folder.child("Kovrelin.rsrc").path();
}

// Returns the store's reference and makes it the current one, or returns 0 with the cause in *err,
// where given, and the current store unchanged.
int16_t openStore(const std::string& path, bool writable, bool create, OSErr* err)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  auto setErr = [&](OSErr e) {
    if (err)
      *err = e;
  };
  ensureApplication(c);
  for (OpenStore& s : c.open)
    if (s.path == path) {
      // Opening the same path again shares the one entry, so there are never two diverging copies
      // in memory. Write access can be gained this way but not lost. Paths are compared as text,
      // so two spellings of one file are two entries.
      s.writable = s.writable || writable;
      c.current = s.ref;
      setErr(0);
      return s.ref;
    }
  OpenStore s;
  s.path = path;
  s.writable = writable;
  struct stat st = {};
  // With both `create` and `writable` a missing file gives an empty store that is not marked
  // changed; closing it without a put leaves no file behind.
  if (::stat(path.c_str(), &st) != 0) {
    // A new store is written once something is put into it.
    if (!create || !writable) {
      setErr(fnfErr);
      return 0;
    }
  } else if (!readStoreFile(path, &s.store, nullptr)) {
    // The read gives no cause, so the kind of file decides: a regular one could not be read or
    // parsed, anything else, such as a folder, is not a file.
    setErr(S_ISREG(st.st_mode) ? mapReadErr : notAFileErr);
    return 0;
  }
  s.ref = nextRef(c);
  if (s.ref == 0) {
    setErr(tmfoErr);
    return 0;
  }
  c.open.push_back(std::move(s));
  c.current = c.open.back().ref;
  setErr(0);
  return c.current;
}

OSErr closeStore(int16_t ref)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  for (size_t i = 0; i < c.open.size(); ++i) {
    if (c.open[i].ref != ref)
      continue;
    OSErr e = writeOpen(c.open[i]);
    c.open.erase(c.open.begin() + long(i));
    // The store opened just before takes over; if the first one was closed, the new first does,
    // and 0 is set when none is left. The entry is already erased here, but index i - 1 still
    // names the same store.
    if (c.current == ref)
      c.current = i > 0 ? c.open[i - 1].ref : (c.open.empty() ? 0 : c.open.front().ref);
    return e;
  }
  return resFNotFound;
}

OSErr updateStore(int16_t ref)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  OpenStore* s = findOpen(c, ref);
  return s ? writeOpen(*s) : resFNotFound;
}

bool openApplicationStore(const std::string& path, std::string* reason)
{
  // Read before the lock is taken, so a bad file leaves the chain untouched and other threads do
  // not wait for the disk.
  Store store;
  if (!readStoreFile(path, &store, reason))
    return false;
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  // Keeps ensureApplication() from later loading the store at the default path over this choice.
  c.applicationTried = true;
  OpenStore* s = findOpen(c, kApplicationRef);
  if (!s) {
    c.open.insert(c.open.begin(), OpenStore{});
    s = &c.open.front();
  }
  // An application store already loaded is replaced in place, keeping its reference and its
  // position in the chain.
  s->ref = kApplicationRef;
  s->path = path;
  s->store = std::move(store);
  s->writable = false;
  s->changed = false;
  if (c.current == 0)
    c.current = kApplicationRef;
  return true;
}

int16_t currentStore()
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  ensureApplication(c);
  return c.current;
}

OSErr useStore(int16_t ref)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  ensureApplication(c);
  if (!findOpen(c, ref))
    return resFNotFound;
  c.current = ref;
  return 0;
}

std::string storePath(int16_t ref)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  OpenStore* s = findOpen(c, ref);
  return s ? s->path : std::string();
}

// The match is copied into *out while the lock is held, as a pointer into the store could be left
// dangling by another thread's edit. Without `out` this just tells whether the resource exists.
bool getResource(uint32_t type, int16_t id, Resource* out)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  return searchChain(c, [&](const Store& s) {
    const Resource* r = s.find(type, id);
    if (r && out)
      *out = *r;
    return r != nullptr;
  });
}

bool getNamedResource(uint32_t type, std::string_view name, Resource* out)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  return searchChain(c, [&](const Store& s) {
    const Resource* r = s.findNamed(type, name);
    if (r && out)
      *out = *r;
    return r != nullptr;
  });
}

// Looks in the one store named by `ref`, with no fall back to the stores opened before it.
bool getResourceInStore(int16_t ref, uint32_t type, int16_t id, Resource* out)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  ensureApplication(c);
  OpenStore* s = findOpen(c, ref);
  const Resource* r = s ? s->store.find(type, id) : nullptr;
  if (r && out)
    *out = *r;
  return r != nullptr;
}

bool getNamedResourceInStore(int16_t ref, uint32_t type, std::string_view name, Resource* out)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  ensureApplication(c);
  OpenStore* s = findOpen(c, ref);
  const Resource* r = s ? s->store.findNamed(type, name) : nullptr;
  if (r && out)
    *out = *r;
  return r != nullptr;
}

std::vector<Resource> resourcesOfType(int16_t ref, uint32_t type)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  ensureApplication(c);
  std::vector<Resource> list;
  if (OpenStore* s = findOpen(c, ref))
    for (const Resource* r : s->store.ofType(type))
      list.push_back(*r);
  return list;
}

int32_t countResources(int16_t ref, uint32_t type)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  ensureApplication(c);
  OpenStore* s = findOpen(c, ref);
  return s ? s->store.count(type) : 0;
}

// Changes the copy in memory; the file waits for updateStore(), closeStore() or closeAllStores().
// A refused resource leaves `changed` as it was.
OSErr putResource(int16_t ref, const Resource& resource)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  OpenStore* s = findOpen(c, ref);
  if (!s)
    return resFNotFound;
  if (!s->writable)
    return wrPermErr;
  if (!s->store.put(resource))
    return addResFailed;
  s->changed = true;
  return 0;
}

OSErr removeResource(int16_t ref, uint32_t type, int16_t id)
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  OpenStore* s = findOpen(c, ref);
  if (!s)
    return resFNotFound;
  if (!s->writable)
    return wrPermErr;
  if (!s->store.remove(type, id))
    return resNotFound;
  s->changed = true;
  return 0;
}

void closeAllStores()
{
  Chain& c = chain();
  std::lock_guard<std::mutex> guard(c.lock);
  for (OpenStore& s : c.open)
    writeOpen(s);
  c.open.clear();
  c.current = 0;
  // Lets the next lookup load the application's store again. lastRef is kept, so references from
  // before do not at once name newly opened stores.
  c.applicationTried = false;
}

// ---- String lists ---------------------------------------------------------------------------

std::vector<std::string> parseStringList(const std::vector<uint8_t>& data, bool* ok)
{
  std::vector<std::string> strings;
  bool good = data.size() >= 2;
  if (good) {
    uint32_t count = getU16(data.data());
    size_t at = 2;
    // Each string is a length byte and its bytes, after a 16-bit count. The bytes 00 02 02 61 62
    // 00 give "ab" and an empty string. Bytes after the last counted string are ignored.
    for (uint32_t i = 0; i < count; ++i) {
      if (at >= data.size()) {
        good = false;
        break;
      }
      size_t length = data[at++];
      // Compared with what is left after the length byte, so the sum of `at` and `length` cannot
      // run past the data.
      if (length > data.size() - at) {
        good = false;
        break;
      }
      strings.emplace_back(reinterpret_cast<const char*>(data.data() + at), length);
      at += length;
    }
  }
  if (ok)
    *ok = good;
  // A damaged list gives no strings at all rather than those read before the damage; `ok` tells it
  // from a list that is really empty.
  if (!good)
    strings.clear();
  return strings;
}

std::vector<uint8_t> makeStringList(const std::vector<std::string>& strings)
{
  std::vector<uint8_t> out;
  // The count has 16 bits and each length 8, so strings past the 65535th are dropped and longer
  // ones cut to 255 bytes.
  size_t count = std::min<size_t>(strings.size(), 0xFFFF);
  putU16(out, uint16_t(count));
  for (size_t i = 0; i < count; ++i) {
    size_t length = std::min<size_t>(strings[i].size(), 255);
    out.push_back(uint8_t(length));
    out.insert(out.end(), strings[i].begin(), strings[i].begin() + long(length));
  }
  return out;
}

std::vector<std::string> stringList(int16_t listId)
{
  Resource r;
  if (!getResource(kResStringList, listId, &r))
    return {};
  return parseStringList(r.data);
}

std::string indString(int16_t listId, int16_t index)
{
  std::vector<std::string> strings = stringList(listId);
  // Indexes start at 1. One out of range gives an empty string, the same as an empty entry does.
  if (index < 1 || size_t(index) > strings.size())
    return {};
  return strings[size_t(index) - 1];
}

}  // namespace kvres

void GetIndString(unsigned char* out, int16_t listId, int16_t index)
{
  if (!out)
    return;
  std::string s = kvres::indString(listId, index);
  // Writes a length byte and then the text with no zero at the end, so `out` needs room for up to
  // 256 bytes. A missing list or index gives length 0.
  size_t length = std::min<size_t>(s.size(), 255);
  out[0] = uint8_t(length);
  std::memcpy(out + 1, s.data(), length);
}

int16_t CountIndStrings(int16_t listId)
{
  // Held at 32767 so that a longer list does not come out as a negative count.
  return int16_t(std::min<size_t>(kvres::stringList(listId).size(), 0x7FFF));
}
