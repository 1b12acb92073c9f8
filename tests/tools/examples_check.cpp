// Checks the example trees of a folder as the browser would show them: every
// tree file under FOLDER is read with arb_READ (the default picture from
// RESOURCES standing in for inputs without a file, as at start-up) and
// rendered at 64 x 48 on one thread; a picture whose pixels are all one
// colour is "flat".
//
// Usage: examples_check FOLDER RESOURCES [--catalog] [--min-percent P]
//   --catalog      FOLDER is the "Catalog" folder: every built member of
//                  every family must have its tree, "<id> <name>.kovr" in
//                  the family's folder ("f21")
//   --min-percent  the share of trees that must not be flat (default 100)
//
// Prints one line per flat tree ("flat f21/0 Ax+By+C.kovr rgb 12 34 56"),
// per unreadable tree and per missing member, then "trees N flat F
// not-flat-percent P". Exit status 0 when every tree was read, no member is
// missing and the share is reached; 1 otherwise; 2 for bad arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "document/engineapi.h"
#include "document/inputslots.h"
#include "document/treefile.h"
#include "engine/catalog.h"
#include "engine/render.h"
#include "foundation/appshell.h"
#include "imaging/qzbitmaps.h"
#include "tests/document/sample_tree.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

struct Options
{
  fs::path folder;
  fs::path resources;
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

// Renders the document at 64 x 48 on one thread. False when the render
// fails; otherwise *flat says whether every pixel has the colour in *rgb.
bool renderIsFlat(sfuncSystem* doc, bool* flat, uint8_t rgb[3])
{
  AccessPix access;
  uint8_t* pixels = QZ_AllocateRenderBuffer32(&access, kWidth, kHeight);
  if (pixels == nullptr)
    return false;
  renderjob job;
  SetUpRender(doc, &job, nullptr, nullptr, nullptr, nullptr);
  SetUpRenderAccess(&job, &access);
  findRenderMetrics(&job, 1.0);
  const bool rendered = KV_MultiProcRenderOn(&job, 0, 1) == 0;
  std::copy_n(access.base + 1, 3, rgb);
  *flat = true;
  for (int y = 0; y < kHeight && *flat; ++y)
    for (int x = 0; x < kWidth && *flat; ++x)
      *flat = std::equal(rgb, rgb + 3, access.base + int64_t(y) * access.rowBytes + 4 * x + 1);
  DisposePtr(pixels);
  return rendered;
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

}  // namespace

int main(int argc, char** argv)
{
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fprintf(stderr, "usage: examples_check FOLDER RESOURCES [--catalog] [--min-percent P]\n");
    return 2;
  }
  SetAlertSoundProc([](bool) {});
  auto world = kvsample::makeWorld(1);
  KV_installInputHooks();
  world->defaultPictureForEmptySlots = 1;
  if (Kovrelin_opendefaultpicture(FileRef::fromPath(o.resources.string())) != 0)
    std::printf("no default picture in %s\n", o.resources.c_str());
  const std::vector<fs::path> files = treeFiles(o.folder);
  int flat = 0, unreadable = 0;
  for (const fs::path& file : files) {
    sfuncSystem* doc = &world->doc;
    Kovrelin_kill(doc);
    const std::string shown = fs::relative(file, o.folder).string();
    bool isFlat = false;
    uint8_t rgb[3] = {0, 0, 0};
    if (arb_READ(doc, FileRef::fromPath(file.string()), true, true, nullptr) != kTreeReadOK ||
        !renderIsFlat(doc, &isFlat, rgb)) {
      std::printf("unreadable %s\n", shown.c_str());
      ++unreadable;
      continue;
    }
    if (isFlat) {
      std::printf("flat %s rgb %d %d %d\n", shown.c_str(), rgb[0], rgb[1], rgb[2]);
      ++flat;
    }
  }
  Kovrelin_kill(&world->doc);
  const int missing = o.catalog ? missingMembers(o.folder) : 0;
  const size_t total = files.size();
  const double percent = total > 0 ? 100.0 * double(total - size_t(flat)) / double(total) : 0;
  std::printf("trees %zu flat %d not-flat-percent %.2f\n", total, flat, percent);
  gKovrelinWorld = nullptr;
  return total > 0 && unreadable == 0 && missing == 0 && percent >= o.minPercent ? 0 : 1;
}
