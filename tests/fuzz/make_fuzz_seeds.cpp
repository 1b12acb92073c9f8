// Writes the seed corpora of the fuzz targets with the program's own writers
// into <folder>/<target>/ (tests/fixtures/fuzz in the sources):
//   make_fuzz_seeds <folder>
// The old tree format has no writer any more; its seeds are records laid
// out field by field here, as the old program wrote them.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/appevents.h"
#include "app/filerefs.h"
#include "app/prefs.h"
#include "document/compiledtrees.h"
#include "document/envelopes.h"
#include "document/oldformat.h"
#include "document/treefile.h"
#include "engine/palettefiles.h"
#include "foundation/appshell.h"
#include "foundation/bigendian.h"
#include "foundation/doubletables.h"
#include "foundation/handles.h"
#include "foundation/pstrings.h"
#include "imaging/pictures.h"
#include "platform/moviewrite.h"
#include "platform/resources.h"
#include "platform/stillimage.h"
#include "sound/effects.h"
#include "sound/sequencer.h"
#include "tests/document/old_record.h"
#include "tests/document/sample_tree.h"
#include "tests/support/filerecord.h"
#include "tests/support/quicktimeimage.h"
#include "ui/uilayout.h"
#include "ui/uilib.h"
#include "ui/uiset.h"

namespace {

namespace fs = std::filesystem;

// Set by main from the argument before the first generator runs. seedFile builds each seed's path
// from it.
fs::path gRoot;
// Raised by expect. A failed seed does not stop the others, and main turns a count above zero into
// exit status 1.
int gFailures = 0;

// Makes the target's folder but not the file itself, so a caller can write to the returned path at
// once. A folder that cannot be made throws instead of being counted in gFailures.
FileRef seedFile(const std::string& target, const std::string& name)
{
  fs::create_directories(gRoot / target);
  return FileRef::fromPath((gRoot / target / name).string());
}

// Reports a failed step and carries on. As it returns void, a void generator can leave early with
// "return expect(false, name)".
void expect(bool ok, const std::string& what)
{
  if (!ok) {
    std::fprintf(stderr, "make_fuzz_seeds: %s failed\n", what.c_str());
    ++gFailures;
  }
}

// Replaces whatever the file held. A null pointer with size 0 is allowed and leaves an empty file,
// which fileTable uses.
void writeBytes(const FileRef& file, const void* data, size_t size)
{
  std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  expect(bool(out), file.path());
}

// A small picture: a gradient with a transparent corner.
std::vector<uint8_t> samplePixels(int32_t width, int32_t height)
{
  std::vector<uint8_t> argb(size_t(width) * height * 4);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Four bytes a pixel, with alpha first. Only the 2 by 2 corner at the origin has alpha 0.
      uint8_t* p = &argb[(size_t(y) * width + x) * 4];
      p[0] = (x < 2 && y < 2) ? 0 : 255;
      p[1] = uint8_t(x * 255 / width);
      p[2] = uint8_t(y * 255 / height);
      // Wraps beyond 255 in larger pictures: at 8 by 6 the highest value is (7 + 5) * 16 = 192,
      // but at 16 by 12 the last pixel's 416 is stored as 160.
      p[3] = uint8_t((x + y) * 16);
    }
  return argb;
}

void pictures()
{
  const int32_t w = 8, h = 6;
  const std::vector<uint8_t> argb = samplePixels(w, h);
  expect(kvimg::encodeFile(seedFile("picture", "small.png").path(), kvimg::Format::Png, argb.data(),
                           w * 4, w, h, true),
         "png");
  expect(kvimg::encodeFile(seedFile("picture", "small.tif").path(), kvimg::Format::Tiff,
                           argb.data(), w * 4, w, h, false),
         "tiff");
  expect(kvimg::encodeFile(seedFile("picture", "small.jpg").path(), kvimg::Format::Jpeg,
                           argb.data(), w * 4, w, h, false),
         "jpeg");
  // Built from the small.jpg written just above, so the JPEG step has to come first.
  expect(kvtest::writeQuickTimeImage(seedFile("picture", "small.jpg").path(), "jpeg", w, h,
                                     seedFile("picture", "small.qtif").path()),
         "qtif");
  kvimg::Pixels pixels;
  pixels.width = w;
  pixels.height = h;
  pixels.argb = argb;
  if (PicHandle pict = KVpict_FromPixels(pixels)) {
    // The picture is a handle to one block, so its bytes are written out whole at the handle's
    // size. They must be written before the handle is disposed of.
    Handle hd = reinterpret_cast<Handle>(pict);
    writeBytes(seedFile("picture", "small.pict"), *hd, size_t(GetHandleSize(hd)));
    DisposeHandle(hd);
  } else {
    expect(false, "pict");
  }
}

