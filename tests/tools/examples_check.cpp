// Checks the example trees of a folder as a user browsing them sees them:
// every tree file under FOLDER is read with arb_READ (the default picture
// from RESOURCES standing in for inputs without a file, as at start-up) and
// rendered at 160 x 120, the size of a browser thumbnail, on one thread.
//
// Usage: examples_check FOLDER RESOURCES [--catalog] [--against DIR]
//                       [--min-percent P] [--pictures DIR]
//   --catalog      FOLDER is the "Catalog" folder: every built member of
//                  every family must have its tree, "<id> <name>.kovr" in
//                  the family's folder ("f21"), and no tree may be a
//                  near-copy of another member's tree or of a plain feed
//   --against DIR  the trees under DIR (the "Catalog") are rendered too, and
//                  every tree of FOLDER that copies one of them is reported
//   --min-percent  the share of trees that must show something (default 100)
//   --pictures DIR writes every render of FOLDER as DIR/<tree path>.ppm
//                  (binary PPM), for contact sheets
//
// A tree "shows something" when the largest standard deviation of its red,
// green and blue channels (0..1) is above 0.02; the members that are one
// value by nature (a constant) are excepted, each named in kFlatByNature.
// A tree is "dark" when four fifths of its pixels or more have no channel at
// 0.3 or above: mostly black or deep navy, not only near-black. The members
// that draw scattered lights on black by nature, shown where they read, are
// excepted, each named in kDarkByNature.
//
// Near-copies are compared on the pictures shrunk to 20 x 15 (8 x 8 blocks
// averaged), three ways:
// - "copy =": the pictures differ by a root mean square under 0.02 per
//   channel: the same picture;
// - "copy ~": the pictures, each less its mean colour, correlate at 0.97 or
//   more: the same picture but for its brightness and contrast, as a member
//   that barely changes its feed gives;
// - "alike": the grey levels of the pictures (their luminance), each less
//   its mean, correlate at 0.95 or more, or at -0.95 or less: the same
//   shapes in other colours, a recolouring or an inverted palette.
// In the Catalog, the first two fail the check for any two trees (the second
// for two trees of one family, or a tree and the tree of a plain feed,
// kFeedTrees); the compiled-tree member, whose sub-tree holds members of its
// family, and the members flat by nature are left out of them. "alike" pairs
// of the Catalog, and copies of a tree under --against, are reported and
// counted, not failed: trees of different members may share their shapes.
// Outside the Catalog (the "Gallery") every near-copy of two trees of FOLDER,
// "alike" included, fails: no two gallery trees show one picture first.
// An animated tree (two keys or more) is rendered at eight frames spread over
// its length as well; each must show something and differ from the one
// before it (by a root mean square of 0.01), so that the animation changes
// over its whole length.
//
// Prints one line per tree that falls short ("flat f21/0 Ax+By+C.kovr sd
// 0.0043", "dark ... share 0.93", "copy f33/28 ... = f33/29 ... rmse 0.0000",
// "copy f43/5 ... ~ f23/19 ... correlation 0.988", "alike f11/14 ... ~
// f11/8 ... structure 0.981", "still Gallery.kovr frames 450 525 rmse
// 0.0000"), per unreadable tree and per missing member, then "trees N flat F
// dark D copies C alike A still S shows-percent P seconds T" (C the failing
// near-copies, A the reported ones). Exit status 0 when every tree was read,
// no member is missing, none is dark, a failing near-copy or still, and the
// share is reached; 1 otherwise; 2 for bad arguments.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "document/animation.h"
#include "document/campath.h"
#include "document/engineapi.h"
#include "document/inputslots.h"
#include "document/startworld.h"
#include "document/treefile.h"
#include "engine/catalog.h"
#include "engine/render.h"
#include "engine/tables.h"
#include "foundation/appshell.h"
#include "imaging/qzbitmaps.h"
#include "tests/tools/toolargs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 160;
constexpr int kHeight = 120;
// The picture two trees are compared on: 8 x 8 blocks averaged.
constexpr int kBlock = 8;
constexpr int kSmallWidth = kWidth / kBlock;
constexpr int kSmallHeight = kHeight / kBlock;

