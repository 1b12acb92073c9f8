// Sequence files ('smas', 3184 bytes) and custom scale files ('csca', 26
// bytes), big-endian, field by field.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/appshell.h"
#include "foundation/bigendian.h"
#include "foundation/filenames.h"
#include "foundation/iodata.h"
#include "sound/sequencer.h"
#include "ui/filedialogs.h"

namespace {

constexpr char kOpenSequencePrompt[] = "Open Sequence";
constexpr char kSaveScalePrompt[] = "Save Custom Scale ...";
constexpr char kOpenScalePrompt[] = "Open Custom Scale file...";

// Writes a length byte and then the characters, with no terminating zero: "Untitled" gives 8 and
// eight characters. The destination must have room for one byte more than the text, which is cut
// at 255 because the length is a single byte.
void setPascal(unsigned char* pascal, const char* text)
{
  const size_t n = std::min<size_t>(std::strlen(text), 255);
  pascal[0] = uint8_t(n);
  std::memcpy(pascal + 1, text, n);
}

// Fields of a stored sequence that could index past the record's arrays or
// divide by zero are refused before anything is taken.
bool storedSequenceIsSound(const unsigned char* bytes, int64_t size)
{
  // These fixed offsets are read without a size test, so the caller must first make sure that the
  // bytes before the notes are present.
  const int32_t count = be::get_i32(bytes + 8);
  if (count < 0 || count > kSeqMaxNotes)
    return false;
  // A file may be shorter than kSeqFileSize as long as it holds the notes it counts. The count is
  // bounded first, so the product here stays small.
  if (size < kSeqNotesAt + int64_t(kSeqNoteSize) * count)
    return false;
  if (be::get_u16(bytes + 2) > 11)
    return false;
  if (!std::isfinite(be::get_f64(bytes + 12)))  // the tempo
    return false;
  const uint16_t customCount = be::get_u16(bytes + 96);
  if (customCount < 1 || customCount > 12)
    return false;
  // All twelve degrees are tested, including those beyond customCount, since all twelve are copied
  // into the sequence.
  for (int i = 0; i < 12; ++i)
    if (bytes[98 + i] > 11)
      return false;
  return true;
}

void readNote(const unsigned char* p, SeqNote* note)
{
  note->start = be::get_u32(p);
  note->end = be::get_u32(p + 4);
  // A key above 127 is lowered rather than refused, which keeps the drawn line within the image's
  // height.
  note->key = std::min<uint8_t>(p[8], 127);
  note->velocity = p[9];
  note->selected = p[10];
  note->flag = p[11];
}

void messageFailure()
{
  PlayAlertSound();
}

}  // namespace

// Clearing the whole block first makes the output depend on the sequence alone: unused note slots
// and bytes 92 and 93, which no field fills, are written as zero. The offsets must stay in step
// with SmallSequencerFromBytes.
void SmallSequencerToBytes(const SmallSequencer& seq, unsigned char out[kSeqFileSize])
{
  std::memset(out, 0, kSeqFileSize);
  be::put_u16(out, seq.kind);
  be::put_u16(out + 2, seq.root);
  be::put_i16(out + 4, seq.measures);
  be::put_i16(out + 6, seq.beats);
  // The clamped count is what gets stored, so the count in the file agrees with the notes that
  // follow it.
  const int32_t count = std::clamp(seq.noteCount, 0, kSeqMaxNotes);
  be::put_i32(out + 8, count);
  be::put_f64(out + 12, seq.tempo);
  std::memcpy(out + 20, seq.options, 70);
  be::put_u16(out + 90, seq.option1);
  be::put_u16(out + 94, seq.option3);
  be::put_u16(out + 96, seq.customCount);
  std::memcpy(out + 98, seq.customDegrees, 12);
  for (int32_t i = 0; i < count; ++i) {
    unsigned char* p = out + kSeqNotesAt + kSeqNoteSize * i;
    const SeqNote& note = seq.notes[i];
    be::put_u32(p, note.start);
    be::put_u32(p + 4, note.end);
    p[8] = note.key;
    p[9] = note.velocity;
    p[10] = note.selected;
    p[11] = note.flag;
  }
}

