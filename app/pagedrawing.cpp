#include "app/pagedrawing.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "app/browserlisting.h"
#include "app/browserreader.h"
#include "app/playback.h"
#include "app/services.h"
#include "app/treereasons.h"
#include "document/engineapi.h"
#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "document/stillcache.h"
#include "document/treefile.h"
#include "engine/treemanage.h"
#include "foundation/workqueue.h"
#include "platform/decoder.h"
#include "platform/disks.h"
#include "platform/filewatch.h"
#include "platform/movie.h"
#include "platform/threadstart.h"
#include "platform/ui.h"

namespace {

// How many trees, and how many of their pictures, are decoded together at
// most: the decoder runs several at once.
constexpr size_t kGroupBoxes = 8;
constexpr size_t kGroupStills = 4;
// How long a box refused for a file still being written, or changed while
// it was read, waits before it is looked at again; its files are decoded
// again only once they have stayed as they were for that long.
constexpr std::chrono::milliseconds kRetryDelay{2000};
// How many times a box is decoded again for files that changed while they
// were read: a file that never stays still starts no more decoders.
constexpr int kMaxChangedRetries = 8;
// How many times a box is decoded again for a picture or a movie refused
// as too slow (its decoder held up, or its processor time used up once):
// a file slow every time is then kept refused.
constexpr int kMaxSlowRetries = 2;

using Flag = std::shared_ptr<std::atomic<bool>>;

// The workers every window shares: one decodes pictures (several decoders
// at once), one renders (on every processor). They live as long as the
// program; a quit ends their work through the flags.
WorkQueue& decodeWorker()
{
  static WorkQueue* queue = new WorkQueue;
  return *queue;
}

WorkQueue& renderWorker()
{
  static WorkQueue* queue = new WorkQueue;
  return *queue;
}

// The flags of the work under way in every window, for a quit.
std::vector<std::weak_ptr<std::atomic<bool>>>& liveFlags()
{
  static std::vector<std::weak_ptr<std::atomic<bool>>> flags;
  return flags;
}

Flag newFlag()
{
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto& flags = liveFlags();
  std::erase_if(flags, [](const auto& f) { return f.expired(); });
  flags.push_back(flag);
  return flag;
}

void raise(const Flag& flag)
{
  if (flag)
    flag->store(true);
}

using Document = PageDrawing::Document;

Document newDocument()
{
  auto* doc = new sfuncSystem{};
  arb_Init(doc);
  Kovrelin_SetInputMode(doc, nullptr, false, 0, nullptr);
  return Document(doc, [](sfuncSystem* d) {
    Kovrelin_kill(d);
    delete d;
  });
}

void packRect(const Rect& r, int32_t dest[2])
{
  dest[0] = PackRectTopLeft(r);
  dest[1] = PackRectBottomRight(r);
}

// The label of a tree read (or not) into `doc`: why the tree cannot be
// read, else why one of its pictures was refused; null for neither.
const char* labelOf(int16_t read, const KVfileProblem& problem, const sfuncSystem* doc)
{
  if (read != kTreeReadOK)
    return Browser_RefusalLabel(problem.refusal);
  for (const std::string& why : KV_inputRefusals(doc))
    if (const char* label = Browser_InputRefusalLabel(why))
      return label;
  return nullptr;
}

void release(PageDrawing::Box& box)
{
  DisposePtr(box.pixels.base);
  box.pixels = AccessPix{};
}

// Why the tree read into `doc` is drawn again by itself: an input was
// refused for a movie another program is still writing (a recording under
// way), for a file that changed while it was read or since it was decoded
// ahead, or as too slow to decode (the decoder held up, or the machine
// slow for a while). Once the file is left alone, or the machine has room
// again, it may well be read.
enum class Again
{
  no,
  recording,
  changed,
  tooSlow,
};

Again drawnAgainFor(const sfuncSystem* doc)
{
  Again again = Again::no;
  for (const std::string& why : KV_inputRefusals(doc)) {
    if (why == kvmovie::kBeingWrittenText)
      return Again::recording;
    if (why == KV_inputChangedText(KVinputKind::Picture) ||
        why == KV_inputChangedText(KVinputKind::Movie))
      again = Again::changed;
    if (again == Again::no && (why == kvdecode::reasonText(kvdecode::Outcome::tooSlow) ||
                               why == kvdecode::reasonText(kvdecode::Outcome::tooSlow, true)))
      again = Again::tooSlow;
  }
  return again;
}

// Whether the window's preview document may be read again now: not while a
// play or a full-screen render may use it, which run inside a handler and
// answer the window from loops of their own (so a task run from there is
// nested).
bool mayReadPreviewDocumentAgain()
{
  return !Playback_isBusy() && kvui::dispatchDepth() <= 1;
}

// Runs a task on the main thread, through its loop (kvui::postFromThread),
// once a delay has passed; a task posted before and not yet run is
// replaced. A thread of its own sleeps until then, started at the first
// post, and ends with the object. Without a thread to spare the task waits
// for a later post, which tries again.
class DelayedPost
{
public:
  DelayedPost() = default;
  DelayedPost(const DelayedPost&) = delete;
  DelayedPost& operator=(const DelayedPost&) = delete;
  ~DelayedPost()
  {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      ending_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
      thread_.join();
  }