constexpr double kMinDeviation = 0.02;
// A pixel is dark when none of its channels reaches 0.3 (deep navy, 64 of
// 255 in blue, is dark; pure blue is not); a picture is dark when four
// fifths of its pixels are.
constexpr double kDarkLevel = 0.3;
constexpr double kDarkShare = 0.8;
constexpr double kCopyRmse = 0.02;
constexpr double kAlikeCorrelation = 0.97;
constexpr double kAlikeStructure = 0.95;
constexpr double kStillRmse = 0.01;
constexpr int kFramesChecked = 8;

// Members that are one value by nature: their tree is one colour.
struct FlatMember
{
  const char* family;
  int id;
  const char* what;
};
constexpr FlatMember kFlatByNature[] = {
    {"f12", 0, "Set Constant: the point (A, B)"},
    {"f13", 1, "Set Constant: the colour (A, B, C)"},
    {"f14", 1, "Set Constant: the colour (A, B, C)"},
    {"f23", 2, "RGB plain color: the colour (A, B, C)"},
};

// Members that draw scattered lights on black by nature: their trees show
// them where they read, on a black that is theirs.
constexpr FlatMember kDarkByNature[] = {
    {"f33", 20, "3D Color spots: faint coloured spots on black"},
    {"f34", 4, "Random Verticals: thin coloured lines on black"},
    {"f34", 32, "3D Color Star Field: stars on black"},
    {"f24", 36, "Random sticks: thin coloured sticks on black, as many at any scale"},
    {"f24", 37, "Color Stars: glowing stars on black"},
};

// The trees of the plain feeds: f21 " Hexagons", through which moved points
// are shown, and the colours that colour members are fed (linear,
// concentric and soft random hues). A member whose picture is alike one of
// these barely changes what it is fed.
struct FeedTree
{
  const char* family;
  int id;
};
constexpr FeedTree kFeedTrees[] = {{"f21", 35}, {"f23", 18}, {"f23", 19}, {"f23", 21}};

// The compiled-tree member's id: its tree shows a chosen member of its family.
constexpr int kCompiledTreeId = 127;

struct Options
{
  fs::path folder;
  fs::path resources;
  fs::path pictures;
  fs::path against;
  bool catalog = false;
  double minPercent = 100;
};

bool parse(int argc, char** argv, Options* o)
{
  if (argc < 3)
    return false;
  o->folder = argv[1];
  o->resources = argv[2];
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--catalog") == 0)
      o->catalog = true;
    else if (std::strcmp(argv[i], "--min-percent") == 0 && i + 1 < argc)
      o->minPercent = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc)
      o->pictures = argv[++i];
    else if (std::strcmp(argv[i], "--against") == 0 && i + 1 < argc)
      o->against = argv[++i];
    else
      return false;
  }
  return true;
}

// The tree files under the folder, sorted by path.
std::vector<fs::path> treeFiles(const fs::path& folder)
{
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".kovr")
      files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

// A rendered picture: red, green, blue of every pixel, row by row, 0..255.
using Picture = std::vector<uint8_t>;

// Renders the document at 160 x 120 on one thread; empty when it fails.
Picture render(sfuncSystem* doc)
{
  AccessPix access;
  uint8_t* pixels = QZ_AllocateRenderBuffer32(&access, kWidth, kHeight);
  if (pixels == nullptr)
    return {};
  renderjob job;
  SetUpRender(doc, &job, nullptr, nullptr, nullptr, nullptr);
  SetUpRenderAccess(&job, &access);
  findRenderMetrics(&job, 1.0);
  Picture picture;
  if (KV_MultiProcRenderOn(&job, 0, 1) == 0) {
    picture.reserve(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* row = access.base + int64_t(y) * access.rowBytes;
      for (int x = 0; x < kWidth; ++x)
        picture.insert(picture.end(), row + 4 * x + 1, row + 4 * x + 4);
    }
  }
  DisposePtr(pixels);
  return picture;
}

