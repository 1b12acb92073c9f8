// A QuickTime or MPEG-4 movie that a recorder is still writing. Such a
// recorder writes the header and a media-data box left open ('mdat' of
// size 0: it runs to the end of the file), then the frames, and the index
// ('moov', where every frame lies) only when it ends: until then no reader
// can open the movie, yet it is not damaged. A recorder also buffers its
// writes, so that a slow recording's file may keep its size for tens of
// seconds (ffmpeg at 320 x 240 writes its first frames after 40 s); its
// last write tells more than a second look a moment later.
//
// Any thread.
#pragma once

#include <chrono>

namespace kvfs {
class ReadableFile;
}

namespace kvmovie {

// How long after its last write a movie without its index, its media data
// left open, still counts as being recorded: once its file has been left
// alone that long, the recording is over and the movie is damaged. The
// program also counts it on its own clock from when it first saw the file
// so (document/stillcache.h), whatever the file's dates say.
inline constexpr std::chrono::seconds kRecordingQuiet{60};

// Whether the file's boxes hold media data left open (an 'mdat' of size
// 0, or of a 64-bit size of 0) and no index ('moov') before them: a
// recording not finished. A movie whose index lies after media data of a
// stated size that run past the file's end was cut short instead.
bool indexPending(const kvfs::ReadableFile& file);

// Whether the file is a recording under way: it changed since it was
// opened, or its index is pending and it was last written less than
// kRecordingQuiet before `now`. A file dated ahead of `now` (a camera's
// wrong clock, a copy that kept its dates) was not written lately.
bool recordingUnderWay(const kvfs::ReadableFile& file, std::chrono::system_clock::time_point now =
                                                           std::chrono::system_clock::now());

}  // namespace kvmovie
