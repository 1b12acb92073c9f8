// Showing a tree handed to the browser from outside ('ofsr', as a file
// named on the command line or by another start arrives) in a folder of
// 1,000, 10,000 and 50,000 tree files: hard links of one tree, named
// t00001.kovr, t00002.kovr, ... in a subfolder "s" of a temporary folder.
//
// BM_FirstAndLast/N shows the folder's first tree, then its last, in every
// iteration, and reports first_ms and last_ms (the mean times, each from
// the request until the window has taken the folder read on the reader)
// and last_over_first: the last tree should cost about what the first
// costs (a walk of the folder), whatever the folder's size. It also prints
// the three figures on one line per size. The window is brought up and
// drawn once before the first show is timed: that show bears none of the
// window's own first drawing.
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
// page_ms, the mean time from the start of that drawing until every box is
// drawn (the page is drawn away from the main thread).
//
// BM_LargePicturePage shows a page of 16 such trees naming 16 different
// PNG files of 8000 x 8000 pixels, once, and reports page_s, the time
// until every thumbnail and the preview are drawn; peak_mb, the most the
// program and its decoders held resident together meanwhile (sampled from
// /proc every 100 ms); and longest_wait_ms, the longest time the main loop
// took to run a task posted from another thread every 10 ms while the page
// was drawn (what a click or a key would wait). It fails unless each
// thumbnail shows a picture of its own.
//
// BM_LargeMoviePage/movies:1 shows, in the same way, a page of 32 copies of
// the Gallery's movie tree beside the movie it names, "Ripples movie.mov",
// a one-frame H.264 movie of 6000 x 6000 that ffmpeg makes of its test
// pattern; BM_LargeMoviePage/movies:16 a page of 16 copies, each naming a
// movie of its own. Both report page_s, peak_mb and longest_wait_ms, and
// fail unless each thumbnail shows its movie.
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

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
    if (!browser_ || !browser_->FinishDrawingForTests(120000))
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
    if (!browser_->FinishFolderReadForTests(120000))
      std::abort();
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

// Writes input k of a folder (a picture, a movie) to the path.
using InputWriter = std::function<void(const fs::path& path, int k)>;
// The name of the input tree k names (at most 17 characters).
using InputName = std::function<std::string(int k)>;

// "p07.png" of ('p', 7, ".png").
std::string numberedName(char letter, int k, const char* extension)
{
  char name[32];
  std::snprintf(name, sizeof name, "%c%02d%s", letter, k, extension);
  return name;
}