// The largest standard deviation of the three channels, 0..1.
double largestDeviation(const Picture& p)
{
  double largest = 0;
  const double n = double(p.size() / 3);
  for (size_t c = 0; c < 3; ++c) {
    double sum = 0, squares = 0;
    for (size_t i = c; i < p.size(); i += 3) {
      const double v = p[i] / 255.0;
      sum += v;
      squares += v * v;
    }
    const double mean = sum / n;
    largest = std::max(largest, std::sqrt(std::max(0.0, squares / n - mean * mean)));
  }
  return largest;
}

// The share of pixels whose brightest channel stays below kDarkLevel.
double darkShare(const Picture& p)
{
  size_t dark = 0;
  for (size_t i = 0; i < p.size(); i += 3)
    dark += std::max({p[i], p[i + 1], p[i + 2]}) < kDarkLevel * 255 ? 1 : 0;
  return double(dark) / double(p.size() / 3);
}

// The picture shrunk by averaging 8 x 8 blocks, channels 0..1.
std::vector<double> shrink(const Picture& p)
{
  std::vector<double> small(size_t(kSmallWidth) * kSmallHeight * 3, 0.0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c)
        small[size_t((y / kBlock) * kSmallWidth + x / kBlock) * 3 + size_t(c)] +=
            p[size_t(y * kWidth + x) * 3 + size_t(c)] / (255.0 * kBlock * kBlock);
  return small;
}

double rmse(const std::vector<double>& a, const std::vector<double>& b)
{
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum / double(a.size()));
}

// Each channel of `values` (interleaved by `channels`) less its mean, the
// whole scaled to length 1 (all zeros for one level): the dot product of two
// is their correlation, blind to brightness and contrast.
std::vector<double> centred(std::vector<double> values, size_t channels)
{
  const size_t samples = values.size() / channels;
  for (size_t k = 0; k < channels; ++k) {
    double mean = 0;
    for (size_t i = k; i < values.size(); i += channels)
      mean += values[i];
    mean /= double(samples);
    for (size_t i = k; i < values.size(); i += channels)
      values[i] -= mean;
  }
  double length = 0;
  for (double v : values)
    length += v * v;
  length = std::sqrt(length);
  if (length > 0)
    for (double& v : values)
      v /= length;
  return values;
}

// The shrunk picture's colours, centred: its shape in colour.
std::vector<double> colourShape(const std::vector<double>& small)
{
  return centred(small, 3);
}

// The shrunk picture's luminance (Rec. 601 weights), centred: its shapes
// whatever colours they are drawn in, so that a recolouring of a picture
// correlates with it, and an inverted one anti-correlates.
std::vector<double> structureOf(const std::vector<double>& small)
{
  std::vector<double> grey(small.size() / 3);
  for (size_t i = 0; i < grey.size(); ++i)
    grey[i] = 0.299 * small[3 * i] + 0.587 * small[3 * i + 1] + 0.114 * small[3 * i + 2];
  return centred(std::move(grey), 1);
}

double dot(const std::vector<double>& a, const std::vector<double>& b)
{
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    sum += a[i] * b[i];
  return sum;
}

void writePicture(const fs::path& file, const Picture& p)
{
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
  out.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
}

// "f21" and 15 of "f21/15 Ripples.kovr"; an empty family outside the Catalog.
struct TreeName
{
  std::string family;
  int id = -1;
};

TreeName catalogName(const std::string& relative)
{
  const size_t slash = relative.find('/');
  if (slash == std::string::npos)
    return {};
  return {relative.substr(0, slash), std::atoi(relative.c_str() + slash + 1)};
}

bool named(std::span<const FlatMember> members, const TreeName& n)
{
  return std::any_of(members.begin(), members.end(),
                     [&](const FlatMember& m) { return n.family == m.family && n.id == m.id; });
}

bool flatByNature(const TreeName& n)
{
  return named(kFlatByNature, n);
}