  void post(std::chrono::milliseconds delay, std::function<void()> task)
  {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      due_ = std::chrono::steady_clock::now() + delay;
      task_ = std::move(task);
    }
    if (!thread_.joinable())
      kvsys::startThread(thread_, [this] { run(); });
    wake_.notify_all();
  }

private:
  void run()
  {
    std::unique_lock<std::mutex> held(lock_);
    while (!ending_) {
      if (!task_)
        wake_.wait(held);
      else if (std::chrono::steady_clock::now() < due_)
        wake_.wait_until(held, due_);
      else
        kvui::postFromThread(std::exchange(task_, nullptr));
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::function<void()> task_;
  std::chrono::steady_clock::time_point due_;
  bool ending_ = false;
  std::thread thread_;
};

// What the reader made of a box's tree: its document read, or the label of
// the tree or of an input that cannot be used; for the preview also the
// window's own document (its commands' copy) with the tree's sound
// settings. A write-back's outcome comes with it, for the window to say.
struct BoxRead
{
  int box = 0;
  Document doc;
  const char* label = nullptr;
  Again again = Again::no;
  // Why it is drawn again, the stamps its input files had once it was read.
  std::vector<kvfs::FileStamp> inputStamps;
  // The files it was drawn or refused from, as they were read: the tree
  // file and each input file, a missing one where it was looked for.
  std::vector<kvwatch::WatchedFile> readFrom;
  enum class WriteBack
  {
    none,
    written,
    notWritten,
  } writeBack = WriteBack::none;
  std::string notWrittenReason;
  // Written: the tree file's stamp as it was read, and the stamp of the
  // file the write made, taken through the descriptor that wrote it.
  kvfs::FileStamp stampRead;
  kvfs::FileStamp stampWritten;
  // The preview only.
  Document windowDocument;
  sSoundfunc windowSound{};
  bool windowRead = false;
  std::string windowFailure;
};

// The reading thread's own document, into which trees' input names are
// read: kept as long as the thread lives (a reader left in a stuck call
// ends once it returns).
sfuncSystem* scratchDocument()
{
  thread_local const Document scratch = newDocument();
  return scratch.get();
}

// The pictures the tree names, at the size their slots use them, and the
// first frames of its movies, at the render size (reader).
std::vector<QTstillRequest> stillsOf(const KVtreeFileBytes& tree)
{
  std::vector<QTstillRequest> stills;
  for (const KVfileInput& input : KV_fileInputsOfBytes(scratchDocument(), tree))
    stills.push_back(KV_stillRequestOf(input));
  return stills;
}

// The stamps the tree's input files have now (reader).
std::vector<kvfs::FileStamp> inputStampsOf(const FileRef& file)
{
  std::vector<kvfs::FileStamp> stamps;
  for (const KVfileInput& input : KV_fileInputsOf(scratchDocument(), file))
    stamps.push_back(KV_fileStampNow(input.file));
  return stamps;
}

// Why the write-back left a tree as it was, in the window's words: each
// refusal its own (another user's link on the way, a folder others may
// change, another user's file, other hard links, a full or read-only
// disk, a link loop, a disk that did not answer).
std::string writeBackFailureText(OSErr err)
{
  return App_FileFailureText(err, true);
}

std::string quoted(const std::string& name)
{
  return "\xE2\x80\x9C" + name + "\xE2\x80\x9D";
}

// With option held: the tree written back in the current format over the
// file as it was read (its stamp before the read); a tree whose input file
// is missing is left alone (its reference would be lost), one whose input
// was refused too, without a word; one another program saved meanwhile
// too, and said: that save is kept (at the tree's name, its box following
// the change, or beside it under a name the words give) (reader).
void rewrite(sfuncSystem* doc, const FileRef& file, int16_t read, const KVfileProblem& problem,
             sSoundfunc* sound, const kvfs::FileStamp& stampRead, BoxRead* out)
{
  if (read != kTreeReadOK) {
    if (labelOf(read, problem, doc) != nullptr) {
      out->writeBack = BoxRead::WriteBack::notWritten;
      out->notWrittenReason = Browser_RefusalReason(problem, doc->tree.version);
    }
    return;
  }
  if (labelOf(read, problem, doc) != nullptr || KV_inputMissing(doc))
    return;
  // A file the user made read-only, one the disk cannot take, or one the
  // write-back could not keep whole, stays as it was.
  kvfs::FileStamp written;
  std::string keptAs;
  const OSErr err = KV_writeTreeBack(doc, file, sound, stampRead, &written, &keptAs);
  if (err != 0) {
    out->writeBack = BoxRead::WriteBack::notWritten;
    out->notWrittenReason = writeBackFailureText(err);
    // Another program's save, another file at the tree's name, or a file
    // kept under another name, is named: the user looks for that tree.
    const bool taken = err == kvfs::kTakenByOtherUserErr || err == kvfs::kNameTakenErr;
    if (err == kvfs::kChangedErr || taken || !keptAs.empty())
      out->notWrittenReason = quoted(file.name) + ": " + out->notWrittenReason;
    if (!keptAs.empty())
      out->notWrittenReason += (err == kvfs::kChangedErr ? " as "
                                : taken                  ? "; yours is kept beside it as "
                                                         : "; the file is kept as ") +
                               quoted(keptAs);
  } else {
    out->writeBack = BoxRead::WriteBack::written;
    out->stampWritten = written;
  }
}

// The preview's tree read into a document of the window's own, for its
// commands, played and heard as the preview shows it, its sound settings
// over the window's (reader).
void readWindowDocument(const KVtreeFileBytes& tree, const Rect& box, const sSoundfunc& sound,
                        BoxRead* out)
{
  out->windowDocument = newDocument();
  sfuncSystem* doc = out->windowDocument.get();
  out->windowSound = sound;
  KVfileProblem problem;
  out->windowRead =
      arb_READBytes(doc, tree, true, true, &out->windowSound, &problem) == kTreeReadOK;
  if (out->windowRead) {
    int32_t dest[2];
    packRect(box, dest);
    Kovrelin_SetPreviewMetrics(doc, dest, 1);
    return;
  }
  out->label = Browser_RefusalLabel(problem.refusal);
  out->windowFailure = Browser_RefusalReason(problem, doc->tree.version);
}

// The files a tree read into `doc` came from: the tree file with the stamp
// it had before its read, each input file with the stamp it had before its
// opening, and a missing input where the tree's folder would hold it.
std::vector<kvwatch::WatchedFile> filesReadFrom(const FileRef& tree, const kvfs::FileStamp& stamp,
                                                const sfuncSystem* doc)
{
  std::vector<kvwatch::WatchedFile> files{{tree.path(), stamp}};
  for (const KVslotFileRead& input : KV_slotFilesRead(doc))
    files.push_back({input.file.path(), input.stamp});
  for (const std::string& name : KV_inputsNotFound(doc))
    files.push_back({tree.parentRef().child(name).path(), kvfs::FileStamp{}});
  return files;
}

// The box's tree read into a document of its own (reader), from the bytes
// the tree file's one opening read (the window's document too, for the
// preview). Its inputs come from the still cache, decoded ahead: one that
// changed since is refused as changed, never decoded here, and the box is
// drawn again later.
BoxRead readBox(int b, const KVtreeFileBytes& tree, const Rect& rect, const sSoundfunc* windowSound,
                bool writeBack)
{
  const QTnoDecodeInPlace away;
  BoxRead out;
  out.box = b;
  const FileRef& file = tree.file;
  // The stamp the file had as it was opened for these bytes (empty where
  // it did not open): a tree refused (a disk giving EIO, gone) is followed
  // as a tree read is, and drawn again once it reads.
  const kvfs::FileStamp treeStamp = tree.stamp;
  if (windowSound != nullptr) {
    readWindowDocument(tree, rect, *windowSound, &out);
    if (!out.windowRead) {
      out.readFrom = filesReadFrom(file, treeStamp, out.windowDocument.get());
      return out;
    }
  }
  Document doc = newDocument();
  sSoundfunc sound;  // the file's own, so that a write-back keeps them
  Kovrelin_SoundinfosInit(&sound);
  KVfileProblem problem;
  const int16_t read = arb_READBytes(doc.get(), tree, true, true, &sound, &problem);
  out.readFrom = filesReadFrom(file, treeStamp, doc.get());
  out.stampRead = treeStamp;
  if (b != PageDrawing::kPreview && writeBack)
    rewrite(doc.get(), file, read, problem, &sound, treeStamp, &out);
  out.label = labelOf(read, problem, doc.get());
  if (out.label != nullptr) {
    out.again = drawnAgainFor(doc.get());
    if (out.again != Again::no)
      out.inputStamps = inputStampsOf(file);
  }
  out.doc = std::move(doc);
  return out;
}

}  // namespace

struct PageDrawing::Work : std::enable_shared_from_this<PageDrawing::Work>
{
  explicit Work(PageDrawing::Window w) : window(std::move(w)) {}
  ~Work()
  {
    endPage();
    endPreview();
  }

