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
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "app/filerefs.h"
#include "app/maindoc.h"
#include "app/menus.h"
#include "app/prefs.h"
#include "app/services.h"
#include "document/engineapi.h"
#include "document/treefile.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/appshell.h"
#include "foundation/fileio.h"
#include "foundation/mempool.h"
#include "imaging/offworld.h"
#include "platform/menubar.h"
#include "platform/resources.h"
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

}  // namespace

BENCHMARK(BM_FirstAndLast)
    ->ArgName("trees")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