bool isFeedTree(const TreeName& n)
{
  return std::any_of(std::begin(kFeedTrees), std::end(kFeedTrees),
                     [&](const FeedTree& f) { return n.family == f.family && n.id == f.id; });
}

// Members of the catalog without their tree in the folder, printed.
int missingMembers(const fs::path& folder)
{
  int missing = 0;
  for (uint16_t family : kFamilyCodes) {
    const std::string familyName = KV_familyInfo(family)->name;
    std::set<std::string> ids;
    std::error_code ec;
    for (fs::directory_iterator it(folder / familyName, ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      ids.insert(name.substr(0, name.find(' ')));
    }
    const int count = KV_familyMemberCount(family);
    for (int pos = 0; pos < count; ++pos) {
      const KVcatalogMember m = KV_familyMember(family, pos);
      if (m.real && ids.count(std::to_string(m.id)) == 0) {
        std::printf("missing %s %d\n", familyName.c_str(), int(m.id));
        ++missing;
      }
    }
  }
  return missing;
}

// One tree as rendered: its name, its shrunk picture, and that picture's
// colour shape and luminance structure (empty when the tree shows nothing)
// for the near-copy comparisons.
struct Rendered
{
  std::string shown;
  TreeName name;
  std::vector<double> small;
  std::vector<double> shape;
  std::vector<double> structure;
};

// How near two rendered trees come: the root mean square of their shrunk
// pictures, the correlation of their colour shapes and that of their
// luminance structures (0 when either shows nothing).
struct Nearness
{
  double rmse = 0, colour = 0, structure = 0;
};

Nearness nearness(const Rendered& a, const Rendered& b)
{
  Nearness n;
  n.rmse = rmse(a.small, b.small);
  if (!a.shape.empty() && !b.shape.empty()) {
    n.colour = dot(a.shape, b.shape);
    n.structure = dot(a.structure, b.structure);
  }
  return n;
}

bool sameStructure(const Nearness& n)
{
  return std::abs(n.structure) >= kAlikeStructure;
}

enum class Likeness : uint8_t
{
  kNone,
  kCopy,
  kAlike,
};

// Which likenesses of a pair are copies: the same picture ("copy ="), and
// the same picture but for its brightness and contrast ("copy ~").
struct CopyRules
{
  bool same = false;
  bool colourAlike = false;
};

// Prints how the pair is alike and says which: a copy by the rules, else
// "alike" for the same picture or the same shapes in other colours.
Likeness printLikeness(const Rendered& a, const Rendered& b, const Nearness& n, CopyRules rules)
{
  if (rules.same && n.rmse < kCopyRmse) {
    std::printf("copy %s = %s rmse %.4f\n", a.shown.c_str(), b.shown.c_str(), n.rmse);
    return Likeness::kCopy;
  }
  if (rules.colourAlike && n.colour >= kAlikeCorrelation) {
    std::printf("copy %s ~ %s correlation %.3f\n", a.shown.c_str(), b.shown.c_str(), n.colour);
    return Likeness::kCopy;
  }
  if (n.rmse < kCopyRmse || sameStructure(n)) {
    std::printf("alike %s ~ %s structure %.3f\n", a.shown.c_str(), b.shown.c_str(), n.structure);
    return Likeness::kAlike;
  }
  return Likeness::kNone;
}

bool compared(const Rendered& t)
{
  return t.name.id != kCompiledTreeId && !flatByNature(t.name);
}

// Whether a and b must not look alike: members of one family, or a member
// and a plain feed.
bool kept(const Rendered& a, const Rendered& b)
{
  return a.name.family == b.name.family || isFeedTree(a.name) || isFeedTree(b.name);
}

// The near-copies found: those that fail the check and those reported.
struct NearCopies
{
  int failing = 0, reported = 0;

  void add(Likeness l, bool fails)
  {
    if (l == Likeness::kNone)
      return;
    ++(fails ? failing : reported);
  }
};

// Pairs of Catalog trees: copies and colour-alike pairs fail as they always
// have; pairs of different members alike in structure are reported.
void catalogPair(const Rendered& a, const Rendered& b, NearCopies* found)
{
  if (flatByNature(a.name) || flatByNature(b.name))
    return;
  const Nearness n = nearness(a, b);
  const bool checked = compared(a) && compared(b);
  const Likeness l = printLikeness(a, b, n, {checked, checked && kept(a, b)});
  found->add(l, l == Likeness::kCopy);
}

// Pairs of trees of FOLDER: in the Catalog as above; elsewhere every
// near-copy fails.
NearCopies nearCopiesWithin(const std::vector<Rendered>& trees, bool catalog)
{
  NearCopies found;
  for (size_t i = 0; i < trees.size(); ++i)
    for (size_t j = i + 1; j < trees.size(); ++j) {
      if (catalog)
        catalogPair(trees[i], trees[j], &found);
      else
        found.add(printLikeness(trees[i], trees[j], nearness(trees[i], trees[j]), {true, true}),
                  true);
    }
  return found;
}

// Every tree of FOLDER against every tree of the other folder: reported.
NearCopies nearCopiesAgainst(const std::vector<Rendered>& trees,
                             const std::vector<Rendered>& others)
{
  NearCopies found;
  for (const Rendered& a : trees)
    for (const Rendered& b : others)
      found.add(printLikeness(a, b, nearness(a, b), {}), false);
  return found;
}

// Renders an animated tree at frames spread over its length: each shows
// something and differs from the one before it. False, printed, when not.
bool changesThroughout(sfuncSystem* doc, const std::string& shown)
{
  const int16_t mode = doc->animation.mode;
  const double length = std::max(1, doc->animation.length);
  Anim_Start(doc, mode, kAnimUpdateForced);
  std::vector<double> before;
  double frameBefore = 0;
  for (int k = 0; k < kFramesChecked; ++k) {
    const double frame = std::floor(length * k / kFramesChecked);
    Anim_SetTime_fromframe(doc, mode, frame);
    Anim_Paramlists(doc, mode, kAnimUpdateForced, kBatchCapacity, false);
    const Picture p = render(doc);
    if (p.empty() || largestDeviation(p) <= kMinDeviation) {
      std::printf("still %s frame %g shows nothing\n", shown.c_str(), frame);
      return false;
    }
    std::vector<double> small = shrink(p);
    if (k > 0) {
      if (const double d = rmse(before, small); d < kStillRmse) {
        std::printf("still %s frames %g %g rmse %.4f\n", shown.c_str(), frameBefore, frame, d);
        return false;
      }
    }
    before = std::move(small);
    frameBefore = frame;
  }
  return true;
}

struct Tally
{
  int flat = 0, dark = 0, unreadable = 0, still = 0;
};

// Reads the tree file into the document (emptied first) and renders it;
// empty, printed and counted, when it cannot be read or drawn.
Picture readAndRender(sfuncSystem* doc, const fs::path& file, const std::string& shown,
                      Tally* tally)
{
  Kovrelin_kill(doc);
  Picture p;
  if (arb_READ(doc, FileRef::fromPath(file.string()), true, true, nullptr) == kTreeReadOK)
    p = render(doc);
  if (p.empty()) {
    std::printf("unreadable %s\n", shown.c_str());
    ++tally->unreadable;
  }
  return p;
}

Rendered recordOf(const std::string& shown, const TreeName& name, const Picture& p)
{
  std::vector<double> small = shrink(p);
  const bool shows = largestDeviation(p) > kMinDeviation;
  std::vector<double> shape = shows ? colourShape(small) : std::vector<double>{};
  std::vector<double> structure = shows ? structureOf(small) : std::vector<double>{};
  return {shown, name, std::move(small), std::move(shape), std::move(structure)};
}

// Renders every tree of the folder, names the flat, dark and still ones, and
// writes the pictures when asked.
std::vector<Rendered> checkFolder(sfuncSystem* doc, const Options& o, Tally* tally)
{
  std::vector<Rendered> rendered;
  for (const fs::path& file : treeFiles(o.folder)) {
    const std::string shown = fs::relative(file, o.folder).string();
    const Picture p = readAndRender(doc, file, shown, tally);
    if (p.empty())
      continue;
    if (!o.pictures.empty())
      writePicture(o.pictures / (shown + ".ppm"), p);
    const TreeName name = o.catalog ? catalogName(shown) : TreeName{};
    const double sd = largestDeviation(p);
    if (sd <= kMinDeviation && !flatByNature(name)) {
      std::printf("flat %s sd %.4f\n", shown.c_str(), sd);
      ++tally->flat;
    }
    if (const double share = darkShare(p); share >= kDarkShare && !named(kDarkByNature, name)) {
      std::printf("dark %s share %.2f\n", shown.c_str(), share);
      ++tally->dark;
    }
    if (!o.catalog && doc->animation.keyCount >= 2 && !changesThroughout(doc, shown))
      ++tally->still;
    rendered.push_back(recordOf(shown, name, p));
  }
  return rendered;
}

// Renders the trees of the folder compared against, named by the folder's
// own name ("Catalog/f24/4 Mondrian .kovr").
std::vector<Rendered> renderAgainst(sfuncSystem* doc, const fs::path& folder, Tally* tally)
{
  std::vector<Rendered> rendered;
  fs::path base = folder.lexically_normal();
  if (!base.has_filename())
    base = base.parent_path();  // "Catalog/" names the folder "Catalog"
  for (const fs::path& file : treeFiles(folder)) {
    const std::string relative = fs::relative(file, folder).string();
    const std::string shown = (base.filename() / relative).string();
    const Picture p = readAndRender(doc, file, shown, tally);
    if (!p.empty())
      rendered.push_back(recordOf(shown, catalogName(relative), p));
  }
  return rendered;
}

}  // namespace