  PageDrawing::Window window;

  std::vector<Box> thumbnails;
  Flag pageFlag;

  Box preview;
  bool previewActive = false;
  Flag previewFlag;
  std::shared_ptr<const sSoundfunc> previewSound;
  // The preview is drawn again for a file that was still being written or
  // changed: the window's document is then replaced only where no play or
  // render uses it.
  bool previewRetry = false;

  // A box refused for a file still being written or changed: the flag of
  // its page or preview, and its input files' stamps when last looked at.
  struct Retry
  {
    int box = 0;
    Flag flag;
    std::vector<kvfs::FileStamp> stamps;
    // At the last look: the stamps were the same as at the one before.
    bool still = false;
  };
  // The boxes looked at again once kRetryDelay has passed, and how many
  // times each was refused for a changed file since its page or preview
  // started.
  std::vector<Retry> retries;
  std::map<int, int> changedRetries;
  DelayedPost retryTimer;
  // Each box done follows the files it was drawn or refused from: read
  // again by itself once one of them changed and is still.
  struct Followed
  {
    kvwatch::Watch watch;
    std::vector<kvwatch::WatchedFile> files;
  };
  std::map<int, Followed> watches;
  // The trees the page's write-back replaced, by path: the stamp each had
  // as it was read and the one the write gave it. The program's own write
  // is no change to follow: a box that read the tree before it was written
  // follows it as written.
  std::map<std::string, std::pair<kvfs::FileStamp, kvfs::FileStamp>> ownWrites;