bool SmallSequencerFromBytes(SmallSequencer* seq, const unsigned char* bytes, int64_t size)
{
  // The order matters: the size is tested before storedSequenceIsSound reads the header. A refusal
  // leaves the sequence as it was.
  if (!bytes || size < kSeqNotesAt || !storedSequenceIsSound(bytes, size))
    return false;
  seq->kind = be::get_u16(bytes);
  seq->root = be::get_u16(bytes + 2);
  seq->measures = be::get_i16(bytes + 4);
  seq->beats = be::get_i16(bytes + 6);
  seq->noteCount = be::get_i32(bytes + 8);
  seq->tempo = be::get_f64(bytes + 12);
  std::memcpy(seq->options, bytes + 20, 70);
  seq->option1 = be::get_u16(bytes + 90);
  seq->option3 = be::get_u16(bytes + 94);
  seq->customCount = be::get_u16(bytes + 96);
  std::memcpy(seq->customDegrees, bytes + 98, 12);
  for (int32_t i = 0; i < seq->noteCount; ++i)
    readNote(bytes + kSeqNotesAt + kSeqNoteSize * i, &seq->notes[i]);
  // Beats are raised before the measures are fitted to the last note, which
  // divides by them.
  seq->beats = std::max<int16_t>(seq->beats, 1);
  seq->measures = std::max<int16_t>(seq->measures, 1);
  if (seq->noteCount > 0) {
    // Computed in 64 bits and at least one beat long, so the division below is defined.
    const int64_t measureTicks = int64_t(seq->beats) * kSeqTicksPerBeat;
    const int64_t needed = seq->notes[seq->noteCount - 1].end / measureTicks;
    // The measures can only grow here, and stop at the largest int16_t. With 4 beats a measure and
    // a stored value of 2, a last note ending at beat 20 gives 5; one ending at beat 4 leaves 2.
    seq->measures = int16_t(std::clamp<int64_t>(needed, seq->measures, INT16_MAX));
  }
  return true;
}

// Writes the full fixed size whatever the note count. The sequence takes over the record only
// after the write succeeds, so after a failure it still refers to its earlier file; the record's
// type is set either way.
bool SmallSequencer_Write(SmallSequencer* seq, frefinfos* record)
{
  record->type = kSeqFileType;
  unsigned char bytes[kSeqFileSize];
  SmallSequencerToBytes(*seq, bytes);
  if (!xWriteBuffer(bytes, kSeqFileSize, record->parent, record->name, kSeqFileType, kSeqCreator)) {
    messageFailure();
    return false;
  }
  seq->file = *record;
  seq->file.state = 3;
  return true;
}

// With a null record the user picks the file, otherwise the given one is read without a dialog. A
// cancel, an unreadable file or refused contents give false and leave the sequence untouched.
bool SmallSequencer_Read(SmallSequencer* seq, frefinfos* record)
{
  frefinfos chosen;
  if (!record) {
    chosen.type = kSeqFileType;
    SetUpNavUserDatas(&gIOdata, 0, kSeqCreator, kSeqFileType);
    // The hook calls this function back with a record of its own, so it takes the path without a
    // dialog.
    gIOdata.previewHook = mySEQPreviewHookProc;
    setPascal(gIOdata.prompt, kOpenSequencePrompt);
    if (!xEFILE_GET(chosen))
      return false;
    record = &chosen;
  }
  FileRef ref;
  if (!App_frefinfos2fSRef(*record, &ref))
    return false;
  const auto bytes = xReadBuffer(ref);
  if (!bytes || !SmallSequencerFromBytes(seq, bytes->data(), int64_t(bytes->size())))
    return false;
  // The record is copied because it may point at the local one filled by the dialog.
  seq->file = *record;
  seq->file.state = 3;
  return true;
}

