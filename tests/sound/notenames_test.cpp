// Note names, semitone labels, note tags in file names, sample lists of one
// instrument gathered from a folder, and scale conversion tables.
#include "sound/notenames.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../platform/tempfolder.h"
#include "foundation/iodata.h"
#include "sound/audiofiles.h"
#include "sound/sequencer.h"

namespace notenames_test {

namespace {

// The first byte of a Str255 is the length and no terminator follows the text, so the size has to
// be passed on explicitly.
std::string text(ConstStringPtr s)
{
  return {reinterpret_cast<const char*>(s + 1), s[0]};
}

// Writes the length byte and then the characters, with no terminator. t may hold at most 255
// characters, the most one length byte can count.
void set(Str255 s, const std::string& t)
{
  s[0] = uint8_t(t.size());
  std::memcpy(s + 1, t.data(), t.size());
}

// Splits a key into pitch class and octave, with key 0 in octave -2: 69 gives 69 % 12 = 9 and 69 /
// 12 - 2 = 3, hence A3.
std::string nameOf(int note)
{
  Str255 s;
  buildnotename(int16_t(note % 12), int16_t(note / 12 - 2), s);
  return text(s);
}

TEST(NoteNames, NamesAndLabels)
{
  EXPECT_EQ(nameOf(60), "C3");
  EXPECT_EQ(nameOf(0), "C-2");
  EXPECT_EQ(nameOf(69), "A3");
  Str255 s;
  SetSemitonesString(12.0, s);
  EXPECT_EQ(text(s), "Semitones C-1");  // note 60, octave 12 / 12 - 2
  set(s, "x ");
  // Appends to the text already in s. A value slightly below zero still gives C in octave -2, not
  // the note below it.
  AddSemitonesString(-0.2, s);
  EXPECT_EQ(text(s), "x C-2");
}

TEST(NoteNames, TagsInNames)
{
  // 1 stands for a plain note letter, 2 for an accidental, 0 for no tag. A lower-case b before a
  // digit counts as a flat sign.
  EXPECT_EQ(isnotetag('C', '3'), 1);
  EXPECT_EQ(isnotetag('#', 'O'), 2);
  EXPECT_EQ(isnotetag('b', '1'), 2);
  EXPECT_EQ(isnotetag('H', '1'), 0);
  EXPECT_EQ(isnotetag('C', 'x'), 0);
  // The separator before the tag, underscore or space, goes with it.
  for (const char* name : {"Bass_C#2", "Bass C2"}) {
    Str255 s;
    set(s, name);
    RemoveNotag(s);
    EXPECT_EQ(text(s), "Bass") << name;
  }
  // A name that is nothing but a tag's tail stays whole.
  Str255 shortName;
  set(shortName, "#2");
  RemoveNotag(shortName);
  EXPECT_EQ(text(shortName), "#2");

  Str255 buf, pat;
  set(buf, "abcabc");
  set(pat, "bc");
  // Searches from the end. Slot 0 holds the length, so "bc" sits at 2 and 5, and the later one is
  // returned.
  EXPECT_EQ(Rfindinbuffer(buf, buf[0], pat, pat[0]), 5);
  set(pat, "bcd");
  EXPECT_EQ(Rfindinbuffer(buf, buf[0], pat, pat[0]), -1);

  Str255 scratch;
  struct Case
  {
    const char* name;
    int16_t note;
  };
  // The last tag in the name decides: "Pad E2 and A1" gives A1 = 9 + 12 x 3 = 45, not E2 = 52.
  for (const Case& c : {Case{"Strings C3.aif", 60}, Case{"Piano C#3", 61},
                        Case{"Pad E2 and A1", 45}, Case{"Nothing", -1}}) {
    set(buf, c.name);
    EXPECT_EQ(NameHasNote(buf, scratch), c.note) << c.name;
  }
  set(buf, "C3 Strings C3.aif");
  // Only the last C3 is rewritten; the one at the start stays.
  ASSERT_TRUE(BuildSampleNotedName(buf, 60, 61));
  EXPECT_EQ(text(buf), "C3 Strings C#3.aif");
  // The name now carries note 61, so a request to replace 70 is refused.
  EXPECT_FALSE(BuildSampleNotedName(buf, 70, 61));

  Str255 out;
  set(buf, "Piano3_c#.aif");
  // The octave digit stands before the letter here. It moves behind it, the letter becomes a
  // capital and the extension stays last.
  LogicREORDERNOTENAME(buf, out);
  EXPECT_EQ(text(out), "Piano C#3.aif");
  set(buf, "Piano 4 d");
  LogicREORDERNOTENAME(buf, out);
  EXPECT_EQ(text(out), "Piano  D4");
  set(buf, "045Flute.wav");
  REORDERnumber(buf, out);
  EXPECT_EQ(text(out), "Flut  45.wav");  // the rest's last character overwritten
  set(buf, "Flute.wav");
  // Without a leading number the name comes through unchanged.
  REORDERnumber(buf, out);
  EXPECT_EQ(text(out), "Flute.wav");
}

// Parallel arrays: keys[i] belongs to files[i]. max must not exceed their 200 entries, since only
// bare pointers are handed over.
struct Lists
{
  std::vector<FileRef> files = std::vector<FileRef>(200);
  std::vector<uint8_t> keys = std::vector<uint8_t>(200);
  int16_t build(const FileRef& chosen, int32_t max = 200)
  {
    return BuildNotedSoundFileList(chosen, files.data(), keys.data(), max);
  }
};

TEST(NoteNames, SampleListsOfOneInstrument)
{
  TempFolder folder;
  for (int note = 0; note < 128; ++note)
    folder.write("Strings " + nameOf(note) + ".aif", "x");
  Lists l;
  // All 128 notes have files, but only keys 0 to 120 are listed, in key order.
  ASSERT_EQ(l.build(folder.ref("Strings C3.aif")), 121);
  for (int i = 0; i < 121; ++i) {
    EXPECT_EQ(l.keys[size_t(i)], i);
    EXPECT_EQ(l.files[size_t(i)].name, "Strings " + nameOf(i) + ".aif");
  }
  EXPECT_EQ(l.build(folder.ref("Strings C3.aif"), 10), 10);

  TempFolder numbered;
  for (int n : {5, 11, 45, 119, 120})
    numbered.write("Horn " + std::to_string(n) + ".wav", "x");
  // The number itself becomes the key; 5 and 120 are left out, while 11 and 119 still count.
  ASSERT_EQ(l.build(numbered.ref("Horn 45.wav")), 3);
  EXPECT_EQ(l.keys[0], 11);
  EXPECT_EQ(l.keys[2], 119);

  TempFolder plain;
  for (const char* n : {"a.aif", "b.wav", "c.txt", "d.aif"})
    plain.write(n, "x");
  // With neither note nor number in the names, the three audio files get keys spaced 28 apart from
  // 24.
  ASSERT_EQ(l.build(plain.ref("a.aif")), 3);
  EXPECT_EQ(l.keys[0], 24);
  EXPECT_EQ(l.keys[1], 52);
  EXPECT_EQ(l.keys[2], 80);
}

TEST(NoteNames, ReorderListsTheCurrentAudioTypes)
{
  TempFolder folder;
  for (const char* n : {"a.aif", "b.wav", "c.mp3", "d.m4a", "e.snd", "f.txt"})
    folder.write(n, "x");
  // Lists with whichever types were set last, so each call depends on the setter before it. Unused
  // slots keep empty names and are skipped; sorting makes the folder's order irrelevant.
  const auto listed = [&] {
    std::vector<FileRef> list(8);
    EXPECT_EQ(ReorderSoundFileList(folder.root(), list.data(), 8), 0);
    std::vector<std::string> names;
    for (const FileRef& f : list)
      if (!f.name.empty())
        names.push_back(f.name);
    std::sort(names.begin(), names.end());
    return names;
  };
  // The full list as the caller set it: MP3, MPEG-4 audio and AU files too.
  GetSupportedAudioTypes();
  EXPECT_EQ(listed(), (std::vector<std::string>{"a.aif", "b.wav", "c.mp3", "d.m4a", "e.snd"}));
  // The short list: AIFF and WAVE here.
  GetSupportedCoreAudioTypes();
  EXPECT_EQ(listed(), (std::vector<std::string>{"a.aif", "b.wav"}));
  // No list set: the full one.
  gIOdata.typeCount = 0;
  EXPECT_EQ(listed().size(), 5u);
}

TEST(NoteNames, ConversionTables)
{
  HarmonicKeys table;
  SetHarmonicScales(&table, 0, 0);
  BuildConversionTable(&table, 1);  // major to minor, degree for degree
  // The third degree drops from E (64) to E flat (63), while the root stays.
  EXPECT_EQ(table.nearest[64], 63);
  EXPECT_EQ(table.nearest[60], 60);
  BuildConversionTable(&table, 11);
  for (int k = 0; k < 128; ++k)
    EXPECT_EQ(table.nearest[k], k);
  SetHarmonicScales(&table, 0, 11);
  BuildConversionTable(&table, 14);  // 3 degrees: index (int)(k x 3/12 + 0.49)
  // Key 4 gives int(4 x 0.25 + 0.49) = 1, the second degree, 4 semitones above the 11 set before.
  EXPECT_EQ(table.nearest[4], 11 + 4);
  EXPECT_EQ(table.nearest[127], 127);  // held to the key range
}

}  // namespace

}  // namespace notenames_test
