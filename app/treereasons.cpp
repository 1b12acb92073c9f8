#include "app/treereasons.h"

#include <cstdio>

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

const RefusalText& textOf(KVtreeRefusal refusal)
{
  for (const RefusalText& t : kRefusalTexts)
    if (t.refusal == refusal)
      return t;
  return kRefusalTexts[0];
}

// Why a file did not open, in a few words; empty for a failure that says
// nothing a user could act on.
std::string openFailure(OSErr err)
{
  switch (err) {
    case fnfErr:
      return "it is not there";
    case permErr:
      return "permission denied";
    case notAFileErr:
      return "it is not a regular file";
    default:
      return {};
  }
}

}  // namespace

const char* Browser_RefusalLabel(KVtreeRefusal refusal)
{
  return textOf(refusal).label;
}

std::string Browser_RefusalReason(const KVfileProblem& problem, int16_t version)
{
  std::string text = textOf(problem.refusal).reason;
  char detail[160] = "";
  switch (problem.refusal) {
    case KVtreeRefusal::damaged:
      std::snprintf(detail, sizeof detail, "%s, at byte %zu",
                    problem.what ? problem.what : "unreadable", problem.offset);
      break;
    case KVtreeRefusal::tooOld:
    case KVtreeRefusal::newer:
      std::snprintf(detail, sizeof detail, "version %d; this program reads versions %d to %d",
                    int(version), int(kFirstReadTreeVersion), kTreeVersion);
      break;
    case KVtreeRefusal::cannotRead:
      std::snprintf(detail, sizeof detail, "%s", openFailure(problem.openError).c_str());
      break;
    default:
      break;
  }
  if (detail[0] != 0)
    text += std::string(" (") + detail + ")";
  return text;
}