  Box* boxAt(int b) { return b == kPreview ? &preview : &thumbnails[size_t(b)]; }
  const Flag& flagOf(int b) const { return b == kPreview ? previewFlag : pageFlag; }

  void endPage()
  {
    raise(pageFlag);
    pageFlag.reset();
    for (Box& box : thumbnails)
      release(box);
    thumbnails.clear();
    std::erase_if(changedRetries, [](const auto& entry) { return entry.first != kPreview; });
    std::erase_if(retries, [](const Retry& r) { return r.box != kPreview; });
    std::erase_if(watches, [](const auto& entry) { return entry.first != kPreview; });
  }

  void endPreview()
  {
    raise(previewFlag);
    previewFlag.reset();
    release(preview);
    preview = Box{};
    previewActive = false;
    previewRetry = false;
    changedRetries.erase(kPreview);
    std::erase_if(retries, [](const Retry& r) { return r.box == kPreview; });
    watches.erase(kPreview);
  }

  // A box to list and read, as the reader is handed it.
  struct Job
  {
    int box = 0;
    FileRef file;
    Rect rect = {};
    // The preview's: the window's sound settings, which its tree's own
    // replace in the window's document.
    std::shared_ptr<const sSoundfunc> windowSound;
    // The tree is written back after its read. Only a page's first read of
    // its trees writes: a box read again by itself never does.
    bool writeBack = false;
    // The tree file as its one opening read it (the reader's, once it did).
    std::shared_ptr<const KVtreeFileBytes> tree;
    // The folder the listing that shows the tree opened, where the tree
    // lies in it as a file: the tree is read through the folder's
    // descriptor (held open for the read), on its disk's lanes, its path
    // not walked again; or from the read its listing started ahead for
    // the page or the preview.
    std::shared_ptr<const BrowserOpenFolder> folder;
    std::shared_ptr<const kvfs::UniqueFd> held;
    std::shared_ptr<BrowserReadAhead> ahead;
  };

  Job jobOf(int b)
  {
    Job job;
    job.box = b;
    job.file = boxAt(b)->file;
    job.rect = boxAt(b)->rect;
    job.windowSound = b == kPreview ? previewSound : nullptr;
    return job;
  }

  // The trees whose pictures are decoded together, of one start of a page,
  // of the preview or of a box read again: gathered as their files come
  // back read, one group decoded at a time (a full one at once), so that
  // the pictures of several trees are decoded together and none waits for
  // a tree whose file is still being read.
  struct Gathering
  {
    std::vector<Job> group;
    std::vector<QTstillRequest> stills;
    bool decoding = false;
  };

