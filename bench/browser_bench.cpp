// Showing a tree handed to the browser from outside ('ofsr', as a file
// named on the command line or by another start arrives) in a folder of
// 1,000, 10,000 and 50,000 tree files: hard links of one tree, named
// t00001.kovr, t00002.kovr, ... in a subfolder "s" of a temporary folder.
//
// BM_FirstAndLast/N shows the folder's first tree, then its last, in every
// iteration, and reports first_ms and last_ms (the mean times) and
// last_over_first: the last tree should cost about what the first costs
// (a walk of the folder, the preview's render), whatever the folder's size.
// It also prints the three figures on one line per size.
//
// The browser runs on the window layer's scripted backend, over the build's
// Resources, with its alerts counted: the benchmark fails on any.
//
// BM_LastOfManySubfolders/N shows the tree of the last of N subfolders
// (5,000 and 50,000) from outside and reports show_ms.
//
// BM_ListMixedFolder/large_percent:P lists, as the browser lists the
// selected subfolder when it enters it, a folder of 50,000 files of which
// few are trees: 47,000 files without extension that are no trees (small
// text files, and P percent of them files of 32 KiB, long enough to be
// trees, sparse, so that the folder is quick to make), 2,500 with an
// extension (.txt, .jpg) and 500 trees, half of them without extension.
// It reports list_ms (the mean time of one listing) and trees (how many the
// listing holds). P = 10 is a folder as a user's might be, P = 50 one of
// larger files; P = 100 the costliest kind for a reader of contents (every
// untyped file long enough to be read).
//
// BM_PageOfPictures shows a page of 32 trees, each naming a picture input
// of its own: 32 different PNG files of 2048 x 2048 pixels beside them
// (copies of the Gallery's movie tree with the movie's name replaced). Each
// iteration forgets the decoded pictures and draws the whole window again
// (32 thumbnails and the preview, every picture decoded), and reports
// page_ms, the mean time of that drawing.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/browserlisting.h"
#include "app/dispatch.h"
#include "app/filerefs.h"
#include "app/maindoc.h"
#include "app/menus.h"
#include "app/prefs.h"
#include "app/services.h"
#include "document/engineapi.h"
#include "document/stillcache.h"
#include "document/treefile.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/appshell.h"
#include "foundation/fileio.h"
#include "foundation/mempool.h"
#include "imaging/offworld.h"
#include "platform/menubar.h"
#include "platform/resources.h"
#include "platform/stillimage.h"
#include "platform/ui.h"
#include "ui/registry.h"
#include "ui/uilib.h"