// Writes one movie step by step. Once a step fails, ok stays false and the remaining steps are
// skipped. A writer that was created is then ended exactly once, by discardMovie after a failure
// or by finishMovie otherwise.
void movie(const std::string& name, uint32_t codec, int frames, bool sound)
{
  const int32_t w = 16, h = 12;
  const std::string path = seedFile("movie", name).path();
  kvmovie::MovieWriter* writer = kvmovie::createMovieWriter(path);
  if (!writer)
    return expect(false, name);
  const int track = kvmovie::addVideoTrack(writer, w, h, 600);
  bool ok = track >= 0 && kvmovie::beginVideoEncoding(writer, track, codec, 32, 512);
  for (int f = 0; ok && f < frames; ++f) {
    std::vector<uint8_t> argb = samplePixels(w, h);
    // Starts at byte 1 and steps by 4, so only red changes and each frame differs from the one
    // before. The sum wraps: the rightmost column's 239 becomes 279 in frame 1, stored as 23.
    for (size_t i = 1; i < argb.size(); i += 4)
      argb[i] = uint8_t(argb[i] + 40 * f);
    ok = kvmovie::addVideoFrame(writer, track, argb.data(), w * 4, 200) ==
         kvmovie::SampleResult::Added;
  }
  ok = ok && kvmovie::endVideoEncoding(writer, track);
  if (ok && sound) {
    const int s = kvmovie::addSoundTrack(writer, 1, 8000);
    std::vector<int16_t> samples(400);
    // A sawtooth of 40 samples a period, ten periods in all, running from -16000 to 39 * 800 -
    // 16000 = 15200, which stays within 16 bits.
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = int16_t((i % 40) * 800 - 16000);
    ok = s >= 0 && kvmovie::addSoundFrames(writer, s, samples.data(), int32_t(samples.size()));
  }
  if (!ok) {
    kvmovie::discardMovie(writer);
    return expect(false, name);
  }
  expect(kvmovie::finishMovie(writer), name);
}

void movies()
{
  movie("two_frames_jpeg.mov", fourcc("jpeg"), 2, false);
  movie("three_frames_rle.mov", fourcc("rle "), 3, false);
  movie("one_frame_png.mov", fourcc("png "), 1, false);
  movie("four_frames_mp4v_sound.mov", fourcc("mp4v"), 4, true);
}

void trees()
{
  auto world = kvsample::makeWorld();
  sfuncSystem* doc = &world->doc;
  kvsample::buildDocument(doc);
  std::vector<unsigned char> section(kComponentSectionSize);
  gfunc* owner = &doc->tree.funcs[2];
  Str255 name;
  kvsample::setPascal(name, "Twirl");
  // The name "x" serves only to reach the folder: seedFile creates it, parentRef returns it, and
  // no file of that name is written. The two savers take a folder and a Pascal name instead of a
  // full path.
  const FileRef folder = seedFile("subtree", "x").parentRef();
  expect(smalltree_save(arb_subtreeOf(owner), owner, folder, name, section.data()) == 0,
         "compiled tree");
  kvsample::setPascal(name, "Whole_tree");
  expect(smalltree_convertsave(doc, &doc->tree, folder, name, section.data()) == 0,
         "converted tree");
  // The document is cleared while its world is still at hand, and the global pointer is then reset
  // so that the generators after this one do not find this world.
  arb_Clear(doc, true, true);
  gKovrelinWorld = nullptr;

  // Old records: `levels` levels of `perLevel` components of family 21,
  // each level's components reading the level below.
  for (int shape = 0; shape < 2; ++shape) {
    // Shape 0 gives 2 levels of 1 component, shape 1 gives 3 levels of 2. The level count also
    // names the file, so the two shapes must differ in it.
    const int levels = 2 + shape, perLevel = 1 + shape;
    const std::vector<unsigned char> record =
        oldTreeRecord(levels, perLevel, [](unsigned char* c, int level, int i) {
          // The callback fills one component's fields at fixed byte offsets, big-endian.
          // Components 0 and 1 get 5 and 12 at offset 2, and 0.25 and 0.5 at offset 12, so that
          // neighbours differ.
          be::put_u16(c + 2, uint16_t(5 + 7 * i));
          be::put_f64(c + 12, 0.25 * (i + 1));
          // Above the first level the first two inputs read component 0.
          for (int k = 0; level > 0 && k < 2; ++k)
            be::put_i32(c + 36 + 4 * k, 0);
        });
    writeBytes(seedFile("oldtree", "old_" + std::to_string(levels) + "_levels"), record.data(),
               record.size());
  }
}