// A temporary folder holding s/t00.kovr, s/t01.kovr..., copies of the
// Gallery's movie tree each naming the input that `inputName` gives for its
// number in the movie's place, and those inputs beside them (each name
// written once, by the first tree that names it); removed at the end.
class InputTrees
{
public:
  InputTrees(int trees, const InputName& inputName, const InputWriter& writeInput)
  {
    std::string pattern = (fs::temp_directory_path() / "kvbenchXXXXXX").string();
    if (!mkdtemp(pattern.data()))
      std::abort();
    root_ = pattern;
    fs::create_directories(root_ / "s");
    const std::string tree =
        readAll(std::string(KV_BINARY_DIR) + "/examples/Gallery/Movie of ripples, twirled.kovr");
    // The movie's name, a Pascal string in a field of 18 bytes.
    constexpr size_t kField = 18;
    const std::string movie = std::string("\x11") + "Ripples movie.mov";
    const size_t at = tree.find(movie);
    if (at == std::string::npos)
      std::abort();
    std::set<std::string> written;
    for (int k = 0; k < trees; ++k) {
      const std::string input = inputName(k);
      if (input.size() >= kField)
        std::abort();
      std::string named = tree;
      named.replace(at, kField,
                    std::string(1, char(input.size())) + input +
                        std::string(kField - 1 - input.size(), '\0'));
      std::ofstream(root_ / "s" / numberedName('t', k, ".kovr"), std::ios::binary) << named;
      if (written.insert(input).second)
        writeInput(root_ / "s" / input, k);
    }
  }
  ~InputTrees()
  {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  InputTrees(const InputTrees&) = delete;
  InputTrees& operator=(const InputTrees&) = delete;

  FileRef firstTree() const { return FileRef::fromPath((root_ / "s" / "t00.kovr").string()); }
  const fs::path& root() const { return root_; }

private:
  static std::string readAll(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path root_;
};

// Pictures of 2048 x 2048: smooth colour ramps, different for each k, with
// a little grain, as a photograph compresses.
class RampPictures
{
public:
  static constexpr int32_t kSide = 2048;

  void operator()(const fs::path& path, int k)
  {
    argb_.resize(size_t(kSide) * kSide * 4);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        uint8_t* p = &argb_[(size_t(y) * kSide + x) * 4];
        const uint32_t grain = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 29;
        p[0] = 255;
        p[1] = uint8_t((x / 8 + k * 7) + grain);
        p[2] = uint8_t((y / 8 + k * 13) + grain);
        p[3] = uint8_t(((x + y) / 16 + k * 29) + grain);
      }
    std::vector<uint8_t> bytes;
    if (!kvimg::encodePng(kvimg::Rows{argb_.data(), kSide * 4, kSide, kSide, 32, false}, &bytes) ||
        !kvimg::replaceFile(path.string(), bytes.data(), bytes.size()))
      std::abort();
  }

private:
  std::vector<uint8_t> argb_;
};

// Pictures of 8000 x 8000 RGB whose rows all repeat the first: red and blue
// by k, green rising from left to right. The zlib stream is the first row
// (PNG filter "None"), flushed so that nothing after it refers back to it,
// then the 7,999 rows of zeros that PNG's filter "Up" makes of a repeated
// row: compressed once and shared by every picture, its checksum combined
// with the first row's.
class RepeatedRowPictures
{
public:
  static constexpr int32_t kSide = 8000;

  RepeatedRowPictures()
  {
    std::vector<uint8_t> up(1 + 3 * size_t(kSide), 0);
    up[0] = 2;  // "Up": the row above, again
    z_stream z = rawDeflater();
    for (int32_t y = 1; y < kSide; ++y)
      deflateInto(z, up.data(), up.size(), y + 1 == kSide ? Z_FINISH : Z_NO_FLUSH, &rest_);
    deflateEnd(&z);
    restAdler_ = adler32(0L, Z_NULL, 0);
    for (int32_t y = 1; y < kSide; ++y)
      restAdler_ = adler32(restAdler_, up.data(), uInt(up.size()));
    restLength_ = z_off_t(up.size()) * (kSide - 1);
  }