  // The jobs of a page's or a preview's start whose trees the listing
  // that shows them holds open: read through the listing's folder, and
  // from the bytes the listing read ahead for its first page and preview.
  static void throughListing(std::vector<Job>& jobs, bool preview)
  {
    std::shared_ptr<const BrowserOpenFolder> taken;
    std::map<std::string, std::shared_ptr<BrowserReadAhead>> ahead;
    for (Job& job : jobs) {
      std::shared_ptr<const BrowserOpenFolder> folder = Browser_ListedFolder(job.file.parent);
      if (!folder || folder->Disk().empty() || !folder->files.contains(job.file.name))
        continue;
      if (folder != taken) {
        taken = folder;
        ahead = Browser_TakeReadAhead(*folder, preview);
      }
      if (const auto read = ahead.find(job.file.name); read != ahead.end())
        job.ahead = read->second;
      job.held = folder->Descriptor();
      if (job.ahead || job.held)
        job.folder = std::move(folder);
    }
  }

  // The bytes of the job's tree file, read through the listing's folder,
  // else by the file's path (reader).
  static std::shared_ptr<const KVtreeFileBytes> treeBytes(const Job& job)
  {
    return std::make_shared<const KVtreeFileBytes>(
        job.held ? Browser_ReadTreeIn(*job.folder, job.held, job.file.name)
                 : KV_readTreeFileBytes(job.file));
  }

  // Each box's tree file read once, beside the others, on the reader of the
  // disk its path ends on (the preview's first, on the reader itself): its
  // bytes tell the tree's inputs and serve its read. A tree that names no
  // picture or movie is read into its box's document there and then; the
  // others wait for their pictures to be decoded.
  void list(std::vector<Job> jobs, const Flag& flag)
  {
    const auto gathering = std::make_shared<Gathering>();
    for (Job& job : jobs)
      look(std::move(job), gathering, flag);
  }

  void look(Job job, const std::shared_ptr<Gathering>& gathering, const Flag& flag)
  {
    const bool chosen = job.box == kPreview;
    const std::string disk = job.folder ? job.folder->Disk() : Browser_DiskOfPlace(job.file);
    auto weak = weak_from_this();
    // A tree read ahead by its listing goes on as that read ends, on its
    // thread: the box never waits behind the other trees read ahead.
    if (job.ahead) {
      const std::shared_ptr<BrowserReadAhead> ahead = std::move(job.ahead);
      if (ahead->Then([job, gathering, flag, weak](std::shared_ptr<const KVtreeFileBytes> tree) {
            Job read = job;
            read.tree = std::move(tree);
            lookInto(std::move(read), gathering, flag, weak);
          }))
        return;
      job.tree = ahead->Bytes();
    }
    auto task = [job = std::move(job), gathering, flag, weak]() mutable {
      if (!job.tree && !flag->load())
        job.tree = treeBytes(job);
      lookInto(std::move(job), gathering, flag, weak);
    };
    if (chosen)
      Browser_ReadOn(disk, std::move(task), true);
    else
      Browser_ReadAsideOn(disk, std::move(task));
  }

  // The box's tree, its bytes read: what it names looked into, and read
  // there and then when it names no picture or movie (reader).
  static void lookInto(Job job, const std::shared_ptr<Gathering>& gathering, const Flag& flag,
                       const std::weak_ptr<Work>& weak)
  {
    if (flag->load())
      return;
    std::vector<QTstillRequest> stills = stillsOf(*job.tree);
    if (stills.empty()) {
      readAndHandOver(job, flag, weak);
      return;
    }
    kvui::postFromThread(
        [weak, job = std::move(job), stills = std::move(stills), gathering, flag]() mutable {
          if (auto work = weak.lock(); work && !flag->load())
            work->gather(std::move(job), std::move(stills), gathering, flag);
        });
  }

  void gather(Job job, std::vector<QTstillRequest> stills,
              const std::shared_ptr<Gathering>& gathering, const Flag& flag)
  {
    gathering->group.push_back(std::move(job));
    gathering->stills.insert(gathering->stills.end(), stills.begin(), stills.end());
    if (!gathering->decoding || gathering->group.size() >= kGroupBoxes ||
        gathering->stills.size() >= kGroupStills)
      decodeGathered(gathering, flag);
  }

  // The gathered group's batch made on the reader of the disk its first
  // tree was opened on (the batch opens the pictures: never on the main
  // thread, which a slow disk would hold), then decoded.
  void decodeGathered(const std::shared_ptr<Gathering>& gathering, const Flag& flag)
  {
    if (gathering->group.empty())
      return;
    gathering->decoding = true;
    std::vector<Job> group = std::exchange(gathering->group, {});
    const bool chosen = group.front().box == kPreview;
    const std::string disk = diskOfJob(group.front());
    auto task = [group = std::move(group), stills = std::exchange(gathering->stills, {}), gathering,
                 flag, weak = weak_from_this()]() mutable {
      if (flag->load())
        return;
      auto batch = std::make_shared<QTstillBatch>(stills);
      kvui::postFromThread([group = std::move(group), batch, gathering, flag, weak]() mutable {
        auto work = weak.lock();
        if (!work || flag->load())
          return;
        work->decode(std::move(group), batch, flag, [gathering, flag, weak] {
          gathering->decoding = false;
          if (auto next = weak.lock(); next && !flag->load())
            next->decodeGathered(gathering, flag);
        });
      });
    };
    if (chosen)
      Browser_ReadOn(disk, std::move(task), true);
    else
      Browser_ReadAsideOn(disk, std::move(task));
  }