void tables()
{
  std::vector<double> area(4 * kEnvelopeLength);
  CFtable record;
  Init_CFtable(area.data(), &record);
  expect(
      write_Envelope(kEnvelopeLength, record.tables, 1, seedFile("doubletable", "curve.enve")) == 0,
      "envelope");
  std::vector<double> wave(300);
  // Three periods of a rising ramp, each from -1.0 to 99 / 50.0 - 1.0 = 0.98.
  for (size_t i = 0; i < wave.size(); ++i)
    wave[i] = (i % 100) / 50.0 - 1.0;
  frefinfos r = recordOfPath(seedFile("doubletable", "saw.wave_table").path());
  expect(directwrite_table(wave.data(), int32_t(wave.size()), r, kWaveTableType, 0) == 0, "wave");
}

void sequences()
{
  for (int16_t preset = 0; preset <= 4; ++preset) {
    SmallSequencer seq;
    HarmonicKeys keys;
    CreateSmallSequencer(&seq, &keys, nullptr);
    SmallSequencerPreset(&seq, preset);
    frefinfos r =
        recordOfPath(seedFile("sequence", "preset" + std::to_string(preset) + ".smas").path());
    expect(SmallSequencer_Write(&seq, &r), "sequence");
  }
  // The leading 5 is followed by the five values 0, 2, 4, 7 and 9, and zeros fill the rest of the
  // 13 entries.
  const uint16_t scale[13] = {5, 0, 2, 4, 7, 9, 0, 0, 0, 0, 0, 0, 0};
  const FileRef file = seedFile("sequence", "pentatonic.csca");
  CustomScale_Write(scale, &file);
}

void filters()
{
  // Modes count from 1 up to and including kFXmodeCount, so each of them gets a seed and mode 0
  // gets none.
  for (int16_t mode = 1; mode <= kFXmodeCount; ++mode) {
    filterinfos settings;
    FXruntime rt;
    SoundEffects_FilterModeChanged(&settings, &rt, mode);
    // The file is made from the settings alone, so what the mode change set up in rt is released
    // before rt goes out of scope at the end of the round.
    SoundEffects_FilterKill(&settings, &rt);
    unsigned char bytes[kFilterFileSize];
    FilterFileBytes(settings, bytes);
    writeBytes(seedFile("filterfile", "mode" + std::to_string(mode) + ".tef"), bytes, sizeof bytes);
  }
}

void palettes()
{
  for (int32_t index = 0; index < 3; ++index) {
    // The three palettes are numbers 0, 4 and 8, and the file names carry the same numbers.
    cpalette p;
    define_cpalette(&p, index * 4);
    expect(write_cpalette(&p, seedFile("palette", "builtin" + std::to_string(index * 4))),
           "palette");
  }
  cpalettelib lib;
  init_cpalettelib(&lib);
  expect(write_cpalettelib(&lib, seedFile("palette", "library")), "palette library");
}

void store()
{
  kvres::Store s;
  // The last string holds two-byte UTF-8 characters, so the list also covers text beyond ASCII.
  // Further down, the negative id and the empty names cover other forms a resource can take.
  s.put(kvres::Resource{kResStringList, 500, "Effects",
                        kvres::makeStringList({"Echo", "Reverb", "\xC3\xA9t\xC3\xA9"})});
  s.put(kvres::Resource{kResFontSize, 128, "", {0, 12, 0, 9}});
  s.put(kvres::Resource{kResMenu, 130, "File", {1, 2, 3}});
  s.put(kvres::Resource{fourcc("ecpa"), -3, "A palette", std::vector<uint8_t>(260, 7)});
  std::string reason;
  // expect takes its text by reference, so it sees the reason that writeStoreFile stores during
  // the same call, whichever argument is evaluated first.
  expect(kvres::writeStoreFile(seedFile("resstore", "small.rsrc").path(), s, &reason), reason);
  expect(kvres::writeStoreFile(seedFile("resstore", "empty.rsrc").path(), kvres::Store{}, &reason),
         reason);
}

void layouts()
{
  uiset set;
  // Room for one item of each kind from 0 to kUILastKind, which is why the capacity is one more
  // than the last kind.
  set.CreateEmpty(int16_t(kUILastKind + 1), 321, nullptr);
  set.layersOn = 1;
  set.stateWords[1] = 0x0102FFFF;
  for (uint8_t kind = 0; kind <= kUILastKind; ++kind) {
    e_uiallinfos info;
    // Items are laid out in rows of five: kind 7 falls in column 2 of row 1, at 10 + 30 * 2 = 70
    // and 10 + 24 * 1 = 34.
    defaultuitem(&info, kind, int16_t(10 + 30 * (kind % 5)), int16_t(10 + 24 * (kind / 5)), 28, 20);
    info.layer = uint8_t(kind % 3);
    // A Pascal string: the length byte comes first and no terminating zero is needed.
    info.name[0] = 4;
    std::memcpy(info.name + 1, "item", 4);
    // The new item goes into the slot at the current count, so the count may be raised only
    // afterwards.
    uiset::Newuitem(set.count, &set.items[set.count], &info);
    ++set.count;
  }
  expect(WriteUISETdata(seedFile("uilayout", "every_kind").path(), set), "layout");
  uiset small;
  small.CreateEmpty(1, 5, nullptr);
  expect(WriteUISETdata(seedFile("uilayout", "empty").path(), small), "empty layout");
}

