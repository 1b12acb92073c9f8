// Still pictures read once for every tree that names them. A browser page
// shows up to 32 trees, and each of them, and the preview, may name the
// same picture, PDF or movie: the file is decoded (a PDF page rendered at
// the size it is shown at, a picture or a movie's first frame at the size
// its slot uses) once, and what it gave serves every later request until
// the file changes, as its identity, size and modification time tell. A file refused for what it is
// (damaged, past the bounds, too costly every time) is refused again at once, with the same reason,
// until it changes: a picture that costs too much costs it once. A refusal answers the kind asked
// for, a picture or a movie: one file (hard links named "a.pdf" and "a.mov") refused as a picture
// is still asked as a movie, and says its own reason. A failure of the moment (a busy machine, a
// decoder ended from outside, a quit) is said but not kept: the next request tries again.
//
// A movie refused as being written (a recording under way) is such a failure, yet the same file
// would say the same again: its refusal stays while the file stays as it was, for at most
// kvmovie::kRecordingQuiet on the program's own clock from when it first came, whatever the
// file's dates say. Then the recording is over: the movie is damaged, a refusal kept until the
// file changes. A file that changes is decoded anew.
//
// Any thread: the browser's reader reads trees, and so opens their inputs,
// away from the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/movie.h"
#include "platform/stillimage.h"

class StillCache
{
public:
  // What is kept at most: a page's trees' pictures, at their slots' size.
  static constexpr size_t kMaxEntries = 32;
  // No more pixels alive than a few large pictures hold: those kept, and
  // those let go that a document still holds.
  static constexpr int64_t kMaxBytes = int64_t(512) << 20;

  using Pixels = std::shared_ptr<const kvimg::Pixels>;
  // Which pixels of a file: the whole picture (0 x 0), a picture scaled to
  // width x height, a PDF page rendered at width x height, or a movie's
  // first frame made width x height.
  struct Key
  {
    kvfs::FileStamp stamp;
    int32_t width = 0;
    int32_t height = 0;
    bool movie = false;
    bool operator==(const Key&) const = default;
  };
  // A movie's tracks, as its decoder described them: kept beside its first
  // frame, so that the movie is known without being read again.
  using Tracks = std::vector<kvmovie::Track>;
  // A decode: true with the pixels, or false with why; *lasting (true when
  // called) is cleared for a failure that says nothing of the file, which
  // is kept only until forgetPassingRefusals. A failure without a reason
  // (a quit) is never kept.
  using Decode = std::function<bool(kvimg::Pixels*, std::string* why, bool* lasting)>;

  // The pixels kept for `key`, else those `decode` gives (kept when it
  // succeeds). Null, with the reason in *why, for a file refused now or
  // before (at any size).
  Pixels pixels(const Key& key, const Decode& decode, std::string* why = nullptr);
  // The pixels kept for `key`, with a movie's tracks in *tracks when
  // given; null when none are kept.
  Pixels kept(const Key& key, Tracks* tracks = nullptr);
  // Keeps pixels decoded elsewhere for `key` (a movie's frame with its
  // tracks), or the refusal `why`, as pixels() would have had it decoded
  // them.
  void settle(const Key& key, kvimg::Pixels decoded, bool ok, const std::string& why, bool lasting,
              Tracks tracks = {});
  // A request for `key` left unanswered where no decoder may be waited for
  // (StillCache knows nothing of it yet): `why` is said of the file, as a
  // refusal of the moment, but the key stays unknown, so that the next
  // batch decodes it.
  void missed(const Key& key, const std::string& why);
  // Why the file was refused as a picture (or, with `movie`, as a movie),
  // or left unanswered, when it was; empty otherwise.
  std::string refusal(const kvfs::FileStamp& stamp, bool movie);
  // Forgets the failures of the moment: their files are tried again at
  // their next request (a page or a preview shown anew). A recording's
  // stays while its quiet time runs.
  void forgetPassingRefusals();
  // Whether a request for `key` is answered without a decode: its pixels
  // are kept, or the file was refused as the kind the key asks for.
  bool knows(const Key& key);
  // Lets go of everything kept.
  void clear();

  // The clock a recording's quiet time is counted on: the steady clock,
  // unless a test sets its own.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  void setClock(Clock clock);

  static StillCache& shared();

private:
  struct Entry
  {
    Key key;
    Pixels pixels;
    Tracks tracks;
    uint64_t lastUse = 0;
  };
  struct Refusal
  {
    kvfs::FileStamp stamp;
    bool movie = false;  // refused as a movie, else as a picture
    std::string why;
    bool lasting = true;
    // A movie being written: when the refusal came, on clock_.
    std::optional<std::chrono::steady_clock::time_point> recordingSeen;
    // Left unanswered (missed): said, but no answer of the decoder.
    bool missed = false;
  };
  // The refusal kept for the file as the kind asked, with or without those
  // left unanswered; null for none.
  const Refusal* findRefusal(const kvfs::FileStamp& stamp, bool movie, bool withMissed);
  Entry* find(const Key& key);
  void keep(Entry entry);
  void refuse(const Key& key, const std::string& why, bool lasting);
  // The key is answered now: what was said of it unanswered goes.
  void forgetMissed(const Key& key);
  // Turns the refusals of recordings left as they were for the quiet time
  // into the lasting refusals of damaged movies.
  void endQuietRecordings();
  int64_t bytesKept() const;

  using Held = std::lock_guard<std::recursive_mutex>;
  std::recursive_mutex lock_;
  std::vector<Entry> entries_;
  // Pixels let go that documents may still hold: they count while alive.
  std::vector<std::weak_ptr<const kvimg::Pixels>> letGo_;
  std::vector<Refusal> refusals_;  // the most recent last
  uint64_t uses_ = 0;
  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
};
