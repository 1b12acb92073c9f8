#include "app/pagedrawing.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "app/playback.h"
#include "app/services.h"
#include "app/treereasons.h"
#include "document/engineapi.h"
#include "document/inputslots.h"
#include "document/qtsetup.h"
#include "document/stillcache.h"
#include "document/treefile.h"
#include "engine/treemanage.h"
#include "foundation/filerefs.h"
#include "foundation/workqueue.h"
#include "platform/decoder.h"
#include "platform/movie.h"
#include "platform/threadstart.h"
#include "platform/ui.h"

namespace {

// The trees whose pictures are decoded together, and how many pictures
// make a group: the decoder runs several at once.
constexpr size_t kGroupBoxes = 8;
constexpr size_t kGroupStills = 4;
// How long a box refused for a file still being written, or changed while
// it was read, waits before it is looked at again; its files are decoded
// again only once they have stayed as they were for that long.
constexpr std::chrono::milliseconds kRetryDelay{2000};
// How many times a box is decoded again for files that changed while they
// were read: a file that never stays still starts no more decoders.
constexpr int kMaxChangedRetries = 8;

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

// A document of a box's own, emptied and freed on the main thread.
using Document = std::shared_ptr<sfuncSystem>;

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
// way), or for a file that changed while it was read or since it was
// decoded ahead. Once the file is left alone it may well be read.
enum class Again
{
  no,
  recording,
  changed,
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

}  // namespace

struct PageDrawing::Work : std::enable_shared_from_this<PageDrawing::Work>
{
  explicit Work(PageDrawing::Window w) : window(std::move(w)) { arb_Init(&scratch); }
  ~Work()
  {
    endPage();
    endPreview();
    Kovrelin_kill(&scratch);
  }

  PageDrawing::Window window;
  sfuncSystem scratch{};  // the trees' input names are read into it

  std::vector<Box> thumbnails;
  Flag pageFlag;
  bool writeBack = false;
  size_t nextToList = 0;

  Box preview;
  bool previewActive = false;
  bool previewListed = false;
  Flag previewFlag;
  sfuncSystem* previewDocument = nullptr;
  sSoundfunc* previewSound = nullptr;
  // The preview is drawn again (its document read again) for a file that
  // was still being written.
  bool previewRetry = false;

  // A box refused for a file still being written or changed: the flag of
  // its page or preview, and its input files' stamps when last looked at.
  struct Retry
  {
    int box = 0;
    Flag flag;
    std::vector<kvfs::FileStamp> stamps;
  };
  // The boxes looked at again once kRetryDelay has passed, and how many
  // times each was refused for a changed file since its page or preview
  // started.
  std::vector<Retry> retries;
  std::map<int, int> changedRetries;
  DelayedPost retryTimer;

  bool advancePosted = false;

  Box* boxAt(int b) { return b == kPreview ? &preview : &thumbnails[size_t(b)]; }
  const Flag& flagOf(int b) const { return b == kPreview ? previewFlag : pageFlag; }

  void endPage()
  {
    raise(pageFlag);
    pageFlag.reset();
    for (Box& box : thumbnails)
      release(box);
    thumbnails.clear();
    nextToList = 0;
    std::erase_if(changedRetries, [](const auto& entry) { return entry.first != kPreview; });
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
  }

  bool listingLeft() const
  {
    return (previewActive && !previewListed) || nextToList < thumbnails.size();
  }

  // The main thread's share, a step at a time: each step lists the inputs
  // of a few trees and hands their pictures to the decode worker, so that
  // the main loop answers between two steps (kvui::postFromThread runs a
  // step only after the layer looked for input).
  void postAdvance()
  {
    if (advancePosted || !listingLeft())
      return;
    advancePosted = true;
    kvui::postFromThread([weak = weak_from_this()] {
      if (auto work = weak.lock()) {
        work->advancePosted = false;
        work->advance();
        work->postAdvance();
      }
    });
  }

  void advance()
  {
    if (previewActive && !previewListed) {
      previewListed = true;
      submit({kPreview}, stillsOf(preview.file), previewFlag);
      return;
    }
    std::vector<int> group;
    std::vector<QTstillRequest> stills;
    while (nextToList < thumbnails.size() && group.size() < kGroupBoxes &&
           stills.size() < kGroupStills) {
      const int b = int(nextToList++);
      const std::vector<QTstillRequest> own = stillsOf(thumbnails[size_t(b)].file);
      stills.insert(stills.end(), own.begin(), own.end());
      group.push_back(b);
    }
    if (!group.empty())
      submit(group, stills, pageFlag);
  }