constexpr kvtool::Usage kUsage{
    "examples_check",
    "usage: examples_check FOLDER RESOURCES [--catalog] [--against DIR] [--min-percent P]"
    " [--pictures DIR]\n"};

int main(int argc, char** argv)
{
  if (const auto done =
          kUsage.screen(argc, argv, {"--catalog", "--against", "--min-percent", "--pictures"}))
    return *done;
  Options o;
  if (!parse(argc, argv, &o))
    return kUsage.bad();
  const auto start = std::chrono::steady_clock::now();
  SetAlertSoundProc([](bool) {});
  // The world the browser starts with: the palette library and the default
  // picture from RESOURCES, so trees are drawn with what a user's copy has.
  KVstartupWorld startup(FileRef::fromPath(o.resources.string()));
  KovrelinWorld* world = startup.get();
  SetRndTempTables(&world->doc, 1);
  KV_installInputHooks();
  if (startup.pictureResult() != 0)
    std::printf("no default picture in %s\n", o.resources.c_str());
  Tally tally;
  const std::vector<Rendered> rendered = checkFolder(&world->doc, o, &tally);
  const size_t total = rendered.size() + size_t(tally.unreadable);
  const std::vector<Rendered> others =
      o.against.empty() ? std::vector<Rendered>{} : renderAgainst(&world->doc, o.against, &tally);
  Kovrelin_kill(&world->doc);
  const int missing = o.catalog ? missingMembers(o.folder) : 0;
  const NearCopies within = nearCopiesWithin(rendered, o.catalog);
  const NearCopies against = nearCopiesAgainst(rendered, others);
  const int copies = within.failing;
  const int alike = within.reported + against.reported;
  const double percent = total > 0 ? 100.0 * double(total - size_t(tally.flat)) / double(total) : 0;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "trees %zu flat %d dark %d copies %d alike %d still %d shows-percent %.2f seconds %.1f\n",
      total, tally.flat, tally.dark, copies, alike, tally.still, percent, seconds);
  gKovrelinWorld = nullptr;
  const bool ok = total > 0 && tally.unreadable == 0 && missing == 0 && tally.dark == 0 &&
                  copies == 0 && tally.still == 0 && percent >= o.minPercent;
  return ok ? 0 : 1;
}
