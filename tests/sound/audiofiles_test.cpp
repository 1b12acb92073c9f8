// Audio files: the format and name tables, writing and reading back through
// libsndfile (synchronous and asynchronous appends, the mix renderer's
// record), frames scaled by the play rate, loops, rate conversion, the
// waveform overview, the disk player's fill procedure, and the output guard
// on every writer and on the disk play.
#include "sound/audiofiles.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sndfile.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/appshell.h"
#include "foundation/iodata.h"
#include "foundation/pstrings.h"
#include "imaging/qzimages.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/threadstart.h"
#include "tests/platform/tempfolder.h"

namespace audiofiles_test {

namespace {

std::string nameOf(const soundDocInfos& record)
{
  return std::string(reinterpret_cast<const char*>(record.name + 1), record.name[0]);
}

class AudioFiles : public ::testing::Test
{
protected:
  void SetUp() override
  {
    folder_ = std::filesystem::temp_directory_path() /
              ("kv_audiofiles_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A new record of `frames` frames named `name` in the test folder.
  soundDocInfos record(const char* name, OSType type, int16_t bytes, uint16_t channels,
                       uint32_t frames = 1000)
  {
    soundDocInfos r;
    soundDocInfos_init(&r, frames, channels);
    r.type = type;
    r.bytesPerSample = bytes;
    r.file = FileRef::fromPath(folder_.string());
    SetPString(r.name, name);
    return r;
  }

  // Writes a ramp (frame i = i / frames, every channel alike) as the record.
  void writeRamp(soundDocInfos* r, uint16_t async = 0)
  {
    ExtAudioFileRef file = xCreateAccess_SoundFile(r, nullptr, 0, async);
    ASSERT_NE(file, nullptr);
    std::vector<float> samples(size_t(r->frames) * r->channels);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = float(i / size_t(r->channels)) / float(r->frames);
    uint32_t bytes = 0;
    for (uint32_t at = 0; at < r->frames; at += 100)
      ASSERT_EQ(xWriteAccess_SoundFile(file, samples.data() + size_t(at) * r->channels,
                                       std::min<uint32_t>(100, r->frames - at), &bytes),
                0);
    xCloseAccess_SoundFile(r, &file);
    EXPECT_EQ(bytes, r->frames * uint32_t(std::abs(r->bytesPerSample)) * r->channels);
  }

  std::filesystem::path folder_;
};

TEST(AudioFormats, ClientFormatsAndDepths)
{
  struct Case
  {
    int16_t bytes;
    uint16_t layout;
    uint32_t flags, channels, bytesPerFrame, bits;
  };
  const Case cases[] = {
      {4, 0, 41, 1, 4, 32}, {4, 1, 41, 2, 4, 32}, {4, 2, 9, 2, 8, 32},
      {2, 0, 14, 1, 2, 16}, {3, 1, 46, 2, 3, 24}, {3, 2, 14, 2, 6, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes, layout " << c.layout);
    AudioStreamBasicDescription f;
    SetAudioFormat(&f, c.bytes, c.layout, 22050);
    EXPECT_EQ(f.formatID, fourcc("lpcm"));
    EXPECT_EQ(f.sampleRate, 22050);
    EXPECT_EQ(f.formatFlags, c.flags);
    EXPECT_EQ(f.channelsPerFrame, c.channels);
    EXPECT_EQ(f.bytesPerFrame, c.bytesPerFrame);
    EXPECT_EQ(f.bytesPerPacket, c.bytesPerFrame);
    EXPECT_EQ(f.bitsPerChannel, c.bits);
  }
  // FixsdocDepth: WAVE 2..3, AIFF and Sd2f 2..4, others unchanged.
  EXPECT_EQ(FixsdocDepth(fourcc("WAVE"), 4), 3);
  EXPECT_EQ(FixsdocDepth(fourcc("WAVE"), 1), 2);
  EXPECT_EQ(FixsdocDepth(fourcc("AIFF"), 4), 4);
  EXPECT_EQ(FixsdocDepth(fourcc("AIFF"), 5), 4);
  EXPECT_EQ(FixsdocDepth(fourcc("Sd2f"), 1), 2);
  EXPECT_EQ(FixsdocDepth(fourcc("caff"), -4), -4);
  // File formats: caff -4 is float, WAVE little-endian, others big-endian.
  soundDocInfos r;
  soundDocInfos_init(&r, 10, 2);
  EXPECT_EQ(r.type, fourcc("AIFF"));
  const struct
  {
    OSType type;
    int16_t bytes;
    uint32_t flags, bytesPerFrame;
  } files[] = {{fourcc("caff"), -4, 9, 8}, {fourcc("WAVE"), 3, 12, 6}, {fourcc("AIFF"), 2, 14, 4}};
  for (const auto& c : files) {
    r.type = c.type;
    r.bytesPerSample = c.bytes;
    AudioStreamBasicDescription f;
    SetAudioDocFormat(&r, &f);
    EXPECT_EQ(f.formatFlags, c.flags);
    EXPECT_EQ(f.bytesPerFrame, c.bytesPerFrame);
  }
}

TEST(AudioFormats, TypeListsAndNames)
{
  GetSupportedAudioTypes();
  EXPECT_EQ(gIOdata.typeCount, 9);
  EXPECT_TRUE(isSupportedAudioType(fourcc("MPG3")));
  EXPECT_FALSE(isSupportedAudioType(fourcc("MooV")));
  GetSupportedCoreAudioTypes();
  EXPECT_EQ(gIOdata.typeCount, 4);
  EXPECT_FALSE(isSupportedAudioType(fourcc("MPG3")));
  EXPECT_FALSE(isSupportedAudioType(fourcc("MooV")));

  // Saving turns types outside the short list into AIFF; Sd2f stays.
  for (OSType type : {fourcc("MooV"), fourcc("NeXT")}) {
    soundDocInfos r;
    soundDocInfos_init(&r, 10, 2);
    r.type = type;
    SetPString(r.name, "take.mov");
    ASSERT_TRUE(AUfile_Put(&r, 0));
    EXPECT_EQ(r.type, fourcc("AIFF"));
    EXPECT_EQ(nameOf(r), "take.aif");
  }
  // Extensions; Sd2f adds ".LR" only when stereo.
  const struct
  {
    OSType type;
    uint16_t channels;
    const char* name;
  } extensions[] = {{fourcc("WAVE"), 1, "a.wav"},
                    {fourcc("caff"), 2, "a.caf"},
                    {fourcc("Sd2f"), 2, "a.LR"},
                    {fourcc("Sd2f"), 1, "a"},
                    {fourcc("NeXT"), 1, "a"}};
  for (const auto& c : extensions) {
    soundDocInfos r;
    soundDocInfos_init(&r, 10, c.channels);
    r.type = c.type;
    SetPString(r.name, "a.aif");
    SetSoundEfileExtension(&r);
    EXPECT_EQ(nameOf(r), c.name);
  }
  // AddSoundEfileName drops up to four end characters equal to the
  // suffix's last characters.
  const struct
  {
    const char *name, *suffix, *result;
  } suffixes[] = {{"song", "_RS", "song_RS"},
                  {"song_RS", "_RS", "song_RS"},
                  {"abcS", "_RS", "abc_RS"},
                  {"take_copy", "_copy", "take__copy"},
                  {"", "_RS", "_RS"}};
  for (const auto& c : suffixes) {
    soundDocInfos r;
    SetPString(r.name, c.name);
    Str255 suffix;
    SetPString(suffix, c.suffix);
    AddSoundEfileName(&r, suffix);
    EXPECT_EQ(nameOf(r), c.result) << c.name << " + " << c.suffix;
  }
}

TEST_F(AudioFiles, WrittenFilesReadBackInEveryFormat)
{
  const struct
  {
    OSType type;
    int16_t bytes;
    uint16_t channels;
    double tolerance;
  } cases[] = {{fourcc("AIFF"), 2, 2, 2.0 / 32767},  {fourcc("AIFF"), 3, 1, 2.0 / 8388607},
               {fourcc("WAVE"), 2, 1, 2.0 / 32767},  {fourcc("caff"), -4, 2, 0},
               {fourcc("caff"), 4, 1, 1e-7},         {fourcc("Sd2f"), 2, 2, 2.0 / 32767},
               {fourcc("Sd2f"), 3, 1, 2.0 / 8388607}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.type << std::dec << " " << c.bytes);
    soundDocInfos r = record("ramp", c.type, c.bytes, c.channels);
    writeRamp(&r, c.bytes == 2 ? 1 : 0);
    soundDocInfos read = r;
    ASSERT_EQ(AUfile_GetInfos(&read, 1), 0);
    EXPECT_EQ(read.type, c.type);
    EXPECT_EQ(read.bytesPerSample, c.bytes);
    EXPECT_EQ(read.channels, c.channels);
    EXPECT_EQ(read.frames, 1000u);
    EXPECT_EQ(read.state, 3);
    std::vector<float> all(size_t(1000) * c.channels);
    ASSERT_EQ(AUfile_MemoryRead(&read, all.data(), 1), 0);
    for (size_t i = 0; i < all.size(); i += 37)
      EXPECT_NEAR(all[i], float(i / c.channels) / 1000.0f, c.tolerance + 1e-7) << i;
    // Split channels; a mono file fills right as left.
    std::vector<float> left(1000), right(1000);
    ASSERT_EQ(AUfile_MemoryReadDUAL(&read, left.data(), right.data(), 1), 0);
    EXPECT_EQ(left, right);
    EXPECT_NEAR(left[500], 0.5f, c.tolerance + 1e-7);
  }
}

TEST_F(AudioFiles, Sd2fKeepsItsLoopInTheForkBesideTheFile)
{
  soundDocInfos save = record("take.mov", fourcc("Sd2f"), 4, 2);
  ASSERT_TRUE(AUfile_Put(&save, 0));
  EXPECT_EQ(save.type, fourcc("Sd2f"));
  EXPECT_EQ(save.bytesPerSample, 3);  // libsndfile's SD2 holds at most 24 bits
  EXPECT_EQ(nameOf(save), "take.LR");

  soundDocInfos r = record("take", fourcc("Sd2f"), 2, 2);
  r.loop.kind = 2;
  r.loop.loopCount = 1;
  r.loop.loopStart = 10;
  r.loop.loopEnd = 300;
  r.loop.loopFields[2] = 0xBEEF;
  writeRamp(&r);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "take.LR"));
  // The fork holds the loop beside the format resources libsndfile wrote
  // and reads back: sample size, rate and channels.
  kvres::Store fork;
  std::string why;
  ASSERT_TRUE(kvres::readStoreFile((folder_ / "._take.LR").string(), &fork, &why,
                                   kvres::StoreLayout::resourceFork))
      << why;
  EXPECT_GE(fork.count(fourcc("STR ")), 3);
  const kvres::Resource* loop = fork.find(fourcc("sdLL"), 1000);
  ASSERT_NE(loop, nullptr);
  const std::vector<uint8_t> expected = {0,  2, 0, 0, 0,  0, 0, 1, 0, 0,    0,
                                         10, 0, 0, 1, 44, 0, 0, 0, 0, 0xBE, 0xEF};
  ASSERT_EQ(loop->data.size(), 72u);
  EXPECT_EQ(std::vector<uint8_t>(loop->data.begin(), loop->data.begin() + 22), expected);
  EXPECT_EQ(std::count(loop->data.begin() + 22, loop->data.end(), 0), 50);