  // The lanes a job's reads go to: those of the disk its tree file was
  // opened on, the path walked again only for one that did not open.
  static std::string diskOfJob(const Job& job)
  {
    return job.tree->opened ? kvfs::diskOfDevice(job.tree->stamp.device)
                            : Browser_DiskOfPlace(job.file);
  }

  // The group's pictures decoded on the decode worker, then its trees read
  // on the reader, and `then` called (main); at once when there is nothing
  // to decode.
  void decode(std::vector<Job> group, std::shared_ptr<QTstillBatch> batch, const Flag& flag,
              std::function<void()> then)
  {
    if (batch->empty()) {
      read(std::move(group), flag);
      then();
      return;
    }
    const bool urgent = group.front().box == kPreview;
    decodeWorker().push(
        [batch, flag, group = std::move(group), then = std::move(then),
         weak = weak_from_this()]() mutable {
          if (!flag->load())
            batch->decode(flag.get());
          // What was decoded serves the next page too, kept in the order
          // the batches were decoded (a later batch may have left a still
          // to this one); a cancel keeps nothing (its outcome says nothing
          // of the files).
          batch->keep();
          kvui::postFromThread([flag, group = std::move(group), then = std::move(then), weak] {
            if (auto work = weak.lock(); work && !flag->load())
              work->read(group, flag);
            then();
          });
        },
        urgent);
  }

  // The group's trees read beside the reader, several at once, each handed
  // to the main thread as it is read; on the lanes of the disk their files
  // were opened on (the path walked again only for one that did not open).
  void read(std::vector<Job> group, const Flag& flag)
  {
    for (Job& job : group) {
      // The preview's read goes first on the reader itself: the tree the
      // user chose is read at once, always by the same thread.
      const bool chosen = job.box == kPreview;
      const std::string disk = diskOfJob(job);
      auto task = [job = std::move(job), flag, weak = weak_from_this()] {
        if (!flag->load())
          readAndHandOver(job, flag, weak);
      };
      if (chosen)
        Browser_ReadOn(disk, std::move(task), true);
      else
        Browser_ReadAsideOn(disk, std::move(task));
    }
  }

  // The box's tree read from its bytes and handed to the main thread
  // (reader).
  static void readAndHandOver(const Job& job, const Flag& flag, const std::weak_ptr<Work>& weak)
  {
    auto done = std::make_shared<BoxRead>(
        readBox(job.box, *job.tree, job.rect, job.windowSound.get(), job.writeBack));
    kvui::postFromThread([weak, done, flag] {
      auto work = weak.lock();
      if (work && !flag->load())
        work->landed(std::move(*done));
    });
  }

  // A box's tree read: the preview's document handed to the window, a
  // write-back said, the box labelled or rendered (main).
  void landed(BoxRead done)
  {
    const int b = done.box;
    const Flag flag = flagOf(b);
    if (b == kPreview && !handOverWindowDocument(done, flag))
      return;
    sayWriteBack(done);
    if (done.writeBack == BoxRead::WriteBack::written)
      wroteTree(boxAt(b)->file.path(), done.stampRead, done.stampWritten);
    follow(b, flag, std::move(done.readFrom));
    if (done.label != nullptr) {
      finish(b, done.label, AccessPix{});
      if (done.again != Again::no)
        retryLater(b, flag, std::move(done.inputStamps), done.again);
      return;
    }
    int32_t dest[2];
    packRect(boxAt(b)->rect, dest);
    render(b, std::move(done.doc), dest, flag);
  }

  // The box follows the files it was read from: once one changed and is
  // still, whatever the box shows, it is read again (its files decoded anew
  // where they changed), its picture or label kept until then.
  void follow(int b, const Flag& flag, std::vector<kvwatch::WatchedFile> files)
  {
    asWritten(files);
    Followed& followed = watches[b];
    followed.files = files;
    followed.watch = kvwatch::Watch(std::move(files), [weak = weak_from_this(), b, flag] {
      if (auto work = weak.lock(); work && !flag->load() && flag == work->flagOf(b))
        work->readAgain(b, flag);
    });
  }