  // The pictures the tree names, at the size their slots use them, and
  // the first frames of its movies, at the render size.
  std::vector<QTstillRequest> stillsOf(const FileRef& file)
  {
    std::vector<QTstillRequest> stills;
    for (const KVfileInput& input : KV_fileInputsOf(&scratch, file))
      stills.push_back(KV_stillRequestOf(input));
    return stills;
  }

  // The group's pictures decoded on the decode worker, then its trees read
  // and rendered; at once when there is nothing to decode.
  void submit(const std::vector<int>& group, const std::vector<QTstillRequest>& stills,
              const Flag& flag)
  {
    auto batch = std::make_shared<QTstillBatch>(stills);
    if (batch->empty()) {
      readAll(group, flag);
      return;
    }
    const bool urgent = group.front() == kPreview;
    decodeWorker().push(
        [batch, flag, group, weak = weak_from_this()]() mutable {
          if (!flag->load())
            batch->decode(flag.get());
          kvui::postFromThread([batch = std::move(batch), flag, group, weak] {
            // What was decoded serves the next page too; a cancel keeps
            // nothing (its outcome says nothing of the files).
            batch->keep();
            if (auto work = weak.lock(); work && !flag->load())
              work->readAll(group, flag);
          });
        },
        urgent);
  }

  // One tree read a step, the main loop answering between two.
  void readAll(std::vector<int> group, const Flag& flag)
  {
    if (group.empty() || flag->load())
      return;
    const int b = group.front();
    group.erase(group.begin());
    read(b, flag);
    if (!group.empty())
      kvui::postFromThread([weak = weak_from_this(), group = std::move(group), flag] {
        if (auto work = weak.lock(); work && !flag->load())
          work->readAll(group, flag);
      });
  }

  // The preview's tree into the window's document, for its commands; false,
  // with the tree's label in *label, when it cannot be read.
  bool readPreviewDocument(const char** label)
  {
    sfuncSystem* doc = previewDocument;
    Playback_AwaitSoundEnd();  // the sound of its last play reads it until it has ended
    Kovrelin_kill(doc);
    Kovrelin_SetInputMode(doc, nullptr, false, 0, nullptr);
    KVfileProblem problem;
    const bool ok = arb_READ(doc, preview.file, true, true, previewSound, &problem) == kTreeReadOK;
    if (ok) {
      // Played and heard as the preview shows it.
      int32_t dest[2];
      packRect(preview.rect, dest);
      Kovrelin_SetPreviewMetrics(doc, dest, 1);
    }
    *label = ok ? nullptr : Browser_RefusalLabel(problem.refusal);
    const std::string failure = ok ? "" : Browser_RefusalReason(problem, doc->tree.version);
    if (window.previewRead)
      window.previewRead(ok, failure);
    return ok;
  }

  // The preview's tree read into the window's document ahead of the box's
  // own read: true to go on; false when the box is done (labelled as a
  // thumbnail is, when the tree cannot be read), ended, or put off.
  bool readPreviewFirst(const Flag& flag)
  {
    if (previewRetry && !mayReadPreviewDocumentAgain()) {
      retryLater(kPreview, flag);
      return false;
    }
    previewRetry = false;
    const char* label = nullptr;
    const bool ok = readPreviewDocument(&label);
    if (flag->load())
      return false;
    if (!ok)
      finish(kPreview, label, AccessPix{});
    return ok;
  }

  // The box's tree read into a document of its own, then rendered on the
  // render worker; or the box done with its label. Its inputs come from the
  // still cache, decoded ahead: one that changed since is refused as
  // changed, never decoded here, and the box is drawn again later.
  void read(int b, const Flag& flag)
  {
    const QTnoDecodeInPlace away;
    if (b == kPreview && !readPreviewFirst(flag))
      return;
    Document doc = newDocument();
    sSoundfunc sound;  // the file's own, so that a write-back keeps them
    Kovrelin_SoundinfosInit(&sound);
    KVfileProblem problem;
    const FileRef file = boxAt(b)->file;
    const int16_t read = arb_READ(doc.get(), file, true, true, &sound, &problem);
    if (b != kPreview && writeBack)
      rewrite(doc.get(), file, read, problem, &sound);
    if (const char* label = labelOf(read, problem, doc.get())) {
      finish(b, label, AccessPix{});
      if (const Again again = drawnAgainFor(doc.get()); again != Again::no)
        retryLater(b, flag, again == Again::changed);
      return;
    }
    int32_t dest[2];
    packRect(boxAt(b)->rect, dest);
    render(b, std::move(doc), dest, flag);
  }

