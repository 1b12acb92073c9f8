// Movie edits without decoding: every video and sound packet of a movie is
// copied as it is into a new QuickTime file (FFmpeg stream copy), with new
// timing. Nothing is decoded or encoded again, so every kept frame keeps its
// exact pixels.
//
// No library type appears here. Any thread, one edit at a time per file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace kvmovie {

struct RemuxPlan
{
  // The segment kept, [start, end), in the units of the movie's first video
  // track (of its first track when it has no video); it starts at time 0 in
  // the new file. Video frames are kept when they start inside it; a segment
  // that begins between key frames keeps the frames from the key frame before
  // it as hidden lead-in (an edit list shows the segment only). Sound that
  // is stored as plain samples is cut to the sample; compressed sound keeps
  // the packets that start inside the segment.
  int64_t start = 0;
  int64_t end = INT64_MAX;
  // When above 0, every video track's time scale becomes this value while
  // each frame keeps its length in units: the frame rate changes by the
  // ratio of the scales. Sound keeps its timing.
  int32_t videoTimeScale = 0;
};

// The reason remuxMovie gives when the QuickTime container cannot hold a
// track's packets as they are (a codec of another container).
inline constexpr const char* kRemuxRefusedTrack = "the container refused a track as it is";

// Writes the edited copy of `in` to `out` (which may be `in` itself: the new
// file replaces it only once complete). False, with a reason, when the
// movie cannot be read, the segment holds no packet, or the container
// refuses a stream as it is; `out` is then left as it was. The new file is
// marked with `codes` before it takes its name.
bool remuxMovie(const std::string& in, const std::string& out, const RemuxPlan& plan,
                std::string* why = nullptr, const kvfs::TypeCodes& codes = {});

}  // namespace kvmovie