  // Files read before the page's write-back replaced them take the stamp
  // the write gave them; true when one did.
  bool asWritten(std::vector<kvwatch::WatchedFile>& files) const
  {
    bool replaced = false;
    for (kvwatch::WatchedFile& file : files) {
      const auto written = ownWrites.find(file.path);
      if (written != ownWrites.end() && file.stamp == written->second.first) {
        file.stamp = written->second.second;
        replaced = true;
      }
    }
    return replaced;
  }

  // A tree the write-back replaced: the boxes already following it as it
  // was read (the preview of the same tree) follow it as written instead.
  void wroteTree(const std::string& path, const kvfs::FileStamp& read,
                 const kvfs::FileStamp& written)
  {
    ownWrites[path] = {read, written};
    for (auto& [b, followed] : watches) {
      std::vector<kvwatch::WatchedFile> files = followed.files;
      if (followed.watch.active() && asWritten(files))
        follow(b, flagOf(b), std::move(files));
    }
  }

  void readAgain(int b, const Flag& flag)
  {
    // A change of the files: the box may be tried for changes again.
    changedRetries.erase(b);
    std::erase_if(retries, [b](const Retry& r) { return r.box == b; });
    StillCache::shared().forgetPassingRefusals();
    if (b == kPreview)
      previewRetry = true;
    list({jobOf(b)}, flag);
  }

  // The preview's tree, read into a document of the window's own, handed
  // to the window: true to go on with the box; false when the box is done
  // (labelled as a thumbnail is, when the tree cannot be read) or put off,
  // a play or a full-screen render using the window's document meanwhile.
  bool handOverWindowDocument(BoxRead& done, const Flag& flag)
  {
    if (previewRetry && !mayReadPreviewDocumentAgain()) {
      retryLater(kPreview, flag, {});
      return false;
    }
    previewRetry = false;
    if (window.previewRead)
      window.previewRead(done.windowRead, done.windowFailure, std::move(done.windowDocument),
                         done.windowSound);
    if (flag->load())
      return false;
    if (!done.windowRead) {
      // Followed as a thumbnail refused is: drawn again by itself once the
      // tree changes or reads again.
      follow(kPreview, flag, std::move(done.readFrom));
      finish(kPreview, done.label, AccessPix{});
    }
    return done.windowRead;
  }

  void sayWriteBack(const BoxRead& done)
  {
    if (done.writeBack == BoxRead::WriteBack::written && window.written)
      window.written();
    else if (done.writeBack == BoxRead::WriteBack::notWritten && window.notWritten)
      window.notWritten(done.box, done.notWrittenReason);
  }

  void render(int b, Document doc, const int32_t dest[2], const Flag& flag)
  {
    renderWorker().push(
        [b, doc = std::move(doc), flag, d0 = dest[0], d1 = dest[1],
         weak = weak_from_this()]() mutable {
          AccessPix pixels{};
          const int32_t place[2] = {d0, d1};
          const bool drawn = !flag->load() && Kovrelin_PreviewToBuffer(doc.get(), place, 1, &pixels,
                                                                       flag.get()) == 0;
          // The document goes back to the main thread, which frees it.
          kvui::postFromThread([b, doc = std::move(doc), flag, pixels, drawn, weak]() mutable {
            doc.reset();
            auto work = weak.lock();
            if (!work || flag->load()) {
              DisposePtr(pixels.base);
              return;
            }
            if (!drawn) {
              DisposePtr(pixels.base);
              pixels = AccessPix{};
            }
            work->finish(b, nullptr, pixels);
          });
        },
        b == kPreview);
  }

  // The box is looked at again once kRetryDelay has passed, unless its page
  // or preview ended meanwhile; one refused for a changed file, or as too
  // slow, too many times keeps its label until its page or preview is
  // shown again (the retries of both count together, each kind with its
  // own bound).
  void retryLater(int b, const Flag& flag, std::vector<kvfs::FileStamp> stamps,
                  Again again = Again::no)
  {
    const int bound = again == Again::tooSlow ? kMaxSlowRetries : kMaxChangedRetries;
    if ((again == Again::changed || again == Again::tooSlow) && ++changedRetries[b] > bound)
      return;
    retries.push_back(Retry{b, flag, std::move(stamps)});
    postRetry();
  }

  void postRetry()
  {
    retryTimer.post(kRetryDelay, [weak = weak_from_this()] {
      if (auto work = weak.lock())
        work->retry();
    });
  }