  soundDocInfos read = r;
  read.loop = SoundLoopBlock{};
  ASSERT_EQ(AUfile_GetInfos(&read, 1), 0);
  EXPECT_EQ(read.type, fourcc("Sd2f"));
  EXPECT_EQ(read.sampleRate, 44100.0);
  EXPECT_EQ(read.channels, 2);
  EXPECT_EQ(read.frames, 1000u);
  EXPECT_EQ(read.loop.kind, 2);
  EXPECT_EQ(read.loop.loopCount, 1);
  EXPECT_EQ(read.loop.loopStart, 10);
  EXPECT_EQ(read.loop.loopEnd, 300);

  // A loop resource that says no loop (negative kind, count 0) or lies
  // outside the file gives none.
  const struct
  {
    size_t at;
    std::vector<uint8_t> bytes;
  } damages[] = {{0, {0xFF, 0xFF}}, {6, {0, 0}}, {12, {0, 0, 0x10, 0}}, {8, {0xFF, 0, 0, 0}}};
  for (const auto& d : damages) {
    SCOPED_TRACE(d.at);
    kvres::Store damaged = fork;
    kvres::Resource changed = *loop;
    std::copy(d.bytes.begin(), d.bytes.end(), changed.data.begin() + long(d.at));
    damaged.put(changed);
    ASSERT_TRUE(kvres::writeStoreFile((folder_ / "._take.LR").string(), damaged, nullptr,
                                      kvres::StoreLayout::resourceFork));
    ASSERT_EQ(AUfile_GetInfos(&read, 1), 0);
    EXPECT_EQ(read.loop.loopCount, 0);
  }
}

TEST_F(AudioFiles, FramesScaleByThePlayRateAndChunksStayInside)
{
  soundDocInfos r = record("rate", fourcc("WAVE"), 2, 1, 4410);
  writeRamp(&r);
  soundDocInfos open = r;
  ExtAudioFileRef file = nullptr;
  ASSERT_EQ(AUfile_Open(&open, &file, 22050), 0);
  EXPECT_EQ(open.frames, 2205u);
  // A chunk near the end stops at the scaled frame count; the rest is 0.
  std::vector<float> chunk(300, 9.0f);
  const uint32_t got = AUfile_ReadChunk(file, &open, chunk.data(), 300, 2100);
  EXPECT_LE(got, 105u);
  EXPECT_GE(got, 100u);
  EXPECT_EQ(chunk[299], 0.0f);
  // The converter starts afresh at a seek: a few frames in, the ramp shows.
  EXPECT_NEAR(chunk[60], 2160.0 / 2205.0, 0.01);
  EXPECT_EQ(AUfile_ReadChunk(file, &open, chunk.data(), 300, 5000), 0u);
  EXPECT_EQ(AUfile_ReadChunk(file, &open, chunk.data(), 300, -1), 0u);
  AUfile_Dispose(&file);
  // Rates that are not finite or not positive are refused.
  for (double rate : {0.0, -44100.0, double(NAN), double(INFINITY)})
    EXPECT_NE(AUfile_Open(&open, &file, rate), 0);
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(ConvertSampleRateToDisk(&r, NAN, 0));
}

TEST_F(AudioFiles, LoopsReadBackAndMarkersPastTheEndAreRefused)
{
  // AIFF and WAVE markers give the loop fields 1 and 117; an SD2 file's
  // loop resource keeps the record's three fields.
  const struct
  {
    OSType type;
    uint16_t fields[3];
  } cases[] = {
      {fourcc("AIFF"), {1, 117, 0}}, {fourcc("WAVE"), {1, 117, 0}}, {fourcc("Sd2f"), {1, 117, 5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.type);
    soundDocInfos r = record("loop", c.type, 2, 2);
    r.loop.loopCount = 1;
    r.loop.loopStart = 100;
    r.loop.loopEnd = 900;
    r.loop.loopFields[0] = 1;
    r.loop.loopFields[1] = 117;
    r.loop.loopFields[2] = 5;
    writeRamp(&r);
    soundDocInfos read = r;
    read.loop = SoundLoopBlock{};
    ASSERT_EQ(AUfile_GetInfos(&read, 1), 0);
    EXPECT_EQ(read.type, c.type);
    EXPECT_EQ(read.loop.loopCount, 1);
    EXPECT_EQ(read.loop.loopStart, 100);
    EXPECT_EQ(read.loop.loopEnd, 900);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(read.loop.loopFields[k], c.fields[k]) << k;
    // Without the loop flag no loop is read.
    ASSERT_EQ(AUfile_GetInfos(&read, 0), 0);
    EXPECT_EQ(read.loop.loopCount, 0);
    // A loop past the end is not stored.
    r.loop.loopEnd = 5000;
    EXPECT_NE(AUfile_SaveLoops(&r), 0);
    ASSERT_EQ(AUfile_GetInfos(&read, 1), 0);
    EXPECT_EQ(read.loop.loopEnd, 900);
  }
  // CAF holds no loop here.
  soundDocInfos caf = record("loop", fourcc("caff"), 2, 1);
  writeRamp(&caf);
  caf.loop.loopCount = 1;
  caf.loop.loopEnd = 10;
  EXPECT_NE(AUfile_SaveLoops(&caf), 0);
}

TEST_F(AudioFiles, MissingDamagedAndEmptyFiles)
{
  soundDocInfos r = record("none.aif", fourcc("AIFF"), 2, 1);
  EXPECT_EQ(AUfile_GetInfos(&r, 1), -43);
  const std::string path = (folder_ / "junk.wav").string();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("RIFF\xff\xff\xff\xffWAVEfmt garbage", f);
  std::fclose(f);
  SetPString(r.name, "junk.wav");
  EXPECT_EQ(AUfile_GetInfos(&r, 1), -43);
  // A file without frames.
  soundDocInfos empty = record("empty", fourcc("WAVE"), 2, 1, 0);
  ExtAudioFileRef file = xCreateAccess_SoundFile(&empty, nullptr, 0, 0);
  ASSERT_NE(file, nullptr);
  xCloseAccess_SoundFile(&empty, &file);
  EXPECT_EQ(AUfile_GetInfos(&empty, 1), -1);
  // More than 16 channels cannot be written; an append past 4 GB is refused.
  soundDocInfos wide = record("wide", fourcc("WAVE"), 2, 1);
  wide.channels = 17;
  EXPECT_EQ(CreateOutputSoundFile(&wide, &file, nullptr), ioErr);
  soundDocInfos mono = record("big", fourcc("WAVE"), 2, 1);
  file = xCreateAccess_SoundFile(&mono, nullptr, 0, 0);
  ASSERT_NE(file, nullptr);
  float sample = 0;
  uint32_t counter = UINT32_MAX - 1;
  EXPECT_EQ(xWriteAccess_SoundFile(file, &sample, 1, &counter), -1);
  EXPECT_EQ(counter, UINT32_MAX - 1);
  xCloseAccess_SoundFile(nullptr, &file);
}

// A Sound Designer II recording is written as every replacement is, its
// resource fork beside it as the temporary file's companion: a recording
// over an older one replaces the file and its fork whole and leaves
// nothing else; where another user put a link to the user's notes at the
// recording's name or at "._NAME", or a pipe has that name, it is refused
// with its reason (said in an alert), the notes unchanged and nothing left
// behind. In a sticky folder every user may write to, and in a sticky
// group folder (setgid, its group's members may make names).
TEST_F(AudioFiles, Sd2fRecordingReplacesItsForkWholeOrIsRefusedLeavingNothing)
{
  const std::string notesText = "the user's private notes";
  std::ofstream(folder_ / "notes.txt") << notesText;
  auto names = [&] {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(folder_))
      all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  };
  static std::string alerted;
  const AlertDialogProc previous = SetAlertDialogProc([](int16_t, int16_t, ConstStringPtr text) {
    alerted = text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : "";
    return int16_t(1);
  });
  struct Case
  {
    const char* what;
    const char* name;  // where it is put
    bool needsRoot;
    void (*make)(const std::filesystem::path& at);
    const char* why;
  };
  const Case cases[] = {
      {"a pipe at the fork's name", "._take", false,
       [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
       "it is a pipe or a device, not a file"},
      {"another user's link at the fork's name", "._take", true,
       [](const std::filesystem::path& at) {
         std::filesystem::create_symlink("notes.txt", at);
         ASSERT_EQ(::lchown(at.c_str(), 12345, 12345), 0);
       },
       "it is reached through another user's link"},
      {"another user's link at the recording's name", "take", true,
       [](const std::filesystem::path& at) {
         std::filesystem::create_symlink("notes.txt", at);
         ASSERT_EQ(::lchown(at.c_str(), 12345, 12345), 0);
       },
       "it is reached through another user's link"},
  };
  for (const mode_t mode : {mode_t(01777), mode_t(03770)}) {
    SCOPED_TRACE(mode == 01777 ? "a sticky folder" : "a sticky group folder");
    ASSERT_EQ(::chmod(folder_.c_str(), mode), 0);
    for (const char* name : {"take", "._take"})
      std::filesystem::remove(folder_ / name);
    const std::vector<std::string> recorded = {"._take", "notes.txt", "take"};
    for (const uint32_t frames : {1000u, 500u}) {
      soundDocInfos r = record("take", fourcc("Sd2f"), 2, 1, frames);
      writeRamp(&r);
      EXPECT_EQ(names(), recorded);
      soundDocInfos read = r;
      ASSERT_EQ(AUfile_GetInfos(&read, 1), 0);
      EXPECT_EQ(read.frames, frames);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.needsRoot && ::geteuid() != 0)
        continue;
      for (const char* name : {"take", "._take"})
        std::filesystem::remove(folder_ / name);
      c.make(folder_ / c.name);
      const std::vector<std::string> before = names();
      alerted.clear();
      soundDocInfos r = record("take", fourcc("Sd2f"), 2, 1);
      ExtAudioFileRef file = xCreateAccess_SoundFile(&r, nullptr, 0, 0);
      EXPECT_EQ(file, nullptr);
      xCloseAccess_SoundFile(nullptr, &file);
      EXPECT_EQ(names(), before);
      EXPECT_EQ(alerted, std::string("The sound file could not be created: ") + c.why + ".");
      std::ifstream in(folder_ / "notes.txt");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), notesText);
    }
  }
  SetAlertDialogProc(previous);
}