namespace {

namespace fs = std::filesystem;

int gAlerts = 0;

int16_t countAlert(int16_t, int16_t, ConstStringPtr)
{
  ++gAlerts;
  return 1;
}

std::string treeName(int k)
{
  char name[32];
  std::snprintf(name, sizeof name, "t%05d.kovr", k);
  return name;
}

// A temporary folder holding s/t00001.kovr ... s/tNNNNN.kovr, removed at
// the end.
class TreeFolder
{
public:
  explicit TreeFolder(int trees)
  {
    std::string pattern = (fs::temp_directory_path() / "kvbenchXXXXXX").string();
    if (!mkdtemp(pattern.data()))
      std::abort();
    root_ = pattern;
    fs::create_directories(root_ / "s");
    const fs::path first = root_ / "s" / treeName(1);
    fs::copy_file(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/one_component.kovr", first);
    for (int k = 2; k <= trees; ++k)
      fs::create_hard_link(first, root_ / "s" / treeName(k));
  }
  ~TreeFolder()
  {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TreeFolder(const TreeFolder&) = delete;
  TreeFolder& operator=(const TreeFolder&) = delete;

  FileRef tree(int k) const { return FileRef::fromPath((root_ / "s" / treeName(k)).string()); }
  const fs::path& root() const { return root_; }

private:
  fs::path root_;
};

// The application with one browser, as the program brings it up, on the
// scripted backend; preferences in a folder of their own.
class Browser
{
public:
  explicit Browser(const fs::path& config)
  {
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    kvui::startScripted();
    const std::string binary = KV_BINARY_DIR;
    kvres::openApplicationStore(binary + "/Resources/Kovrelin.rsrc");
    finit(&gMemPool, MemPoolStartupSize({size_t(kGWTempBufferSize), sizeof(KovrelinWorld)}));
    FileRef resources = FileRef::fromPath(binary + "/Resources");
    init_EUILIB(DoGeneralCommand, fourcc("Qjpr"), normalcolor{255, 0, 255, 0}, 0, &resources);
    App_InstallServices();
    SetAlertDialogProc(countAlert);
    KVprefs_Defaults(&gPrefs);
    InstallAppEvents();
    gMenu.InstallMenus(3);
    KV_initWorldRecord(world_.get());
    arb_Init(&world_->doc);
    gKovrelinWorld = world_.get();
    DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
    browser_ = static_cast<IB_MainDoc*>(gCurDoc);
    if (!browser_)
      std::abort();
  }
  ~Browser()
  {
    App_CloseAllDoc();
    Kovrelin_kill(&world_->doc);
    arb_Clear(&world_->doc, true, true);
    gKovrelinWorld = nullptr;
    App_ClearRegistry();
    kvmenu::clear();
    SetAlertDialogProc(nullptr);
    Kill_EUILIB();
    kvui::stop();
    kvres::closeAllStores();
  }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  IB_MainDoc* window() const { return browser_; }

  // Shows the file as a request from outside does; its time in ms.
  double show(const FileRef& file)
  {
    frefinfos record;
    if (!App_FSSpec2frefinfos(file, &record))
      std::abort();
    const auto start = std::chrono::steady_clock::now();
    IB_MainDoc_Command(browser_, int32_t(fourcc("ofsr")), &record);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (browser_->pageFiles[browser_->selectedFile] != file)
      std::abort();
    return took.count();
  }

private:
  std::unique_ptr<KovrelinWorld> world_ = std::make_unique<KovrelinWorld>();
  IB_MainDoc* browser_ = nullptr;
};

void BM_FirstAndLast(benchmark::State& state)
{
  const int trees = int(state.range(0));
  TreeFolder folder(trees);
  fs::create_directories(folder.root() / "config");
  Browser browser(folder.root() / "config");
  gAlerts = 0;
  double firstMs = 0, lastMs = 0;
  for (auto _ : state) {
    firstMs += browser.show(folder.tree(1));
    lastMs += browser.show(folder.tree(trees));
  }
  if (gAlerts > 0)
    state.SkipWithError("the browser said something could not be shown");
  const double n = double(state.iterations());
  state.counters["first_ms"] = firstMs / n;
  state.counters["last_ms"] = lastMs / n;
  state.counters["last_over_first"] = lastMs / firstMs;
  std::printf("%d trees: first %.1f ms, last %.1f ms, last/first %.2f\n", trees, firstMs / n,
              lastMs / n, lastMs / firstMs);
}

// A temporary folder holding m/ with the mixed files of BM_ListMixedFolder,
// removed at the end.
class MixedFolder
{
public:
  static constexpr int kFiles = 50000;
  static constexpr int kTrees = 500;
  static constexpr int kNamed = 2500;

  explicit MixedFolder(int largePercent)
  {
    std::string pattern = (fs::temp_directory_path() / "kvbenchXXXXXX").string();
    if (!mkdtemp(pattern.data()))
      std::abort();
    root_ = pattern;
    const fs::path folder = root_ / "m";
    fs::create_directories(folder);
    char name[32];
    const fs::path tree = root_ / "tree.kovr";
    fs::copy_file(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/one_component.kovr", tree);
    for (int k = 0; k < kTrees; ++k) {
      std::snprintf(name, sizeof name, k % 2 ? "tree%05d.kovr" : "tree%05d", k);
      fs::create_hard_link(tree, folder / name);
    }
    for (int k = 0; k < kNamed; ++k) {
      std::snprintf(name, sizeof name, k % 2 ? "photo%05d.jpg" : "notes%05d.txt", k);
      std::ofstream(folder / name) << "not a tree " << k << "\n";
    }
    const int others = kFiles - kTrees - kNamed;
    for (int k = 0; k < others; ++k) {
      std::snprintf(name, sizeof name, "file%05d", k);
      const fs::path file = folder / name;
      if (k % 100 < largePercent) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::ftruncate(fd, 32768) != 0)
          std::abort();
        ::close(fd);
      } else {
        std::ofstream(file) << "line " << k << " of a note that is no tree\n";
      }
    }
    folder_ = FileRef::fromPath(folder.string());
  }
  ~MixedFolder()
  {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  MixedFolder(const MixedFolder&) = delete;
  MixedFolder& operator=(const MixedFolder&) = delete;

  const FileRef& folder() const { return folder_; }

private:
  fs::path root_;
  FileRef folder_;
};

void BM_ListMixedFolder(benchmark::State& state)
{
  const int largePercent = int(state.range(0));
  MixedFolder files(largePercent);
  BrowserListing listing;
  // Once before timing: the folder's entries are in the system's caches
  // for every timed listing alike.
  listing.List(files.folder());
  double totalMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    listing.List(files.folder());
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    totalMs += took.count();
  }
  const double n = double(state.iterations());
  state.counters["list_ms"] = totalMs / n;
  state.counters["trees"] = listing.Count();
  std::printf("50,000 files, %d%% of the untyped ones long: listing %.1f ms, %d trees\n",
              largePercent, totalMs / n, int(listing.Count()));
}

// A temporary folder holding m/d00000/t.kovr ... m/dNNNNN/t.kovr (links of
// one tree), removed at the end.
class ManySubfolders
{
public:
  explicit ManySubfolders(int folders)
  {
    std::string pattern = (fs::temp_directory_path() / "kvbenchXXXXXX").string();
    if (!mkdtemp(pattern.data()))
      std::abort();
    root_ = pattern;
    const fs::path first = root_ / "m" / folderName(0) / "t.kovr";
    fs::create_directories(first.parent_path());
    fs::copy_file(std::string(KV_SOURCE_DIR) + "/tests/fixtures/trees/one_component.kovr", first);
    for (int k = 1; k < folders; ++k) {
      fs::create_directory(root_ / "m" / folderName(k));
      fs::create_hard_link(first, root_ / "m" / folderName(k) / "t.kovr");
    }
  }
  ~ManySubfolders()
  {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  ManySubfolders(const ManySubfolders&) = delete;
  ManySubfolders& operator=(const ManySubfolders&) = delete;

  FileRef tree(int k) const
  {
    return FileRef::fromPath((root_ / "m" / folderName(k) / "t.kovr").string());
  }
  const fs::path& root() const { return root_; }

private:
  static std::string folderName(int k)
  {
    char name[16];
    std::snprintf(name, sizeof name, "d%05d", k);
    return name;
  }
  fs::path root_;
};

// BM_LastOfManySubfolders/N: the tree of the last of N subfolders (a tree
// in each) shown from outside: the folder's subfolders are all listed
// (none left out, however many), the last group of buttons shown. Reports
// show_ms.
void BM_LastOfManySubfolders(benchmark::State& state)
{
  const int folders = int(state.range(0));
  ManySubfolders many(folders);
  fs::create_directories(many.root() / "config");
  Browser browser(many.root() / "config");
  gAlerts = 0;
  double totalMs = 0;
  for (auto _ : state)
    totalMs += browser.show(many.tree(folders - 1));
  if (gAlerts > 0)
    state.SkipWithError("the browser said something could not be shown");
  const double n = double(state.iterations());
  state.counters["show_ms"] = totalMs / n;
  std::printf("%d subfolders: the last one's tree shown in %.1f ms\n", folders, totalMs / n);
}

// A temporary folder holding s/t00.kovr ... s/t31.kovr, each naming a
// picture of its own, s/p00.png ... s/p31.png, of 2048 x 2048 pixels;
// removed at the end.
class PictureTrees
{
public:
  static constexpr int kTrees = 32;
  static constexpr int32_t kSide = 2048;