  // The boxes waiting for files being written or changed: their files'
  // stamps taken on the reader; those whose files stayed as they were since
  // the last look are drawn again from their decoding on (what is still
  // refused is tried again later), the others are looked at again later,
  // no decoder started for them.
  void retry()
  {
    std::vector<Retry> due;
    due.swap(retries);
    std::erase_if(due,
                  [this](const Retry& r) { return r.flag->load() || r.flag != flagOf(r.box); });
    if (due.empty())
      return;
    std::vector<FileRef> files;
    for (const Retry& r : due)
      files.push_back(boxAt(r.box)->file);
    const std::string disk = Browser_DiskOfPlace(files.front());
    Browser_ReadOn(
        disk, [files = std::move(files), due = std::move(due), weak = weak_from_this()]() mutable {
          for (size_t k = 0; k < due.size(); ++k) {
            if (due[k].flag->load())
              continue;
            std::vector<kvfs::FileStamp> now = inputStampsOf(files[k]);
            due[k].still = now == due[k].stamps;
            due[k].stamps = std::move(now);
          }
          kvui::postFromThread([weak, due = std::move(due)]() mutable {
            if (auto work = weak.lock())
              work->retryLooked(std::move(due));
          });
        });
  }

  void retryLooked(std::vector<Retry> looked)
  {
    // The refusals of the moment are forgotten, so that the files are
    // decoded anew.
    StillCache::shared().forgetPassingRefusals();
    std::vector<Job> page;
    for (Retry& r : looked) {
      if (r.flag->load() || r.flag != flagOf(r.box))
        continue;
      if (!r.still) {
        retries.push_back(std::move(r));
        continue;
      }
      if (r.box == kPreview) {
        previewRetry = true;
        list({jobOf(kPreview)}, r.flag);
        continue;
      }
      page.push_back(jobOf(r.box));
    }
    if (!page.empty())
      list(std::move(page), pageFlag);
    if (!retries.empty())
      postRetry();
  }

  void finish(int b, const char* label, const AccessPix& pixels)
  {
    Box* box = boxAt(b);
    release(*box);
    box->done = true;
    box->label = label;
    box->pixels = pixels;
    if (window.boxDone)
      window.boxDone(b);
  }

  bool busy() const
  {
    if (previewActive && !preview.done)
      return true;
    return std::any_of(thumbnails.begin(), thumbnails.end(),
                       [](const Box& box) { return !box.done; });
  }
};

PageDrawing::Document PageDrawing::NewDocument()
{
  return newDocument();
}

PageDrawing::PageDrawing(Window window) : work_(std::make_shared<Work>(std::move(window))) {}

PageDrawing::~PageDrawing() = default;

void PageDrawing::StartPage(const FileRef* files, const Rect* boxes, int count, bool writeBack)
{
  work_->endPage();
  StillCache::shared().forgetPassingRefusals();
  work_->pageFlag = newFlag();
  work_->ownWrites.clear();
  std::vector<Work::Job> jobs;
  for (int k = 0; k < count; ++k) {
    Box box;
    box.file = files[k];
    box.rect = boxes[k];
    work_->thumbnails.push_back(box);
    jobs.push_back(work_->jobOf(k));
    jobs.back().writeBack = writeBack;
  }
  Work::throughListing(jobs, false);
  if (!jobs.empty())
    work_->list(std::move(jobs), work_->pageFlag);
}

void PageDrawing::StartPreview(const FileRef& file, const Rect& box, const sSoundfunc& sound)
{
  work_->endPreview();
  StillCache::shared().forgetPassingRefusals();
  work_->previewFlag = newFlag();
  work_->previewActive = true;
  work_->preview.file = file;
  work_->preview.rect = box;
  work_->previewSound = std::make_shared<const sSoundfunc>(sound);
  std::vector<Work::Job> jobs{work_->jobOf(kPreview)};
  Work::throughListing(jobs, true);
  work_->list(std::move(jobs), work_->previewFlag);
}

void PageDrawing::EndPage()
{
  work_->endPage();
}

void PageDrawing::EndPreview()
{
  work_->endPreview();
}

void PageDrawing::EndAll()
{
  EndPreview();
  EndPage();
}

const PageDrawing::Box* PageDrawing::Shown(int box) const
{
  if (box == kPreview)
    return work_->previewActive ? &work_->preview : nullptr;
  return box >= 0 && size_t(box) < work_->thumbnails.size() ? &work_->thumbnails[size_t(box)]
                                                            : nullptr;
}

bool PageDrawing::Busy() const
{
  return work_->busy();
}

bool PageDrawing::WaitUntilDone(std::chrono::milliseconds timeout)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (Busy()) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    kvui::waitForThreadPost(20);
    kvui::pump();
  }
  return true;
}

bool PageDrawing::EndEverything(std::chrono::milliseconds timeout)
{
  for (const auto& weak : liveFlags())
    if (auto flag = weak.lock())
      flag->store(true);
  const auto end = std::chrono::steady_clock::now() + timeout;
  auto left = [&] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now()));
  };
  const bool decodes = decodeWorker().waitIdle(left());
  const bool renders = renderWorker().waitIdle(left());
  return Browser_ReaderIdle(left()) && decodes && renders;
}