// Where a record's file is made: inside the folder its reference names,
// beside the file it names, and never one folder up when the folder is
// missing (then nothing is made anywhere).
// A sound file named by a tree or chosen may be anything: what is not a
// regular file is refused at once with its reason, never waited on, and so
// is a pipe where a file libsndfile does not recognise may keep its
// resource fork ("._name", as SD2 files do).
TEST_F(AudioFiles, OnlyRegularFilesOpenAndTheOthersSayWhyAtOnce)
{
  soundDocInfos real = record("real.aif", fourcc("AIFF"), 2, 1);
  writeRamp(&real);
  const FileRef pipe = FileRef::fromPath((folder_ / "._junk.wav").string());
  ASSERT_EQ(::mkfifo(pipe.path().c_str(), 0600), 0);
  std::ofstream(folder_ / "junk.wav") << "no sound file at all";
  std::filesystem::create_directory(folder_ / "folder.wav");
  struct Case
  {
    const char* name;
    int32_t expected;
  };
  const Case cases[] = {
      {"._junk.wav", kvfs::kSpecialFileErr},
      {"folder.wav", notAFileErr},
      {"none.wav", fnfErr},
      {"junk.wav", fnfErr},  // its fork's place taken by the pipe
      {"real.aif", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExtAudioFileRef file = nullptr;
    int32_t err = 1;
    EXPECT_TRUE(FinishesWithoutWaitingOn(pipe, [&] {
      err = OpenInputSoundFile(FileRef::fromPath((folder_ / c.name).string()), &file, nullptr,
                               nullptr);
    }));
    EXPECT_EQ(err, c.expected);
    EXPECT_EQ(file != nullptr, c.expected == 0);
    AUfile_Dispose(&file);
  }
}

TEST_F(AudioFiles, CreatedWhereTheReferenceSays)
{
  std::filesystem::create_directories(folder_ / "sub");
  std::filesystem::create_directories(folder_ / "old");
  std::FILE* f = std::fopen((folder_ / "old" / "take.aif").c_str(), "wb");
  std::fclose(f);
  const std::string top = folder_.string();
  struct Case
  {
    const char* what;
    FileRef reference;
    const char* made;  // relative to the test folder, or null: nothing made
  };
  const Case cases[] = {
      {"an existing folder", FileRef::fromPath(top + "/sub"), "sub/take.wav"},
      {"a folder reference without a name", FileRef{top + "/sub", ""}, "sub/take.wav"},
      {"an existing file of another type", FileRef::fromPath(top + "/old/take.aif"),
       "old/take.wav"},
      {"a file chosen but not yet made", FileRef::fromPath(top + "/sub/take.wav"), "sub/take.wav"},
      {"a missing folder", FileRef::fromPath(top + "/nodir"), nullptr},
      {"a missing folder without a name", FileRef{top + "/nodir", ""}, nullptr},
      {"a missing folder inside a missing one", FileRef::fromPath(top + "/a/b"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    soundDocInfos r = record("take", fourcc("WAVE"), 2, 1);
    r.file = c.reference;
    ExtAudioFileRef file = xCreateAccess_SoundFile(&r, nullptr, 0, 0);
    EXPECT_EQ(file != nullptr, c.made != nullptr);
    xCloseAccess_SoundFile(nullptr, &file);
    std::vector<std::string> made;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder_))
      if (e.is_regular_file() && e.path().filename() == "take.wav")
        made.push_back(std::filesystem::relative(e.path(), folder_).string());
    EXPECT_EQ(made, c.made ? std::vector<std::string>{c.made} : std::vector<std::string>{});
    for (const std::string& m : made)
      std::filesystem::remove(folder_ / m);
  }
}

TEST_F(AudioFiles, ResampledCopyAndReplace)
{
  soundDocInfos r = record("src", fourcc("AIFF"), 2, 2, 4410);
  writeRamp(&r);
  ASSERT_TRUE(ConvertSampleRateToDisk(&r, 22050, 0));
  EXPECT_EQ(r.sampleRate, 44100);
  EXPECT_EQ(r.state, 3);
  soundDocInfos copy = record("src_RS.aif", fourcc("AIFF"), 2, 2);
  ASSERT_EQ(AUfile_GetInfos(&copy, 0), 0);
  EXPECT_EQ(copy.sampleRate, 22050);
  EXPECT_NEAR(double(copy.frames), 2205, 1);
  // Replacing a read-only source leaves it as it was, and no copy.
  const std::filesystem::path source = folder_ / "src.aif";
  std::filesystem::permissions(source, std::filesystem::perms(0444));
  EXPECT_FALSE(ConvertSampleRateToDisk(&r, 11025, 1));
  EXPECT_EQ(r.sampleRate, 44100);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "src_RS.aif"));
  // Replacing: the source takes the copy's contents and keeps its mode, no
  // copy remains.
  std::filesystem::permissions(source, std::filesystem::perms(0640));
  ASSERT_TRUE(ConvertSampleRateToDisk(&r, 11025, 1));
  EXPECT_EQ(nameOf(r), "src.aif");
  EXPECT_EQ(r.sampleRate, 11025);
  EXPECT_EQ(std::filesystem::status(source).permissions(), std::filesystem::perms(0640));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "src_RS"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "src_RS.aif"));
}

