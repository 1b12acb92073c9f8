// The preferences file, little-endian, field by field:
//
//   offset  size  field
//   0       4     "KVP1"
//   4       8     window bounds: i16 top, left, bottom, right (toplevel client
//                 area with the menu bar, root coordinates)
//   12      8     picture size: i16 top, left, bottom, right
//   20            rendering preferences:
//                   i16 x 4 output rectangle; i16 width, height; i16 setting1,
//                   setting2; f64 frame rate; i16 width2, height2; i16 video
//                   format; i16 setting3;
//                   sound settings: i32 tag, transposition; f64 setting1,
//                   setting2; u32 setting3, spare; f64 x 576 table; u16 word,
//                   setting4; u32 setting5; 256 bytes name, 256 bytes name2
//                   (Pascal strings); f64 setting6;
//                   u8 x 4 bytes; i16 x 4 settings;
//                   compression: u32 codec type; i32 codec, quality; i16
//                   depth; i16 x 4 settings
//   ...     2+n   last folder: u16 length n, then n bytes of UTF-8 path
//   ...     4     u32 CRC-32 (zlib's) of every byte before it
//
// Every field has its length, so the record's end is known: a file is whole
// when the checksum follows it and matches, or when the file ends there (a
// file without the checksum). Anything else, a file cut short above all, is
// not read at all. In a whole file every field read is
// checked, and a value out of its range keeps its default.
#include "app/prefs.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "document/soundfunc.h"
#include "document/videoformats.h"
#include "foundation/appshell.h"
#include "foundation/iodata.h"
#include "platform/pathwalk.h"
#include "platform/quitwatch.h"
#include "platform/replace.h"
#include "platform/threadstart.h"

AppPrefs gPrefs;