  PictureTrees()
  {
    std::string pattern = (fs::temp_directory_path() / "kvbenchXXXXXX").string();
    if (!mkdtemp(pattern.data()))
      std::abort();
    root_ = pattern;
    fs::create_directories(root_ / "s");
    const std::string tree =
        readAll(std::string(KV_BINARY_DIR) + "/examples/Gallery/Movie of ripples, twirled.kovr");
    // The movie's name, a Pascal string in a field of 18 bytes.
    const std::string movie = std::string("\x11") + "Ripples movie.mov";
    const size_t at = tree.find(movie);
    if (at == std::string::npos)
      std::abort();
    std::vector<uint8_t> argb(size_t(kSide) * kSide * 4);
    for (int k = 0; k < kTrees; ++k) {
      char picture[16], name[16];
      std::snprintf(picture, sizeof picture, "p%02d.png", k);
      std::snprintf(name, sizeof name, "t%02d.kovr", k);
      std::string named = tree;
      named.replace(at, movie.size(), std::string(1, char(7)) + picture + std::string(10, '\0'));
      std::ofstream(root_ / "s" / name, std::ios::binary) << named;
      writePicture(root_ / "s" / picture, k, argb);
    }
  }
  ~PictureTrees()
  {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  PictureTrees(const PictureTrees&) = delete;
  PictureTrees& operator=(const PictureTrees&) = delete;

  FileRef firstTree() const { return FileRef::fromPath((root_ / "s" / "t00.kovr").string()); }
  const fs::path& root() const { return root_; }

private:
  static std::string readAll(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Smooth colour ramps, different for each k, with a little grain, as a
  // photograph compresses.
  static void writePicture(const fs::path& path, int k, std::vector<uint8_t>& argb)
  {
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        uint8_t* p = &argb[(size_t(y) * kSide + x) * 4];
        const uint32_t grain = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 29;
        p[0] = 255;
        p[1] = uint8_t((x / 8 + k * 7) + grain);
        p[2] = uint8_t((y / 8 + k * 13) + grain);
        p[3] = uint8_t(((x + y) / 16 + k * 29) + grain);
      }
    std::vector<uint8_t> bytes;
    if (!kvimg::encodePng(kvimg::Rows{argb.data(), kSide * 4, kSide, kSide, 32, false}, &bytes) ||
        !kvimg::replaceFile(path.string(), bytes.data(), bytes.size()))
      std::abort();
  }
  fs::path root_;
};

void BM_PageOfPictures(benchmark::State& state)
{
  PictureTrees trees;
  fs::create_directories(trees.root() / "config");
  Browser browser(trees.root() / "config");
  gAlerts = 0;
  browser.show(trees.firstTree());
  IB_MainDoc* window = browser.window();
  if (window->filesOnPage != PictureTrees::kTrees)
    std::abort();
  double totalMs = 0;
  for (auto _ : state) {
    StillCache::shared().clear();
    const auto start = std::chrono::steady_clock::now();
    window->redrawNeeded = 1;
    window->Draw();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    totalMs += took.count();
  }
  if (gAlerts > 0)
    state.SkipWithError("the browser said something could not be shown");
  const double n = double(state.iterations());
  state.counters["page_ms"] = totalMs / n;
  std::printf("a page of 32 trees naming 32 pictures of 2048 x 2048: drawn in %.1f ms\n",
              totalMs / n);
}

}  // namespace

BENCHMARK(BM_LastOfManySubfolders)
    ->ArgName("subfolders")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK(BM_ListMixedFolder)
    ->ArgName("large_percent")
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

BENCHMARK(BM_PageOfPictures)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK(BM_FirstAndLast)
    ->ArgName("trees")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