// MPEG-4 audio decodes through the movie layer: ALAC is lossless, so the
// samples are the 16-bit sine the ffmpeg tool encoded (1 kHz at 1/8, 48 kHz,
// half a second).
TEST_F(AudioFiles, Mpeg4SoundDecodesSeeksAndIsNeverWritten)
{
  const std::string path = (folder_ / "tone.m4a").string();
  const std::string make =
      "ffmpeg -nostdin -loglevel error -f lavfi -i "
      "sine=frequency=1000:sample_rate=48000:duration=0.5 -c:a alac '" +
      path + "'";
  if (std::system(make.c_str()) != 0)
    GTEST_SKIP() << "no ffmpeg tool to make the file";
  soundDocInfos r = record("tone.m4a", 0, 2, 1);
  ASSERT_EQ(AUfile_GetInfos(&r, 1), 0);
  EXPECT_EQ(r.type, fourcc("m4af"));
  EXPECT_EQ(r.sampleRate, 48000);
  EXPECT_EQ(r.channels, 1);
  EXPECT_EQ(r.bytesPerSample, 2);
  EXPECT_EQ(r.frames, 24000u);
  EXPECT_EQ(r.loop.loopCount, 0);

  auto expectSine = [](const std::vector<float>& got, int64_t first) {
    for (size_t i = 0; i < got.size(); ++i) {
      const double want =
          std::round(32767.0 * std::sin(2 * M_PI * 1000.0 * double(first + int64_t(i)) / 48000.0) /
                     8.0) /
          32768.0;
      ASSERT_NEAR(got[i], want, 2.0 / 32768.0) << "frame " << first + int64_t(i);
    }
  };
  ExtAudioFileRef file = nullptr;
  ASSERT_EQ(OpenInputSoundFile(FileRef::fromPath(path), &file, nullptr, nullptr), 0);
  std::vector<float> later(500), again(500), start(100);
  ASSERT_EQ(AUfile_Seek(file, 10000), 0);
  ASSERT_EQ(AUfile_Read(file, later.data(), 500), 500u);
  expectSine(later, 10000);
  ASSERT_EQ(AUfile_Seek(file, 0), 0);  // back: decoded again from the start
  ASSERT_EQ(AUfile_Read(file, start.data(), 100), 100u);
  expectSine(start, 0);
  ASSERT_EQ(AUfile_Seek(file, 10000), 0);
  ASSERT_EQ(AUfile_Read(file, again.data(), 500), 500u);
  EXPECT_EQ(again, later);
  EXPECT_EQ(AUfile_Seek(file, 24001), -1);
  ASSERT_EQ(AUfile_Seek(file, 23990), 0);
  EXPECT_EQ(AUfile_Read(file, again.data(), 500), 10u);  // stops at the end
  AUfile_Dispose(&file);

  // Read at half the rate: half the frames.
  ASSERT_EQ(AUfile_Open(&r, &file, 24000), 0);
  EXPECT_EQ(r.frames, 12000u);
  std::vector<float> half(12100);
  EXPECT_NEAR(double(AUfile_Read(file, half.data(), 12100)), 12000, 64);
  AUfile_Dispose(&file);

  // Loops cannot be stored in it: the file is left as it was. Saving the
  // record writes AIFF.
  const auto bytes = std::filesystem::file_size(path);
  r.loop.loopCount = 1;
  r.loop.loopStart = 10;
  r.loop.loopEnd = 100;
  EXPECT_EQ(AUfile_SaveLoops(&r), -1);
  EXPECT_EQ(std::filesystem::file_size(path), bytes);
  EXPECT_TRUE(AUfile_Put(&r, 0));
  EXPECT_EQ(r.type, fourcc("AIFF"));

  // Another name gives the general MPEG-4 type; a cut file gives an error.
  std::filesystem::copy_file(path, folder_ / "tone.mp4");
  soundDocInfos other = record("tone.mp4", 0, 2, 1);
  ASSERT_EQ(AUfile_GetInfos(&other, 0), 0);
  EXPECT_EQ(other.type, fourcc("mp4f"));
  std::filesystem::resize_file(folder_ / "tone.mp4", 2000);
  EXPECT_EQ(AUfile_GetInfos(&other, 0), -43);
}

