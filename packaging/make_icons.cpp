// Draws the program's icon from one of its tree files, with the program's
// own renderer and picture export (anti-aliased PNG), once for each size:
//
//   make_icons TREEFILE OUT_FOLDER NAME SIZE...
//
// writes OUT_FOLDER/<SIZE>x<SIZE>/NAME.png, the layout of an icon theme's
// size folders. Each size is rendered on its own rather than scaled down
// from the largest, so that the small icons stay sharp. Exit status 0 on
// success, 1 when the tree cannot be read or an icon not written, 2 for bad
// arguments.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "document/engineapi.h"
#include "document/treefile.h"
#include "engine/tables.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/appshell.h"
#include "foundation/pstrings.h"
#include "imaging/accesspix.h"

namespace {

constexpr int kSmallestIcon = 16;
constexpr int kLargestIcon = 1024;

// The world the tree is read into; its sub-trees and inputs go with it.
class IconWorld
{
public:
  IconWorld() : world_(std::make_unique<KovrelinWorld>())
  {
    gKovrelinWorld = world_.get();
    KV_initWorldRecord(world_.get());
    arb_Init(doc());
    SetRndTempTables(doc(), 1);
  }
  ~IconWorld()
  {
    Kovrelin_kill(doc());
    gKovrelinWorld = nullptr;
  }
  IconWorld(const IconWorld&) = delete;
  IconWorld& operator=(const IconWorld&) = delete;

  sfuncSystem* doc() { return &world_->doc; }

private:
  std::unique_ptr<KovrelinWorld> world_;
};

// Renders the document size x size and exports it as PNG at `target`.
bool drawIcon(sfuncSystem* doc, int size, const std::filesystem::path& target)
{
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec)
    return false;
  AccessPix buffer{};
  renderjob job;
  Kovrelin_SetUpQuartzRender(nullptr, &job, doc, nullptr, int16_t(size), int16_t(size), &buffer);
  if (buffer.base == nullptr)
    return false;
  frefinfos file;
  file.type = fourcc("PNGf");
  file.parent = FileRef::fromPath(target.parent_path().string());
  SetPString(file.name, target.filename().c_str());
  const int16_t result = Kovrelin_RenderToFile(file, &job, doc);
  DisposePtr(buffer.base);
  return result == 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 5) {
    std::fprintf(stderr, "usage: make_icons TREEFILE OUT_FOLDER NAME SIZE...\n");
    return 2;
  }
  for (int i = 4; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < kSmallestIcon || size > kLargestIcon) {
      std::fprintf(stderr, "make_icons: size %s is outside %d..%d\n", argv[i], kSmallestIcon,
                   kLargestIcon);
      return 2;
    }
  }
  SetAlertSoundProc([](bool) {});  // failures are reported on standard error
  IconWorld world;
  if (arb_READ(world.doc(), FileRef::fromPath(argv[1]), true, true, nullptr, nullptr) !=
      kTreeReadOK) {
    std::fprintf(stderr, "make_icons: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::filesystem::path out = argv[2];
  const std::string name = std::string(argv[3]) + ".png";
  for (int i = 4; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path target = out / folder / name;
    if (!drawIcon(world.doc(), size, target)) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", target.c_str());
      return 1;
    }
  }
  return 0;
}