  // With option held: the tree written back in the current format; a tree
  // whose input file is missing is left alone (its reference would be
  // lost), one whose input was refused too, without a word.
  void rewrite(sfuncSystem* doc, const FileRef& file, int16_t read, const KVfileProblem& problem,
               sSoundfunc* sound)
  {
    if (!window.notWritten && !window.written)
      return;
    if (read != kTreeReadOK) {
      if (labelOf(read, problem, doc) != nullptr && window.notWritten)
        window.notWritten(Browser_RefusalReason(problem, doc->tree.version));
      return;
    }
    if (labelOf(read, problem, doc) != nullptr || KV_inputMissing(doc))
      return;
    frefinfos ref;
    ref.type = xFile_getType(file);
    frefinfos_setName(&ref, file.name);
    ref.parent = file.parentRef();
    // A file the user made read-only, or one the disk cannot take, stays
    // as it was.
    if (OSErr err = arb_WRITE(doc, &ref, sound); err != 0 && window.notWritten)
      window.notWritten(App_FileFailureText(err, true));
    else if (window.written)
      window.written();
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

  // The stamps the box's input files have now.
  std::vector<kvfs::FileStamp> inputStamps(int b)
  {
    std::vector<kvfs::FileStamp> stamps;
    for (const KVfileInput& input : KV_fileInputsOf(&scratch, boxAt(b)->file))
      stamps.push_back(KV_fileStampNow(input.file));
    return stamps;
  }

  // The box is looked at again once kRetryDelay has passed, unless its page
  // or preview ended meanwhile; one refused for a changed file too many
  // times keeps its label until its page or preview is shown again.
  void retryLater(int b, const Flag& flag, bool changed = false)
  {
    if (changed && ++changedRetries[b] > kMaxChangedRetries)
      return;
    retries.push_back(Retry{b, flag, inputStamps(b)});
    postRetry();
  }

  void postRetry()
  {
    retryTimer.post(kRetryDelay, [weak = weak_from_this()] {
      if (auto work = weak.lock())
        work->retry();
    });
  }

  // The boxes waiting for files being written or changed: those whose
  // files stayed as they were since the last look are drawn again from
  // their decoding on (what is still refused is tried again later), the
  // others are looked at again later, no decoder started for them. The
  // refusals of the moment are forgotten, so that the files are decoded
  // anew.
  void retry()
  {
    std::vector<Retry> due;
    due.swap(retries);
    StillCache::shared().forgetPassingRefusals();
    std::vector<int> group;
    std::vector<QTstillRequest> stills;
    for (Retry& r : due) {
      const int b = r.box;
      const Flag& flag = r.flag;
      if (flag->load() || flag != flagOf(b))
        continue;
      if (std::vector<kvfs::FileStamp> now = inputStamps(b); now != r.stamps) {
        r.stamps = std::move(now);
        retries.push_back(std::move(r));
        continue;
      }
      if (b == kPreview) {
        previewRetry = true;
        submit({kPreview}, stillsOf(preview.file), flag);
        continue;
      }
      const std::vector<QTstillRequest> own = stillsOf(thumbnails[size_t(b)].file);
      stills.insert(stills.end(), own.begin(), own.end());
      group.push_back(b);
    }
    if (!group.empty())
      submit(group, stills, pageFlag);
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

PageDrawing::PageDrawing(Window window) : work_(std::make_shared<Work>(std::move(window))) {}

PageDrawing::~PageDrawing() = default;

void PageDrawing::StartPage(const FileRef* files, const Rect* boxes, int count, bool writeBack)
{
  work_->endPage();
  StillCache::shared().forgetPassingRefusals();
  work_->pageFlag = newFlag();
  work_->writeBack = writeBack;
  for (int k = 0; k < count; ++k) {
    Box box;
    box.file = files[k];
    box.rect = boxes[k];
    work_->thumbnails.push_back(box);
  }
  work_->postAdvance();
}

void PageDrawing::StartPreview(const FileRef& file, const Rect& box, sfuncSystem* document,
                               sSoundfunc* sound)
{
  work_->endPreview();
  StillCache::shared().forgetPassingRefusals();
  work_->previewFlag = newFlag();
  work_->previewActive = true;
  work_->previewListed = false;
  work_->preview.file = file;
  work_->preview.rect = box;
  work_->previewDocument = document;
  work_->previewSound = sound;
  Playback_AwaitSoundEnd();  // the sound of its last play reads it until it has ended
  Kovrelin_kill(document);
  work_->postAdvance();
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
  return renderWorker().waitIdle(left()) && decodes;
}