TEST_F(AudioFiles, MixRendererAppendsItsOutputToTheRecordFile)
{
  std::vector<float> block(kRTworkBlockSize / sizeof(float));
  kvaudio::useManualBackend(true);
  RT_init(&gRTEffect, block.data(), nullptr);
  soundDocInfos r = record("rec", fourcc("WAVE"), 2, 2);
  gRTEffect.audioFile = xCreateAccess_SoundFile(&r, nullptr, 0, 1);
  ASSERT_NE(gRTEffect.audioFile, nullptr);
  gRTEffect.recordToFile = 1;
  gRTEffect.channels = 2;
  gRTEffect.framesPerFill = 256;
  gRTEffect.samplesPerFill = 512;
  gRTEffect.readIndex = 0;
  gRTEffect.writeIndex = 0;
  std::vector<float> out(512);
  for (int i = 0; i < 4; ++i)
    MyMixRenderer(&gRTEffect, out.data(), 256);
  EXPECT_EQ(gRTEffect.bytesRecorded, 4u * 256 * 4);
  xCloseAccess_SoundFile(&r, &gRTEffect.audioFile);
  EXPECT_EQ(gRTEffect.recordToFile, 0);
  ASSERT_EQ(AUfile_GetInfos(&r, 0), 0);
  EXPECT_EQ(r.frames, 1024u);
  RT_kill(&gRTEffect);
  kvaudio::useManualBackend(false);
}