namespace {

constexpr const char* kPrefsFileName = "kovrelin-browser.prefs";
// Beside it, the words of a quit that had to end during the write, for the
// next start to say.
constexpr const char* kLastQuitNoteName = "kovrelin-browser.unsaved";
constexpr size_t kMaxLastQuitNote = 1024;
constexpr int32_t kMaxCoordinate = 32000;
constexpr int32_t kMaxSize = 16384;
constexpr size_t kMaxPrefsFile = 1 << 16;
// Names tried for a file set aside: ".old", ".old.1", ... ".old.999".
constexpr int kSetAsideNames = 1000;

// Where the last unreadable file went, until the user is told.
FileRef gSetAside;
// What the last quit said of a write it had to end, until the user is told.
std::string gLastQuitWords;
// Whether a file holds preferences saved before: one was found at the start
// (read, or kept unread) or written since.
bool gSavedBefore = false;

// ---- Little-endian writer and reader ------------------------------------------------

class Writer
{
public:
  void u8(uint8_t v) { bytes_.push_back(v); }
  void u16(uint16_t v)
  {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void u32(uint32_t v)
  {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
  }
  void u64(uint64_t v)
  {
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
  }
  void i16(int16_t v) { u16(uint16_t(v)); }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void f64(double v) { u64(std::bit_cast<uint64_t>(v)); }
  void raw(const void* p, size_t n)
  {
    auto* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void rect(const Rect& r)
  {
    i16(r.top);
    i16(r.left);
    i16(r.bottom);
    i16(r.right);
  }
  std::vector<uint8_t> take() { return std::move(bytes_); }

private:
  std::vector<uint8_t> bytes_;
};

// Reads whole fields only: once a field does not fit, every later read
// fails and leaves its destination alone.
class Reader
{
public:
  Reader(const uint8_t* bytes, size_t size) : p_(bytes), left_(size) {}
  bool has(size_t n) const { return ok_ && left_ >= n; }
  bool u8(uint8_t* v) { return take(v, 1); }
  bool u16(uint16_t* v) { return take(v, 2); }
  bool u32(uint32_t* v) { return take(v, 4); }
  bool u64(uint64_t* v) { return take(v, 8); }
  bool i16(int16_t* v)
  {
    uint16_t u;
    if (!u16(&u))
      return false;
    *v = int16_t(u);
    return true;
  }
  bool i32(int32_t* v)
  {
    uint32_t u;
    if (!u32(&u))
      return false;
    *v = int32_t(u);
    return true;
  }
  bool f64(double* v)
  {
    uint64_t u;
    if (!u64(&u))
      return false;
    *v = std::bit_cast<double>(u);
    return true;
  }
  // The next n bytes into out, or passed over when out is null; nothing
  // is copied for n = 0 (the bytes may then be null).
  bool raw(void* out, size_t n)
  {
    if (!has(n)) {
      ok_ = false;
      return false;
    }
    if (out && n > 0)
      std::memcpy(out, p_, n);
    p_ += n;
    left_ -= n;
    return true;
  }
  // Every field so far was read whole.
  bool ok() const { return ok_; }
  // The bytes after the fields read.
  const uint8_t* rest() const { return p_; }
  size_t left() const { return left_; }
  // A rectangle read whole, or nothing.
  bool rect(Rect* r)
  {
    if (!has(8)) {
      ok_ = false;
      return false;
    }
    int16_t v[4];
    for (int16_t& x : v)
      i16(&x);
    *r = Rect{v[0], v[1], v[2], v[3]};
    return true;
  }

private:
  template <typename T>
  bool take(T* v, size_t n)
  {
    if (!has(n)) {
      ok_ = false;
      return false;
    }
    T x = 0;
    for (size_t i = 0; i < n; ++i)
      x = T(x | (T(p_[i]) << (8 * i)));
    *v = x;
    p_ += n;
    left_ -= n;
    return true;
  }

  const uint8_t* p_;
  size_t left_;
  bool ok_ = true;
};

// ---- Checksum -----------------------------------------------------------------------

// CRC-32 of the bytes (IEEE 802.3, reflected, as zlib's crc32 computes it).
uint32_t crc32Of(const uint8_t* bytes, size_t n)
{
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

uint32_t le32(const uint8_t* b)
{
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The bytes after the record's last field are whole: none (a file without
// the checksum), or the checksum of everything before it.
bool wholeAfterRecord(const uint8_t* file, size_t recordSize, const Reader& in)
{
  if (in.left() == 0)
    return true;
  return in.left() == kPrefsChecksumSize && le32(in.rest()) == crc32Of(file, recordSize);
}

// ---- Checks ------------------------------------------------------------------------

bool validBounds(const Rect& r)
{
  auto inRange = [](int16_t v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; };
  return inRange(r.top) && inRange(r.left) && inRange(r.bottom) && inRange(r.right) &&
         r.bottom > r.top && r.right > r.left;
}

bool validSize(int32_t v)
{
  return v >= 1 && v <= kMaxSize;
}

bool validSizeRect(const Rect& r)
{
  return validBounds(r) && validSize(int32_t(r.bottom) - r.top) &&
         validSize(int32_t(r.right) - r.left);
}

// A field read into a candidate that replaces the destination only when
// the check accepts it.
template <typename T, typename Read, typename Check>
void readChecked(Reader& in, T* field, Read read, Check check)
{
  T value = *field;
  if (read(in, &value) && check(value))
    *field = value;
}

bool readI16(Reader& in, int16_t* v)
{
  return in.i16(v);
}

bool anyI16(int16_t)
{
  return true;
}

bool sizeI16(int16_t v)
{
  return validSize(v);
}

// ---- The record ------------------------------------------------------------------------

void writeSound(Writer& out, const sSoundfunc& s)
{
  out.i32(s.tag);
  out.i32(s.transposition);
  out.f64(s.setting1);
  out.f64(s.setting2);
  out.u32(s.setting3);
  out.u32(s.spare);
  for (double d : s.table)
    out.f64(d);
  out.u16(s.word);
  out.u16(s.setting4);
  out.u32(s.setting5);
  out.raw(s.name, sizeof s.name);
  out.raw(s.name2, sizeof s.name2);
  out.f64(s.setting6);
}

void readSound(Reader& in, sSoundfunc* s)
{
  in.i32(&s->tag);
  readChecked(
      in, &s->transposition, [](Reader& r, int32_t* v) { return r.i32(v); },
      [](int32_t v) { return v >= kMinTransposition && v <= kMaxTransposition; });
  in.f64(&s->setting1);
  in.f64(&s->setting2);
  in.u32(&s->setting3);
  in.u32(&s->spare);
  // The table is one field: read whole or not at all.
  if (in.has(8 * std::size(s->table)))
    for (double& d : s->table)
      in.f64(&d);
  else
    in.raw(nullptr, 8 * std::size(s->table));
  in.u16(&s->word);
  in.u16(&s->setting4);
  in.u32(&s->setting5);
  in.raw(s->name, sizeof s->name);
  in.raw(s->name2, sizeof s->name2);
  in.f64(&s->setting6);
}

void writeRender(Writer& out, const KVrenderPrefs& p)
{
  out.rect(p.outputRect);
  out.i16(p.width);
  out.i16(p.height);
  out.i16(p.setting1);
  out.i16(p.setting2);
  out.f64(p.frameRate);
  out.i16(p.width2);
  out.i16(p.height2);
  out.i16(p.videoFormat);
  out.i16(p.setting3);
  writeSound(out, p.sound);
  out.raw(p.bytes, sizeof p.bytes);
  for (int16_t v : p.settings)
    out.i16(v);
  out.u32(p.compression.codecType);
  out.i32(p.compression.codec);
  out.i32(p.compression.quality);
  out.i16(p.compression.depth);
  for (int16_t v : p.compression.settings)
    out.i16(v);
}

void readRender(Reader& in, KVrenderPrefs* p)
{
  readChecked(
      in, &p->outputRect, [](Reader& r, Rect* v) { return r.rect(v); }, validSizeRect);
  readChecked(in, &p->width, readI16, sizeI16);
  readChecked(in, &p->height, readI16, sizeI16);
  in.i16(&p->setting1);
  in.i16(&p->setting2);
  readChecked(
      in, &p->frameRate, [](Reader& r, double* v) { return r.f64(v); },
      [](double v) { return std::isfinite(v) && v >= 1.0 && v <= 1000.0; });
  readChecked(in, &p->width2, readI16, sizeI16);
  readChecked(in, &p->height2, readI16, sizeI16);
  readChecked(in, &p->videoFormat, readI16,
              [](int16_t v) { return v >= 0 && v < kVideoFormatCount; });
  readChecked(in, &p->setting3, readI16, anyI16);
  readSound(in, &p->sound);
  in.raw(p->bytes, sizeof p->bytes);
  for (int16_t& v : p->settings)
    in.i16(&v);
  in.u32(&p->compression.codecType);
  in.i32(&p->compression.codec);
  in.i32(&p->compression.quality);
  in.i16(&p->compression.depth);
  for (int16_t& v : p->compression.settings)
    in.i16(&v);
}

void copyCompressionToToolbox(const KVrenderPrefs& p)
{
  gSCSpatialSettings.codecType = p.compression.codecType;
  gSCSpatialSettings.codec = p.compression.codec;
  gSCSpatialSettings.depth = p.compression.depth;
  gSCSpatialSettings.spatialQuality = p.compression.quality;
}

void copyCompressionFromToolbox(KVrenderPrefs* p)
{
  p->compression.codecType = gSCSpatialSettings.codecType;
  p->compression.codec = gSCSpatialSettings.codec;
  p->compression.depth = gSCSpatialSettings.depth;
  p->compression.quality = gSCSpatialSettings.spatialQuality;
}

// The file's first `most` bytes, read through the file layer's
// check; 0 or its reason (a folder or a pipe in the file's place, a read
// that would wait, a file written while it is read are refused at once).
OSErr readFileBytes(const FileRef& file, std::vector<uint8_t>* out, size_t most = kMaxPrefsFile)
{
  kvfs::ReadableFile in;
  if (const OSErr refused = kvfs::openToRead(file.path(), in))
    return refused;
  out->assign(most, 0);
  OSErr err = 0;
  const int64_t got = in.readAt(0, out->data(), out->size(), &err);
  if (got < 0)
    return err;
  out->resize(size_t(got));
  return 0;
}

// Renames the file to the first of "<name>.old", "<name>.old.1", ... that no
// item has, so that no earlier file set aside is ever replaced; the file
// it became, or an empty reference and the reason in err.
FileRef setAside(const FileRef& file, OSErr* err)
{
  *err = dupFNErr;
  for (int n = 0; n < kSetAsideNames && *err == dupFNErr; ++n) {
    const std::string name = file.name + ".old" + (n > 0 ? '.' + std::to_string(n) : "");
    *err = kvfs::renameItem(file, name);
    if (*err == 0)
      return FileRef{file.parent, name};
  }
  return {};
}

// A file that cannot be read is set aside and said at once; one that cannot
// even be set aside stays untouched, and nothing is written over it.
void putAsideUnreadable(const FileRef& file)
{
  OSErr err = 0;
  gSetAside = setAside(file, &err);
  if (!gSetAside.empty()) {
    std::fprintf(stderr,
                 "kovrelin-browser: the preferences in %s could not be read; the file was set "
                 "aside as %s and the defaults are used\n",
                 file.path().c_str(), gSetAside.path().c_str());
    return;
  }
  std::fprintf(stderr,
               "kovrelin-browser: the preferences in %s could not be read nor set aside (%s); "
               "the settings will not be kept\n",
               file.path().c_str(), kvfs::replaceFailureText(err).c_str());
  gAppInfos.preferencesFolder = FileRef{};
}

// The words a quit that had to end during the write left for this start
// (kLastQuitNoteName beside the file): said on standard error and kept for
// an alert, the note removed.
void readLastQuitNote(const FileRef& file)
{
  const FileRef note = file.parentRef().child(kLastQuitNoteName);
  std::vector<uint8_t> bytes;
  if (readFileBytes(note, &bytes, kMaxLastQuitNote) != 0)
    return;
  ::unlink(note.path().c_str());
  std::string words(bytes.begin(), bytes.end());
  for (char& c : words)
    if (uint8_t(c) < 0x20)
      c = ' ';
  if (words.empty())
    return;
  std::fprintf(stderr,
               "kovrelin-browser: the preferences were not saved to %s at the last quit: %s\n",
               file.path().c_str(), words.c_str());
  gLastQuitWords = std::move(words);
}

// Makes the preferences folder, and the configuration folder that holds it,
// when they are missing; never more (a home folder gone since the start is
// not made again). Each is made relative to a descriptor of the folder
// that holds it, opened by a walk: on a far disk a call by path pays a
// request or two for each part of the path, and this write bounds each
// call.
OSErr makePreferencesFolder(const FileRef& folder)
{
  kvfs::WalkedTarget config;
  if (OSErr err = kvfs::walkToWrite(folder.parent, config))
    return err;
  const std::string& configName = config.file.name;
  if (kvfs::diskCall([&] { return ::mkdirat(config.folder.get(), configName.c_str(), 0777); }) !=
          0 &&
      errno != EEXIST)
    return kvfs::errnoToOSErr(errno);
  const kvfs::UniqueFd configFd(kvfs::diskCall([&] {
    return ::openat(config.folder.get(), configName.c_str(),
                    O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }));
  if (!configFd.valid())
    return kvfs::errnoToOSErr(errno);
  if (kvfs::diskCall([&] { return ::mkdirat(configFd.get(), folder.name.c_str(), 0777); }) != 0 &&
      errno != EEXIST)
    return kvfs::errnoToOSErr(errno);
  return 0;
}

}  // namespace

void KVprefs_Defaults(AppPrefs* prefs)
{
  prefs->windowBounds = Rect{40, 40, 520, 680};
  prefs->pictureSize = Rect{0, 0, 480, 640};
  Kovrelin_DefaultPrefs(&prefs->render);
  // None: the browser starts on the examples the program ships.
  prefs->lastFolder = FileRef{};
}

std::vector<uint8_t> KVprefs_Serialise(const AppPrefs& prefs)
{
  Writer out;
  out.raw(kPrefsMagic, sizeof kPrefsMagic);
  out.rect(prefs.windowBounds);
  out.rect(prefs.pictureSize);
  writeRender(out, prefs.render);
  std::string path = prefs.lastFolder.path();
  if (path.size() > 0xFFFF)
    path.clear();
  out.u16(uint16_t(path.size()));
  out.raw(path.data(), path.size());
  std::vector<uint8_t> bytes = out.take();
  const uint32_t crc = crc32Of(bytes.data(), bytes.size());
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(uint8_t(crc >> shift));
  return bytes;
}

bool KVprefs_Parse(const uint8_t* bytes, size_t size, AppPrefs* prefs)
{
  if (size < sizeof kPrefsMagic || std::memcmp(bytes, kPrefsMagic, sizeof kPrefsMagic) != 0)
    return false;
  // Read into a copy: a file that proves cut or damaged changes nothing.
  AppPrefs read = *prefs;
  Reader in(bytes + sizeof kPrefsMagic, size - sizeof kPrefsMagic);
  readChecked(
      in, &read.windowBounds, [](Reader& r, Rect* v) { return r.rect(v); }, validBounds);
  readChecked(
      in, &read.pictureSize, [](Reader& r, Rect* v) { return r.rect(v); }, validSizeRect);
  readRender(in, &read.render);
  uint16_t length = 0;
  std::string path;
  if (in.u16(&length)) {
    path.resize(length);
    in.raw(path.data(), length);
  }
  if (!in.ok() || !wholeAfterRecord(bytes, size - in.left(), in))
    return false;
  // Kept when it is gone too: the browser then asks for a folder.
  if (!path.empty() && path.front() == '/')
    read.lastFolder = FileRef::fromPath(path);
  *prefs = std::move(read);
  return true;
}

bool KVprefs_ChooseFolder()
{
  std::string why;
  {
    // A disk that does not answer holds the calling thread (the main
    // thread at the start), never an end signal sent to the process.
    const kvquit::EndSignalsElsewhere signalsElsewhere;
    gAppInfos.preferencesFolder = kvfs::preferencesFolder(&why);
  }
  gSavedBefore = false;
  if (!gAppInfos.preferencesFolder.empty())
    return true;
  std::fprintf(stderr,
               "kovrelin-browser: no folder for the preferences (%s); the settings will not be "
               "kept\n",
               why.c_str());
  return false;
}

FileRef KVprefs_File()
{
  const FileRef& folder = gAppInfos.preferencesFolder;
  return folder.empty() ? FileRef{} : folder.child(kPrefsFileName);
}

bool ReadPreferences()
{
  FileRef file = KVprefs_File();
  if (file.empty())
    return false;
  const kvquit::EndSignalsElsewhere signalsElsewhere;
  readLastQuitNote(file);
  std::vector<uint8_t> bytes;
  if (const OSErr err = readFileBytes(file, &bytes)) {
    gSavedBefore = err != fnfErr;
    if (err != fnfErr)
      std::fprintf(stderr,
                   "kovrelin-browser: the preferences in %s cannot be read (%s); the defaults "
                   "are used\n",
                   file.path().c_str(), kvfs::readFailureText(err).c_str());
    return false;
  }
  if (!KVprefs_Parse(bytes.data(), bytes.size(), &gPrefs)) {
    putAsideUnreadable(file);
    gSavedBefore = false;
    return false;
  }
  gSavedBefore = true;
  copyCompressionToToolbox(gPrefs.render);
  return true;
}

FileRef KVprefs_TakeSetAside()
{
  return std::exchange(gSetAside, FileRef{});
}

std::string KVprefs_TakeLastQuitWords()
{
  return std::exchange(gLastQuitWords, std::string{});
}

namespace {

using WriteSeam = std::function<void(PrefsWriteStep)>;

WriteSeam gWriteSeam;

// How often a waiter looks at the calls of the thread it waits for.
constexpr int64_t kLookNs = 250'000'000;
// How long a write given up waits at least for its temporary file's
// removal, beyond what the whole's bound has left: a disk that holds one
// call may answer another.
constexpr std::chrono::milliseconds kLeftoverRemovalWait{1000};
// How long the quit's last resort waits for the temporary file's removal
// and the note for the next start, each call and all.
constexpr std::chrono::milliseconds kLastWordsWait{1000};

int64_t nanoseconds(std::chrono::milliseconds span)
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
}

// A thread's disk work and its waiter's view of it; it lives as long as
// either needs it.
struct DiskWork
{
  std::shared_ptr<kvfs::DiskCallClock> calls = std::make_shared<kvfs::DiskCallClock>();
  std::mutex mutex;
  std::condition_variable changed;
  bool givenUp = false;
  bool done = false;
  // For how long the thread had waited on its disk with no answer, as
  // its waiter last looked (kvfs::DiskCallWatch).
  std::atomic<int64_t> unansweredNs{0};

  void finish()
  {
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
    changed.notify_all();
  }
};

enum class Awaited
{
  done,
  stalled,  // the thread waited on its disk with no answer for longer than the call's bound
  tooLong,  // its calls answered, and the work ran longer than the whole's
};

// Waits for the work while its thread waits on its disk with no answer
// for at most `call` at a time, and for at most `whole` in all, counting
// the time the process ran (kvfs::DiskCallWatch). The work is marked given
// up unless it was done; `ran` receives the time waited.
Awaited awaitDiskWork(DiskWork& work, std::chrono::milliseconds call,
                      std::chrono::milliseconds whole, int64_t* ran = nullptr)
{
  kvfs::DiskCallWatch watch(work.calls, nanoseconds(call), nanoseconds(whole));
  Awaited result = Awaited::done;
  for (int64_t asked = 0;; asked = kLookNs) {
    const kvfs::DiskCallWatch::Verdict verdict = watch.look(asked);
    work.unansweredNs.store(watch.unansweredNs());
    std::unique_lock<std::mutex> lock(work.mutex);
    if (work.done)
      break;
    if (verdict != kvfs::DiskCallWatch::Verdict::going) {
      result =
          verdict == kvfs::DiskCallWatch::Verdict::stalled ? Awaited::stalled : Awaited::tooLong;
      work.givenUp = true;
      break;
    }
    work.changed.wait_for(lock, std::chrono::nanoseconds(kLookNs));
  }
  if (ran)
    *ran = watch.waitedNs();
  return result;
}

// What the writing thread and the caller share.
struct PrefsWriter : DiskWork
{
  PrefsWriteStep step = PrefsWriteStep::newFile;
  // The file the replacement writes (links followed), once it has one.
  FileRef target;
  OSErr err = 0;

  // Begins the next step, unless the caller gave the write up: false then.
  bool begin(PrefsWriteStep next)
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (givenUp)
      return false;
    step = next;
    changed.notify_all();
    return true;
  }
  void writes(const FileRef& file)
  {
    const std::lock_guard<std::mutex> lock(mutex);
    target = file;
  }
  void finish(OSErr result)
  {
    const std::lock_guard<std::mutex> lock(mutex);
    err = result;
    done = true;
    changed.notify_all();
  }
};

// The disk's part of a write, on any thread: each step begun through the
// writer (when there is one), so that the caller sees where it is, and
// none after the caller gave the write up; the replacement removes its
// temporary file then. A test's seam runs as a disk call of the step's.
//
// The disk is asked only what the write needs: the replacement walks the
// path to the folder once, and the folders are made only when that walk
// found one missing (the first write).
OSErr writePrefsFile(const FileRef& file, const std::vector<uint8_t>& bytes, const WriteSeam& seam,
                     PrefsWriter* writer)
{
  const auto begin = [&](PrefsWriteStep step) {
    if (writer && !writer->begin(step))
      return false;
    if (seam)
      kvfs::diskCall([&] { seam(step); });
    return true;
  };
  if (!begin(PrefsWriteStep::newFile))
    return userCanceledErr;
  kvfs::FileReplacement replacement;
  // The write at the quit (with a writer) leaves what earlier writes left
  // in a folder on a far disk to a later write: each look is a request.
  const kvfs::ReplaceRules rules{.codes = {kPrefsFileType, fourcc("Qjpr")},
                                 .leaveLeftovers = writer != nullptr};
  OSErr err = replacement.begin(file, rules);
  if (err == fnfErr || err == dirNFErr) {
    if (!begin(PrefsWriteStep::folder))
      return userCanceledErr;
    if (OSErr made = makePreferencesFolder(file.parentRef()))
      return made;
    if (!begin(PrefsWriteStep::newFile))
      return userCanceledErr;
    err = replacement.begin(file, rules);
  }
  if (err != 0)
    return err;
  if (writer)
    writer->writes(replacement.finalTarget());
  if (!begin(PrefsWriteStep::contents))
    return userCanceledErr;
  // Each marked as a call of its own: the layer marks its own calls of the
  // replacement, not these.
  err = kvfs::diskCall([&] { return replacement.write(0, bytes.data(), bytes.size()); });
  if (err == 0 && !begin(PrefsWriteStep::replacement))
    return userCanceledErr;
  if (err == 0)
    err = replacement.commit();
  return err;
}

// Removes this process's own temporary files of `fileName` in the folder
// (never another process's, nor another machine's on a shared disk),
// each call marked as a disk call.
void removeOwnTemporaries(int folderFd, const std::string& fileName)
{
  const int listFd =
      kvfs::diskCall([&] { return ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0)
      ::close(listFd);
    return;
  }
  while (const dirent* entry = kvfs::diskCall([&] { return ::readdir(dir); }))
    if (kvfs::isOwnTemporaryOf(fileName, entry->d_name))
      kvfs::diskCall([&] { return ::unlinkat(folderFd, entry->d_name, 0); });
  kvfs::diskCall([&] { return ::closedir(dir); });
}

// Leaves the note the next start reads (KVprefs_TakeLastQuitWords), each
// call marked as a disk call.
void leaveNoteForTheNextStart(const FileRef& note, const std::string& text)
{
  kvfs::WalkedTarget walked;
  if (kvfs::walkToWrite(note.path(), walked) != 0)
    return;
  const int out = kvfs::diskCall([&] {
    return ::openat(walked.folder.get(), walked.file.name.c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  });
  if (out < 0)
    return;
  kvfs::diskCall([&] { return ::write(out, text.data(), text.size()); });
  kvfs::diskCall([&] { return ::close(out); });
}

// Removes what a write given up may have left beside the file: a
// temporary file of this process's (which a rename still to come then no
// longer finds, so that the old file stays). Beside `target`, the file the
// replacement writes, when the writer got that far, else beside the file
// a walk of the path finds. Then leaves `note` for the next start, when
// there is one. On a thread of its own, waited for while its calls answer
// within `call`, for at most `whole`: the disk may hold these calls as it
// holds the writer's.
void removeLeftovers(const FileRef& file, const FileRef& target, std::chrono::milliseconds call,
                     std::chrono::milliseconds whole, const std::string& note = {})
{
  auto work = std::make_shared<DiskWork>();
  auto remove = [work, file, target, note] {
    kvfs::watchDiskCalls(work->calls);
    kvfs::WalkedTarget walked;
    if (!target.empty()) {
      const kvfs::UniqueFd at(kvfs::diskCall(
          [&] { return ::open(target.parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
      if (at.valid())
        removeOwnTemporaries(at.get(), target.name);
    } else if (kvfs::walkToWrite(file.path(), walked) == 0) {
      removeOwnTemporaries(walked.folder.get(), walked.file.name);
    }
    if (!note.empty())
      leaveNoteForTheNextStart(file.parentRef().child(kLastQuitNoteName), note);
    kvfs::watchDiskCalls(nullptr);
    work->finish();
  };
  if (kvsys::startDetachedThread(remove))
    awaitDiskWork(*work, call, whole);
}

// "5 s", "0.3 s".
std::string secondsText(std::chrono::milliseconds span)
{
  char text[32];
  std::snprintf(text, sizeof text, span.count() % 1000 == 0 ? "%.0f s" : "%.1f s",
                double(span.count()) / 1000.0);
  return text;
}

// Why a write was given up, and at which call: "the disk did not answer
// within 5 s as the new file was written".
std::string givenUpReason(const PrefsWriteOutcome& outcome, const PrefsWriteBounds& bounds)
{
  std::string why;
  if (outcome.endedByLastResort)
    why = outcome.unanswered.count() >= 100
              ? "the program had to end after the disk had not answered for " +
                    secondsText(outcome.unanswered / 100 * 100)
              : "the program had to end, the disk still answering,";
  else if (outcome.stalled)
    why = "the disk did not answer within " + secondsText(bounds.call);
  else
    why = "the disk answered, too slowly for the write to finish within " +
          secondsText(bounds.whole) + ",";
  switch (outcome.heldAt) {
    case PrefsWriteStep::folder:
      return why + " as their folder was made";
    case PrefsWriteStep::newFile:
      return why + " as the new file was made";
    case PrefsWriteStep::contents:
      return why + " as the new file was written";
    case PrefsWriteStep::replacement:
      break;
  }
  return why + " as the new file took the old one's place";
}

// What a write of `file` given up left, in words.
std::string givenUpText(const PrefsWriteOutcome& outcome, const PrefsWriteBounds& bounds,
                        const FileRef& file)
{
  const std::string reason = givenUpReason(outcome, bounds);
  if (outcome.heldAt != PrefsWriteStep::replacement)
    return "the preferences could not be saved to " + file.path() + ": " + reason +
           (outcome.savedBefore ? "; the preferences saved before are kept" : "");
  return "the preferences may not have been saved to " + file.path() + ": " + reason +
         (outcome.savedBefore ? "; the file holds the preferences saved before, or these if the "
                                "disk finishes, each whole"
                              : "; the file holds these, whole, if the disk finishes");
}

// The write under way at the quit, for the last resort's words.
struct WriteUnderWay
{
  FileRef file;
  std::shared_ptr<PrefsWriter> writer;
  bool savedBefore = false;
  PrefsWriteBounds bounds;
};
std::mutex gUnderWayLock;
std::shared_ptr<const WriteUnderWay> gUnderWay;

// The watchdog's last words while the preferences are written: the
// write given up as it stands, said on standard error and in a note for
// the next start, and this process's temporary file removed, while the
// disk answers within a second.
void sayWriteEndedByLastResort()
{
  std::shared_ptr<const WriteUnderWay> underWay;
  {
    const std::lock_guard<std::mutex> hold(gUnderWayLock);
    underWay = gUnderWay;
  }
  if (!underWay)
    return;
  PrefsWriteOutcome outcome{false};
  outcome.endedByLastResort = true;
  outcome.savedBefore = underWay->savedBefore;
  FileRef target;
  {
    PrefsWriter& writer = *underWay->writer;
    const std::lock_guard<std::mutex> lock(writer.mutex);
    writer.givenUp = true;
    outcome.heldAt = writer.step;
    target = writer.target;
  }
  outcome.unanswered = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::nanoseconds(underWay->writer->unansweredNs.load()));
  const std::string text = givenUpText(outcome, underWay->bounds, underWay->file);
  std::fprintf(stderr, "kovrelin-browser: %s\n", text.c_str());
  std::fflush(stderr);
  removeLeftovers(underWay->file, target, kLastWordsWait, kLastWordsWait,
                  givenUpReason(outcome, underWay->bounds));
}

// While one lives, the watchdog's last words tell of the write.
class LastWordsOfTheWrite
{
public:
  explicit LastWordsOfTheWrite(std::shared_ptr<const WriteUnderWay> underWay)
  {
    {
      const std::lock_guard<std::mutex> hold(gUnderWayLock);
      gUnderWay = std::move(underWay);
    }
    kvquit::setLastWords(sayWriteEndedByLastResort);
  }
  ~LastWordsOfTheWrite()
  {
    kvquit::setLastWords(nullptr);
    const std::lock_guard<std::mutex> hold(gUnderWayLock);
    gUnderWay.reset();
  }
  LastWordsOfTheWrite(const LastWordsOfTheWrite&) = delete;
  LastWordsOfTheWrite& operator=(const LastWordsOfTheWrite&) = delete;
};

}  // namespace

OSErr WritePreferences()
{
  copyCompressionFromToolbox(&gPrefs.render);
  FileRef file = KVprefs_File();
  if (file.empty())
    return dirNFErr;
  const OSErr err = writePrefsFile(file, KVprefs_Serialise(gPrefs), gWriteSeam, nullptr);
  if (err == 0)
    gSavedBefore = true;
  return err;
}

PrefsWriteOutcome KVprefs_WriteWithin(const PrefsWriteBounds& bounds)
{
  copyCompressionFromToolbox(&gPrefs.render);
  FileRef file = KVprefs_File();
  if (file.empty())
    return PrefsWriteOutcome{true, dirNFErr};
  auto writer = std::make_shared<PrefsWriter>();
  const bool savedBefore = gSavedBefore;
  auto write = [writer, file, bytes = KVprefs_Serialise(gPrefs), seam = gWriteSeam] {
    kvfs::watchDiskCalls(writer->calls);
    const OSErr err = writePrefsFile(file, bytes, seam, writer.get());
    kvfs::watchDiskCalls(nullptr);
    writer->finish(err);
  };
  const LastWordsOfTheWrite lastWords(
      std::make_shared<const WriteUnderWay>(WriteUnderWay{file, writer, savedBefore, bounds}));
  PrefsWriteOutcome outcome{true};
  outcome.savedBefore = savedBefore;
  if (!kvsys::startDetachedThread(write)) {
    write();
    outcome.err = writer->err;
  } else {
    int64_t ran = 0;
    const Awaited awaited = awaitDiskWork(*writer, bounds.call, bounds.whole, &ran);
    std::unique_lock<std::mutex> lock(writer->mutex);
    if (awaited == Awaited::done) {
      outcome.err = writer->err;
    } else {
      outcome.finished = false;
      outcome.stalled = awaited == Awaited::stalled;
      outcome.heldAt = writer->step;
      const FileRef target = writer->target;
      lock.unlock();
      // Nothing is made at the folder's step: the new file's walk found
      // the folder missing.
      if (outcome.heldAt != PrefsWriteStep::folder) {
        const int64_t left = std::max<int64_t>(nanoseconds(bounds.whole) - ran, 0);
        removeLeftovers(
            file, target, bounds.call,
            kLeftoverRemovalWait + std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::nanoseconds(left)));
      }
    }
  }
  if (outcome.finished && outcome.err == 0)
    gSavedBefore = true;
  return outcome;
}

std::string KVprefs_GivenUpText(const PrefsWriteOutcome& outcome, const PrefsWriteBounds& bounds)
{
  return givenUpText(outcome, bounds, KVprefs_File());
}

void KVprefs_SetWriteSeamForTests(WriteSeam seam)
{
  gWriteSeam = std::move(seam);
}

void InitPreferencesnGlobals()
{
  KVprefs_Defaults(&gPrefs);
  ReadPreferences();
}
