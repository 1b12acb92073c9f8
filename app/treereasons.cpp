#include "app/treereasons.h"

#include <algorithm>

#include "app/services.h"
#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "platform/decoder.h"
#include "platform/files.h"
#include "platform/movie.h"

namespace {

struct RefusalText
{
  KVtreeRefusal refusal;
  const char* label;
  const char* reason;
};

// The first entry also stands for a refusal the reader did not name.
constexpr RefusalText kRefusalTexts[] = {
    {KVtreeRefusal::cannotRead, "Cannot be read", "the file cannot be read"},
    {KVtreeRefusal::empty, "Empty file", "the file is empty"},
    {KVtreeRefusal::damaged, "Damaged", "the file is damaged"},
    {KVtreeRefusal::tooOld, "Format too old", "its format is too old"},
    {KVtreeRefusal::newer, "Newer format", "its format is newer than this program reads"},
    {KVtreeRefusal::notATree, "Not a tree file", "it is not a tree file"},
};

struct InputLabel
{
  const char* reason;
  const char* label;
};

using kvdecode::Outcome;
using kvdecode::reasonText;
constexpr bool kMovie = true;

// The input refusals a thumbnail says in a word or two: what a picture or
// a movie's frames cost, a picture whose bytes show its kind but cannot be
// read (damaged, cut short), a file whose bytes show no picture (text, an
// empty file, a page) unless its name says movie, a kind of picture the
// program does not read whatever its name, a movie that is damaged or cut
// short, a file named as a movie that holds none, a kind of movie the
// program does not read whatever its name, a folder, a pipe or a device
// (what it is, whatever its name says), a file that cannot be opened for
// reading, a movie still being written, a picture or movie whose file
// changed while it was read or since it was decoded ahead, and one that
// was not decoded this time (its decoder ended or did not start). Only a
// missing file is drawn as the default picture without a word.
const InputLabel kInputLabels[] = {
    {reasonText(Outcome::tooLarge), "Picture too large"},
    {reasonText(Outcome::tooSlow), "Picture too slow"},
    {reasonText(Outcome::tooMuchMemory), "Picture too costly"},
    {reasonText(Outcome::unreadable), "Picture damaged"},
    {reasonText(Outcome::notAPicture), "Not a picture"},
    {kInputNeitherText, "Not a picture"},
    {kInputTreeText, "A tree file"},
    {reasonText(Outcome::pictureKindNotRead), "Picture kind not read"},
    {reasonText(Outcome::tooLarge, kMovie), "Movie too large"},
    {reasonText(Outcome::tooSlow, kMovie), "Movie too slow"},
    {reasonText(Outcome::tooMuchMemory, kMovie), "Movie too costly"},
    {reasonText(Outcome::unreadable, kMovie), "Movie damaged"},
    {reasonText(Outcome::notAMovie, kMovie), "Not a movie"},
    {kInputFolderPictureText, "A folder"},
    {kInputFolderMovieText, "A folder"},
    {kInputSpecialPictureText, "Pipe or device"},
    {kInputSpecialMovieText, "Pipe or device"},
    {reasonText(Outcome::kindNotRead, kMovie), "Movie kind not read"},
    {kInputCannotBeReadText, "Cannot be read"},
    // Failures of the moment: the file is tried again when shown again.
    {reasonText(Outcome::changed), "Picture changed"},
    {kMovieChangedText, "Movie changed"},
    {reasonText(Outcome::decoderStopped), "Picture not decoded"},
    {reasonText(Outcome::noDecoder), "Picture not decoded"},
    {kvmovie::kBeingWrittenText, "Movie being written"},
    {reasonText(Outcome::decoderStopped, kMovie), "Movie not decoded"},
    {reasonText(Outcome::noDecoder, kMovie), "Movie not decoded"},
};

const RefusalText& textOf(KVtreeRefusal refusal)
{
  for (const RefusalText& t : kRefusalTexts)
    if (t.refusal == refusal)
      return t;
  return kRefusalTexts[0];
}

// Why a file did not open, in a few words; empty for a failure that says
// nothing a user could act on. Beyond a file that is not there, the words
// are the file layer's own reasons, as every other failure says them: a
// disk that answers with an error says so, never that the file is gone.
std::string openFailure(OSErr err)
{
  switch (err) {
    case fnfErr:
      return "it is not there";
    case ioErr:
    case permErr:
    case bdNamErr:
    case notAFileErr:
    case kvfs::kSpecialFileErr:
    case kvfs::kNoAnswerErr:
    case kvfs::kChangedErr:
      return App_FileFailureText(err, false);
    default:
      return {};
  }
}

// What the reader knows more than the kind of refusal.
std::string detailOf(const KVfileProblem& problem, int16_t version)
{
  switch (problem.refusal) {
    case KVtreeRefusal::damaged:
      return std::string(problem.what ? problem.what : "unreadable") + ", at byte " +
             std::to_string(problem.offset);
    case KVtreeRefusal::tooOld:
    case KVtreeRefusal::newer:
      return "version " + std::to_string(version) + "; this program reads versions " +
             std::to_string(kFirstReadTreeVersion) + " to " + std::to_string(kTreeVersion);
    case KVtreeRefusal::cannotRead:
      return openFailure(problem.openError);
    default:
      return {};
  }
}

}  // namespace

const char* Browser_RefusalLabel(KVtreeRefusal refusal)
{
  return textOf(refusal).label;
}

const char* Browser_InputRefusalLabel(const std::string& reason)
{
  // A reason may end with what more is known, in parentheses ("it cannot
  // be read (permission denied)"): its label is the reason's without it.
  const size_t detail = reason.ends_with(')') ? reason.rfind(" (") : std::string::npos;
  for (const std::string& said : {reason, reason.substr(0, detail)})
    for (const InputLabel& l : kInputLabels)
      if (said == l.reason)
        return l.label;
  return nullptr;
}

std::string Browser_RefusalReason(const KVfileProblem& problem, int16_t version)
{
  const std::string detail = detailOf(problem, version);
  const std::string reason = textOf(problem.refusal).reason;
  return detail.empty() ? reason : reason + " (" + detail + ")";
}

std::vector<std::string> Browser_AllLabels()
{
  std::vector<std::string> labels;
  auto add = [&labels](const char* label) {
    if (std::find(labels.begin(), labels.end(), label) == labels.end())
      labels.emplace_back(label);
  };
  for (const RefusalText& t : kRefusalTexts)
    add(t.label);
  for (const InputLabel& l : kInputLabels)
    add(l.label);
  return labels;
}