// The reader fills its ring on a thread of its own, or, without a thread to
// spare, on the thread that opens the play (and then as it waits).
TEST_F(AudioFiles, DiskPlayDeliversTheFileThroughItsReader)
{
  for (int refused : {0, 1}) {
    SCOPED_TRACE(testing::Message() << refused << " starts refused");
    std::vector<float> block(kRTworkBlockSize / sizeof(float));
    kvaudio::useManualBackend(true);
    RT_init(&gRTEffect, block.data(), nullptr);
    soundDocInfos r = record("play", fourcc("AIFF"), -4, 1, 3000);
    r.type = fourcc("caff");
    writeRamp(&r);
    kvsys::refuseThreadStartsForTests(refused);
    ASSERT_TRUE(AUfile_openprepare(&r));
    EXPECT_EQ(gRTEffect.channels, 1u);
    EXPECT_EQ(gRTEffect.fillProc, AUfile_diskplayproc);
    // The test stands for the device that RT_start would start: a play that
    // ended before (an earlier test's) must not count as the end of this one.
    gRTEffect.done = 0;
    std::vector<float> out(1024);
    uint32_t total = 0;
    // The reader thread fills its ring in the background: on a busy machine
    // the first frames may take a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (total == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      gRTEffect.position = 0;
      AUfile_diskplayproc(&gRTEffect, out.data(), 1024);
      total = gRTEffect.lastFramesRead;
    }
    EXPECT_EQ(total, 1024u);
    if (total == 1024u) {
      EXPECT_EQ(out[10], 10.0f / 3000.0f);
      EXPECT_EQ(gRTEffect.position.load(), 1024u);
    }
    // Closed whatever the outcome: the reader thread must not outlive the test.
    AUfile_diskclose();
    EXPECT_EQ(gRTEffect.audioFile, nullptr);
    RT_kill(&gRTEffect);
    kvaudio::useManualBackend(false);
  }
}