void preferences()
{
  AppPrefs prefs;
  KVprefs_Defaults(&prefs);
  prefs.lastFolder = FileRef::fromPath("/");  // not the folder of this build
  const std::vector<uint8_t> defaults = KVprefs_Serialise(prefs);
  writeBytes(seedFile("prefs", "defaults"), defaults.data(), defaults.size());
  // The same record is changed and serialised again, so the second seed differs from the first
  // only in the window bounds, the picture size and the last folder.
  prefs.windowBounds = Rect{10, 20, 300, 400};
  prefs.pictureSize = Rect{0, 0, 200, 320};
  prefs.lastFolder = FileRef::fromPath("/tmp");
  const std::vector<uint8_t> moved = KVprefs_Serialise(prefs);
  writeBytes(seedFile("prefs", "moved"), moved.data(), moved.size());
}

void fileTable()
{
  // The records go into the application's own table, since App_frefinfosWrite takes no table of
  // its own. It is initialised first so that the seed holds just the three places added here.
  App_Initfrefinfos();
  const char* const places[][2] = {{"/", "tmp"}, {"/etc", "passwd"}, {"/usr", "bin"}};
  for (const auto& place : places) {
    frefinfos r;
    r.parent = FileRef::fromPath(place[0]);
    r.name[0] = uint8_t(std::strlen(place[1]));
    std::memcpy(r.name + 1, place[1], r.name[0]);
    r.state = 3;
    App_newfrefinfos(r);
  }
  const FileRef file = seedFile("filerefs", "three_records");
  // The file is created empty so that there is something to open for reading and writing. If the
  // open fails, the write is not tried and the step counts as failed.
  writeBytes(file, nullptr, 0);
  const int16_t fork = PBfFile_Open(file, fsRdWrPerm);
  expect(fork != 0 && App_frefinfosWrite(fork, 0) > 0, "file table");
  PBfFile_Close(fork);
}

// Messages of other programs: the action's number (0 "opcd", 1 "opcf",
// 2 "open"), then its payload.
void appeventMessages()
{
  // The payload is taken by value, so putting the action byte in front leaves the caller's vector
  // alone. That lets withRecord be sent under both action 0 and action 1.
  auto message = [](const std::string& name, uint8_t action, std::vector<uint8_t> payload) {
    payload.insert(payload.begin(), action);
    writeBytes(seedFile("appevents", name), payload.data(), payload.size());
  };
  // The code's lowest byte comes first: 504 is 0x1F8 and becomes the bytes 248, 1, 0, 0.
  auto opcode = [](uint32_t code) {
    return std::vector<uint8_t>{uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16),
                                uint8_t(code >> 24)};
  };
  frefinfos record;
  record.type = fourcc("qjKv");
  record.state = 3;
  record.parent = FileRef::fromPath("/tmp");
  SetPString(record.name, "tree.kovr");
  std::vector<uint8_t> withRecord = opcode(fourcc("ofsr"));
  const std::vector<uint8_t> bytes = AE_serializeRecord(record);
  withRecord.insert(withRecord.end(), bytes.begin(), bytes.end());
  std::vector<uint8_t> message504 = opcode(504);
  // The size includes the 4 code bytes, so 320 filler bytes follow them.
  message504.resize(324, 'x');
  message("opcd_504", 0, message504);
  message("opcd_ofsr", 0, withRecord);
  message("opcf_ofsr", 1, withRecord);
  message("opcf_block", 1, std::vector<uint8_t>(76, 1));
  // Entries are separated by line feeds with none after the last, and they mix file references
  // with one of another scheme.
  const std::string uris =
      "file:///tmp\nfile:///tmp/missing.kovr\nhttp://example.org/x\n"
      "file:///etc/passwd";
  message("open", 2, std::vector<uint8_t>(uris.begin(), uris.end()));
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <folder>\n");
    return 2;
  }
  gRoot = argv[1];
  // The application globals are set up before any generator runs, as some generators work on them;
  // fileTable fills the application's table, for example.
  initAppGlobals(nullptr, 0, fourcc("Qjpr"));
  pictures();
  movies();
  trees();
  tables();
  sequences();
  filters();
  palettes();
  store();
  layouts();
  preferences();
  fileTable();
  appeventMessages();
  return gFailures == 0 ? 0 : 1;
}