  void operator()(const fs::path& path, int k) const
  {
    std::vector<uint8_t> first(1 + 3 * size_t(kSide));
    first[0] = 0;
    for (int32_t x = 0; x < kSide; ++x) {
      first[1 + 3 * size_t(x)] = uint8_t(16 * k + 8);
      first[2 + 3 * size_t(x)] = uint8_t(x * 255 / (kSide - 1));
      first[3 + 3 * size_t(x)] = uint8_t(247 - 16 * k);
    }
    std::vector<uint8_t> stream = {0x78, 0x01};
    z_stream z = rawDeflater();
    deflateInto(z, first.data(), first.size(), Z_FULL_FLUSH, &stream);
    deflateEnd(&z);
    stream.insert(stream.end(), rest_.begin(), rest_.end());
    const uLong adler = adler32_combine(
        adler32(adler32(0L, Z_NULL, 0), first.data(), uInt(first.size())), restAdler_, restLength_);
    appendBigEndian(uint32_t(adler), &stream);

    std::vector<uint8_t> header;
    appendBigEndian(uint32_t(kSide), &header);
    appendBigEndian(uint32_t(kSide), &header);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, no interlace
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    appendChunk("IHDR", header, &file);
    appendChunk("IDAT", stream, &file);
    appendChunk("IEND", {}, &file);
    if (!kvimg::replaceFile(path.string(), file.data(), file.size()))
      std::abort();
  }

private:
  static z_stream rawDeflater()
  {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      std::abort();
    return z;
  }
  static void deflateInto(z_stream& z, const uint8_t* data, size_t size, int flush,
                          std::vector<uint8_t>* out)
  {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    uint8_t buffer[65536];
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      if (deflate(&z, flush) == Z_STREAM_ERROR)
        std::abort();
      out->insert(out->end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  }
  static void appendBigEndian(uint32_t value, std::vector<uint8_t>* out)
  {
    for (int shift = 24; shift >= 0; shift -= 8)
      out->push_back(uint8_t(value >> shift));
  }
  static void appendChunk(const char* kind, const std::vector<uint8_t>& data,
                          std::vector<uint8_t>* out)
  {
    appendBigEndian(uint32_t(data.size()), out);
    const size_t start = out->size();
    out->insert(out->end(), kind, kind + 4);
    out->insert(out->end(), data.begin(), data.end());
    appendBigEndian(uint32_t(crc32(0L, out->data() + start, uInt(out->size() - start))), out);
  }
  std::vector<uint8_t> rest_;
  uLong restAdler_ = 0;
  z_off_t restLength_ = 0;
};

void BM_PageOfPictures(benchmark::State& state)
{
  constexpr int kTrees = 32;
  InputTrees trees(
      kTrees, [](int k) { return numberedName('p', k, ".png"); }, RampPictures());
  fs::create_directories(trees.root() / "config");
  Browser browser(trees.root() / "config");
  gAlerts = 0;
  browser.show(trees.firstTree());
  IB_MainDoc* window = browser.window();
  if (window->filesOnPage != kTrees)
    std::abort();
  double totalMs = 0;
  for (auto _ : state) {
    // The page listed again (and so drawn anew at the next drawing), its
    // pictures forgotten.
    window->ListAgain();
    if (!window->FinishFolderReadForTests(120000))
      std::abort();
    StillCache::shared().clear();
    const auto start = std::chrono::steady_clock::now();
    window->redrawNeeded = 1;
    window->Draw();
    if (!window->FinishDrawingForTests(120000)) {
      state.SkipWithError("the page was not drawn within 120 s");
      return;
    }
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

// Resident kB of a process, from /proc/PID/status; 0 once it is gone.
int64_t residentKb(pid_t pid)
{
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atoll(line.c_str() + 6);
  return 0;
}

// This process and every process under it (the decoders), from /proc.
std::vector<pid_t> family()
{
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    // pid (command) state ppid ...: the command may hold spaces.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
      continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2)
      parents[pid_t(std::atoi(name.c_str()))] = pid_t(ppid);
  }
  std::vector<pid_t> members = {getpid()};
  std::set<pid_t> known(members.begin(), members.end());
  for (size_t k = 0; k < members.size(); ++k)
    for (const auto& [pid, parent] : parents)
      if (parent == members[k] && known.insert(pid).second)
        members.push_back(pid);
  return members;
}

// The most this process and its descendants hold resident together, as
// sampled by a thread of its own every 100 ms while the object lives.
class FamilyPeak
{
public:
  FamilyPeak()
      : sampler_([this](std::stop_token stop) {
          while (!stop.stop_requested()) {
            int64_t total = 0;
            for (pid_t pid : family())
              total += residentKb(pid);
            peakKb_ = std::max(peakKb_.load(), total);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        })
  {}
  int64_t peakKb() const { return peakKb_.load(); }

private:
  std::atomic<int64_t> peakKb_{0};
  std::jthread sampler_;
};

// How long the main loop takes to answer: a thread of its own posts a task
// every 10 ms, which notes on the main thread how long it waited. Stopped
// (and its last tasks waited for) before the window layer stops.
class MainLoopPing
{
public:
  MainLoopPing()
      : pinger_([this](std::stop_token stop) {
          while (!stop.stop_requested()) {
            const auto posted = std::chrono::steady_clock::now();
            ++posted_;
            kvui::postFromThread([this, posted] {
              const std::chrono::duration<double, std::milli> waited =
                  std::chrono::steady_clock::now() - posted;
              longestMs_ = std::max(longestMs_, waited.count());
              ++answered_;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        })
  {}
  // Stops the pings and runs the main loop until those posted are answered.
  double stopAndLongestMs()
  {
    pinger_.request_stop();
    pinger_.join();
    while (answered_ < posted_.load()) {
      kvui::waitForThreadPost(20);
      kvui::pump();
    }
    return longestMs_;
  }

private:
  std::atomic<int64_t> posted_{0};
  int64_t answered_ = 0;
  double longestMs_ = 0;
  std::jthread pinger_;
};

// The mean colour of the window's shown pixels in the box, as one number
// per channel packed into 0xRRGGBB (the pixels are BGRA in memory).
uint32_t meanColour(const kvui::Surface& shown, const Rect& box)
{
  uint64_t sum[3] = {0, 0, 0};
  uint64_t count = 0;
  for (int32_t y = std::max<int32_t>(box.top, 0); y < std::min<int32_t>(box.bottom, shown.height);
       ++y)
    for (int32_t x = std::max<int32_t>(box.left, 0); x < std::min<int32_t>(box.right, shown.width);
         ++x) {
      const uint8_t* p = shown.pixels + size_t(y) * size_t(shown.rowBytes) + size_t(x) * 4;
      for (int c = 0; c < 3; ++c)
        sum[c] += p[2 - c];
      ++count;
    }
  if (count == 0)
    return 0;
  return uint32_t(sum[0] / count) << 16 | uint32_t(sum[1] / count) << 8 | uint32_t(sum[2] / count);
}

// The mean colour of each thumbnail box of the page, and of an empty box
// (`empty`, taken before the page was drawn), as the window shows them.
struct PageColours
{
  uint32_t empty = 0;
  std::vector<uint32_t> boxes;
};

// Each thumbnail shows its own input, coloured as RepeatedRowPictures and
// writeLargeMovie colour input k: the boxes' mean red rises with the inputs'
// number, as the inputs' red does, and no box is empty.
bool eachThumbnailItsOwn(const PageColours& page)
{
  uint32_t lastRed = 0;
  for (size_t k = 0; k < page.boxes.size(); ++k) {
    const uint32_t red = page.boxes[k] >> 16;
    if (page.boxes[k] == page.empty || (k > 0 && red <= lastRed))
      return false;
    lastRed = red;
  }
  return true;
}

// Shows the page of the folder's first tree in a browser of its own, once,
// and reports page_s, the time until every thumbnail and the preview are
// drawn; peak_mb, the most the program and every process it started held
// resident together meanwhile; and longest_wait_ms, the main loop's longest
// wait. Fails unless the page holds `count` trees and `drawnRight` holds of
// its boxes' colours once it is drawn. `what` names the page in the line
// printed.
void measureLargePage(benchmark::State& state, const InputTrees& trees, int count,
                      const std::function<bool(const PageColours&)>& drawnRight, const char* what)
{
  fs::create_directories(trees.root() / "config");
  Browser browser(trees.root() / "config");
  StillCache::shared().clear();
  gAlerts = 0;
  IB_MainDoc* window = browser.window();
  double pageS = 0, longestWaitMs = 0;
  int64_t peakKb = 0;
  PageColours colours;
  for (auto _ : state) {
    FamilyPeak memory;
    MainLoopPing ping;
    const auto start = std::chrono::steady_clock::now();
    browser.show(trees.firstTree());
    window->redrawNeeded = 1;
    window->Draw();
    // Nothing of the page is drawn before the main loop runs again.
    colours.empty =
        meanColour(kvui::script::shownPixels(window->window), window->thumbnailBoxes[0]);
    const bool drawn = window->FinishDrawingForTests(300000);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    longestWaitMs = ping.stopAndLongestMs();
    peakKb = memory.peakKb();
    pageS = took.count();
    if (!drawn) {
      state.SkipWithError("the page was not drawn within 300 s");
      return;
    }
  }
  const kvui::Surface shown = kvui::script::shownPixels(window->window);
  for (int k = 0; k < window->filesOnPage && shown.pixels != nullptr; ++k)
    colours.boxes.push_back(meanColour(shown, window->thumbnailBoxes[k]));
  if (window->filesOnPage != count || !drawnRight(colours))
    state.SkipWithError("a thumbnail does not show its input");
  if (gAlerts > 0)
    state.SkipWithError("the browser said something could not be shown");
  state.counters["page_s"] = pageS;
  state.counters["peak_mb"] = double(peakKb) / 1024;
  state.counters["longest_wait_ms"] = longestWaitMs;
  std::printf(
      "%s: drawn in %.1f s, peak resident %.0f MB with its decoders, main loop unanswered at "
      "most %.0f ms\n",
      what, pageS, double(peakKb) / 1024, longestWaitMs);
}

void BM_LargePicturePage(benchmark::State& state)
{
  constexpr int kTrees = 16;
  InputTrees trees(
      kTrees, [](int k) { return numberedName('p', k, ".png"); }, RepeatedRowPictures());
  measureLargePage(state, trees, kTrees, eachThumbnailItsOwn,
                   "a page of 16 trees naming 16 pictures of 8000 x 8000");
}

// One-frame H.264 movies of 6000 x 6000, made by ffmpeg from its test
// pattern testsrc2 (bars and shapes, which cost to decode what a real
// frame does); movie k's red is 16 k + 8 throughout, as RepeatedRowPictures
// colours picture k.
void writeLargeMovie(const fs::path& path, int k)
{
  const std::string command =
      "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=6000x6000:rate=1 -frames:v 1 "
      "-vf lutrgb=r=" +
      std::to_string(16 * k + 8) + " -c:v libx264 -pix_fmt yuv420p -y '" + path.string() + "'";
  if (std::system(command.c_str()) != 0)
    std::abort();
}

// Every thumbnail shows movie 0 of writeLargeMovie: the boxes alike, none
// empty, and with green and blue but almost no red, as the movie (red 8);
// neither black, as a tree whose movie is not found, nor the grey box of a
// movie refused.
bool eachThumbnailMovieZero(const PageColours& page)
{
  if (page.boxes.empty())
    return false;
  const uint32_t colour = page.boxes[0];
  const uint32_t red = colour >> 16, green = colour >> 8 & 0xff, blue = colour & 0xff;
  return colour != page.empty && red < 0x40 && green >= 0x40 && blue >= 0x40 &&
         std::all_of(page.boxes.begin(), page.boxes.end(),
                     [&](uint32_t box) { return box == colour; });
}

// BM_LargeMoviePage/movies:M: a page of 32 copies of the Gallery's movie
// tree naming its own movie, "Ripples movie.mov", a one-frame movie of
// 6000 x 6000 (M = 1); or of 16 copies each naming a movie of its own
// (M = 16). Reports page_s, peak_mb and longest_wait_ms as
// BM_LargePicturePage does, and fails unless each thumbnail shows its movie.
void BM_LargeMoviePage(benchmark::State& state)
{
  const int movies = int(state.range(0));
  if (movies == 1) {
    InputTrees trees(
        32, [](int) { return std::string("Ripples movie.mov"); }, writeLargeMovie);
    measureLargePage(state, trees, 32, eachThumbnailMovieZero,
                     "a page of 32 trees naming one movie of 6000 x 6000");
  } else {
    InputTrees trees(
        movies, [](int k) { return numberedName('m', k, ".mov"); }, writeLargeMovie);
    measureLargePage(state, trees, movies, eachThumbnailItsOwn,
                     "a page of 16 trees naming 16 movies of 6000 x 6000");
  }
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

BENCHMARK(BM_LargePicturePage)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK(BM_LargeMoviePage)
    ->ArgName("movies")
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

BENCHMARK(BM_FirstAndLast)
    ->ArgName("trees")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