TEST_F(AudioFiles, WaveformOverviewOfShortAndLongFiles)
{
  const uint8_t white[3] = {255, 255, 255};
  for (uint32_t frames : {100u, 20000u}) {
    SCOPED_TRACE(frames);
    soundDocInfos r = record("wave", fourcc("WAVE"), 2, 1, frames);
    writeRamp(&r);
    CGImageRef image = AUfile_BuildRepresentation(&r, 64, 32, 0xFF000000u, white);
    ASSERT_NE(image, nullptr);
    kvimg::Pixels px;
    ASSERT_TRUE(QZ_ImageCopyPixels(image, &px));
    QZ_ImageRelease(image);
    // Red pixels: columns that show a stroke, the highest and lowest row.
    int columns = 0, top = 32, bottom = -1;
    for (int x = 0; x < 64; ++x) {
      bool red = false;
      for (int y = 0; y < 32; ++y) {
        const uint8_t* p = px.argb.data() + (size_t(y) * 64 + x) * 4;
        if (p[1] == 255 && p[2] < 128 && p[3] < 128) {
          red = true;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
      columns += red;
    }
    // The ramp rises from 0 to 1: strokes from the centre line up to
    // 0.85 of the half height.
    EXPECT_LE(top, 4);
    EXPECT_LE(bottom, 16);
    // A file shorter than the 512 frames a column reads: every column reads
    // the whole file from its start.
    if (frames < 512) {
      EXPECT_EQ(columns, 64);
    }
  }
}

// Samples no file may hold, and what the output guard makes of them.
const std::vector<float> kHostile = {NAN, INFINITY, -INFINITY, 1e30f, 1.5f, -2.0f, 0.25f, -NAN};
const std::vector<float> kGuarded = {0.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 0.25f, 0.0f};

// A file's samples as libsndfile reads them (floats at full scale 1).
std::vector<float> fileSamples(const FileRef& ref)
{
  SF_INFO info{};
  SNDFILE* sf = sf_open(ref.path().c_str(), SFM_READ, &info);
  if (!sf)
    return {};
  std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
  sf_readf_float(sf, samples.data(), info.frames);
  sf_close(sf);
  return samples;
}

TEST_F(AudioFiles, EveryWriterPassesTheOutputGuard)
{
  const struct
  {
    OSType type;
    int16_t bytes;
    float tolerance;
  } formats[] = {{fourcc("caff"), -4, 0.0f},
                 {fourcc("WAVE"), 2, 1.0f / 16000},
                 {fourcc("AIFF"), 3, 1.0f / 4000000},
                 {fourcc("caff"), 4, 2e-7f}};
  // 100 stereo frames of the hostile samples, appended synchronously, through
  // the writer thread, saved whole from memory, or appended with the writer
  // asked for and no thread to spare for it.
  std::vector<float> samples(200);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = kHostile[i % kHostile.size()];
  for (const auto& f : formats) {
    for (int how = 0; how < 4; ++how) {
      SCOPED_TRACE(testing::Message()
                   << std::hex << f.type << std::dec << " " << f.bytes << " " << how);
      soundDocInfos r = record("guarded", f.type, f.bytes, 2, 100);
      if (how == 2) {
        AudioBufferList data{samples.data(), uint32_t(samples.size() * sizeof(float)), 2};
        ASSERT_EQ(AUfile_MemorySave(&r, nullptr, &data), 0);
      } else {
        kvsys::refuseThreadStartsForTests(how == 3 ? 1 : 0);
        ExtAudioFileRef file = xCreateAccess_SoundFile(&r, nullptr, 0, how == 0 ? 0 : 1);
        ASSERT_NE(file, nullptr);
        uint32_t bytes = 0;
        ASSERT_EQ(xWriteAccess_SoundFile(file, samples.data(), 100, &bytes), 0);
        xCloseAccess_SoundFile(&r, &file);
      }
      const std::vector<float> back = fileSamples(r.file);
      ASSERT_EQ(back.size(), samples.size());
      for (size_t i = 0; i < back.size(); ++i)
        ASSERT_NEAR(back[i], kGuarded[i % kGuarded.size()], f.tolerance) << i;
    }
  }
}

// A recording over a file the user has is written beside it and takes its
// place when closed: the file keeps its mode, a link stays a link to the
// file written, and a recording that cannot be put in place (the disk full
// at the end) leaves the old file and no temporary one.
TEST_F(AudioFiles, ARecordingReplacesAFileOnlyWhenClosedWhole)
{
  namespace fs = std::filesystem;
  fs::create_directories(folder_ / "store");
  const std::string old = "the user's old take";
  for (const char* path : {"store/real.wav", "private.wav"}) {
    std::FILE* f = std::fopen((folder_ / path).c_str(), "wb");
    std::fputs(old.c_str(), f);
    std::fclose(f);
  }
  fs::permissions(folder_ / "store/real.wav", fs::perms(0640));
  fs::permissions(folder_ / "private.wav", fs::perms(0600));
  fs::create_symlink("store/real.wav", folder_ / "linked.wav");
  const auto contents = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct
  {
    const char* name;
    const char* file;  // the file the samples reach
    fs::perms mode;
  } cases[] = {{"linked", "store/real.wav", fs::perms(0640)},
               {"private", "private.wav", fs::perms(0600)}};
  for (const auto& c : cases) {
    for (kvfs::WriteFault fault : {kvfs::WriteFault::noSpace, kvfs::WriteFault::none}) {
      for (uint16_t async : {0, 1}) {
        SCOPED_TRACE(testing::Message() << c.name << " fault " << int(fault) << " async " << async);
        soundDocInfos r = record(c.name, fourcc("WAVE"), 2, 1, 100);
        kvfs::setWriteFaultForTests(fault);
        ExtAudioFileRef file = xCreateAccess_SoundFile(&r, nullptr, 0, async);
        ASSERT_NE(file, nullptr);
        std::vector<float> samples(100, 0.25f);
        uint32_t bytes = 0;
        EXPECT_EQ(xWriteAccess_SoundFile(file, samples.data(), 100, &bytes), 0);
        const int32_t closed = xCloseAccess_SoundFile(&r, &file);
        kvfs::setWriteFaultForTests(kvfs::WriteFault::none);
        EXPECT_EQ(closed == 0, fault == kvfs::WriteFault::none);
        if (fault == kvfs::WriteFault::none)
          EXPECT_EQ(fileSamples(FileRef::fromPath((folder_ / c.file).string())).size(), 100u);
        else
          EXPECT_EQ(contents(folder_ / c.file), old);
        EXPECT_EQ(fs::status(folder_ / c.file).permissions(), c.mode);
        EXPECT_TRUE(fs::is_symlink(folder_ / "linked.wav"));
        size_t entries = 0;  // store, its real.wav, private.wav, linked.wav: no temporary
        for (const auto& e : fs::recursive_directory_iterator(folder_))
          entries += e.path().filename().string().front() == '.' ? 100 : 1;
        EXPECT_EQ(entries, 4u);
      }
    }
  }
}

TEST_F(AudioFiles, DiskPlayOfAFloatFileHoldingNaNReachesTheDeviceGuarded)
{
  // A float file written by libsndfile itself, NaN and infinities included.
  const FileRef ref = FileRef::fromPath((folder_ / "hostile.caf").string());
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
  SNDFILE* sf = sf_open(ref.path().c_str(), SFM_WRITE, &info);
  ASSERT_NE(sf, nullptr);
  std::vector<float> samples(4096);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = kHostile[i % kHostile.size()];
  ASSERT_EQ(sf_writef_float(sf, samples.data(), 4096), 4096);
  sf_close(sf);
  ASSERT_TRUE(std::isnan(fileSamples(ref).at(0)));  // libsndfile keeps the NaN

  std::vector<float> block(kRTworkBlockSize / sizeof(float));
  kvaudio::useManualBackend(true);
  RT_init(&gRTEffect, block.data(), nullptr);
  soundDocInfos r = record("hostile.caf", fourcc("caff"), -4, 1, 4096);
  ASSERT_EQ(AUfile_GetInfos(&r, 0), 0);
  ASSERT_TRUE(AUfile_openprepare(&r));
  // As RT_diskPlay starts it, without its modal wait: the test is the device.
  gRTEffect.framesPerFill = 1024;
  ASSERT_EQ(DefaultAU_Prepare(gRTEffect.outputUnit, 44100.0, 1), 0);
  gRTEffect.samplesPerFill = 1024;
  gRTEffect.stop = 0;
  RT_start(&gRTEffect, gRTEffect.outputUnit, r.frames, 0);
  std::vector<float> out(1024, -9.0f);
  gRTEffect.lastFramesRead = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (gRTEffect.lastFramesRead == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    gRTEffect.position = 0;
    ASSERT_TRUE(kvaudio::manualRender(out.data(), 1024));
  }
  ASSERT_EQ(gRTEffect.lastFramesRead, 1024u);
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i], kGuarded[i % kGuarded.size()]) << i;
  EXPECT_GE(kvaudio::streamGuardedSamples(gRTEffect.outputUnit->stream), 768u);
  DefaultAU_Stop(&gRTEffect);
  AUfile_diskclose();
  RT_kill(&gRTEffect);
  kvaudio::useManualBackend(false);
}

}  // namespace

}  // namespace audiofiles_test