// Reads a few header fields without decoding notes. The results are written only once the size is
// known to cover the header, so on false the caller's variables keep their values.
bool SmallSequencer_ReadInfos(const frefinfos* record, uint16_t* option3, uint16_t* beats,
                              double* tempo)
{
  FileRef ref;
  if (!record || !App_frefinfos2fSRef(*record, &ref))
    return false;
  const auto bytes = xReadBuffer(ref);
  if (!bytes || bytes->size() < size_t(kSeqNotesAt))
    return false;
  const unsigned char* p = bytes->data();
  // The beats returned are those of the whole sequence: 8 measures of 4 give 32. Two int16_t
  // values multiply within int32_t, and the product is then held to 65535 to fit the result.
  const int32_t measures = std::max<int16_t>(be::get_i16(p + 4), 1);
  const int32_t perMeasure = std::max<int16_t>(be::get_i16(p + 6), 1);
  *option3 = be::get_u16(p + 94);
  *beats = uint16_t(std::min(measures * perMeasure, 0xFFFF));
  *tempo = be::get_f64(p + 12);
  return true;
}

bool CustomScaleFromBytes(const unsigned char* bytes, int64_t size, uint16_t scale[13])
{
  if (!bytes || size < kCustomScaleFileSize)
    return false;
  // Decoded into a local array first, so a refused file leaves the caller's scale unchanged. Entry
  // 0 must be 1 to 12 and the other twelve 0 to 11.
  uint16_t read[13];
  for (int i = 0; i < 13; ++i)
    read[i] = be::get_u16(bytes + 2 * i);
  if (read[0] < 1 || read[0] > 12)
    return false;
  for (int i = 1; i <= 12; ++i)
    if (read[i] > 11)
      return false;
  std::memcpy(scale, read, sizeof read);
  return true;
}

// With a file reference the scale goes straight to that name and folder; without one the user is
// asked, and a cancel writes nothing and gives no alert.
void CustomScale_Write(const uint16_t scale[13], const FileRef* ref)
{
  frefinfos record;
  record.type = kCustomScaleType;
  if (ref) {
    record.parent = ref->parentRef();
    setPascal(record.name, ref->name.substr(0, 63).c_str());
  } else {
    setPascal(record.name, "Untitled");
    setPascal(gIOdata.prompt, kSaveScalePrompt);
    // The dialog settings are global, so a hook set for an earlier open dialog would otherwise
    // still be in place.
    gIOdata.previewHook = nullptr;
    if (!xEFILE_PUT(record))
      return;
  }
  unsigned char bytes[kCustomScaleFileSize];
  for (int i = 0; i < 13; ++i)
    be::put_u16(bytes + 2 * i, scale[i]);
  if (!xWriteBuffer(bytes, kCustomScaleFileSize, record.parent, record.name, kCustomScaleType,
                    kSeqCreator))
    messageFailure();
}

// A given reference is read directly, and a null one brings up the open dialog. The scale changes
// only when the result is true.
bool CustomScale_Read(const FileRef* ref, uint16_t scale[13])
{
  FileRef file;
  if (ref)
    file = *ref;
  else {
    frefinfos record;
    record.type = kCustomScaleType;
    SetUpNavUserDatas(&gIOdata, 0, kSeqCreator, kCustomScaleType);
    gIOdata.previewHook = GenericPreviewHookProc;
    setPascal(gIOdata.prompt, kOpenScalePrompt);
    if (!xEFILE_GET(record) || !App_frefinfos2fSRef(record, &file))
      return false;
  }
  const auto bytes = xReadBuffer(file);
  // The test of bytes comes first so that a failed read is not dereferenced.
  return bytes && CustomScaleFromBytes(bytes->data(), int64_t(bytes->size()), scale);
}
