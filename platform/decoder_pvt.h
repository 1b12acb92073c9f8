// The picture decoder's processes as the program sees them (decoder.cpp
// runs them): starting one on a file, watching it, ending it. A decoder
// object belongs to the thread that started it; the list of decoders left
// to reap is shared, under a lock.
#pragma once

#include <chrono>
#include <sys/types.h>

#include "platform/decodewire.h"

namespace kvfs {
class ReadableFile;
}

namespace kvdecode {

// One decoder process and the descriptors the program keeps of it. Ending
// the object ends the process and reaps it.
class Decoder
{
public:
  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder();

  enum class Start
  {
    started,
    noRoom,  // the program's threads and processes fill the room they have
    failed,  // no program, or the system refused the process
  };
  // Starts kovrelin-decode on the file with the request. The process holds
  // its room in the count the program's threads share until it is reaped:
  // taken here, or, with roomTaken, the room the caller took for it.
  Start start(const kvfs::ReadableFile& file, const WireRequest& request, bool roomTaken = false);
  // Reaps the decoder if it has ended by itself; true once it has.
  bool ended();
  // Ends the process now (SIGKILL) and reaps it.
  void kill();
  // Its resident memory now, in bytes.
  int64_t residentBytes() const;
  // What the system says of it now: the processor time it has used (all
  // its threads), and whether it is stopped (SIGSTOP, a debugger's stop).
  struct Look
  {
    bool known = false;  // false when the system said nothing
    std::chrono::milliseconds processor{0};
    bool stopped = false;
  };
  Look look() const;
  // Readable once the process has ended.
  int endFd() const { return pidfd_; }
  // Its exit status, once it ended by itself.
  int status() const { return status_; }
  int answerFd() const { return answer_; }
  int pixelsFd() const { return pixels_; }

private:
  void giveBackRoom();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int answer_ = -1;  // the read end of the decoder's standard output
  int pixels_ = -1;  // the shared memory file
  int status_ = 0;
  bool holdsRoom_ = false;
};

// The time a decoder is counted to have waited, on the steady clock, from
// the program's looks at it: the time between two looks, save where the
// later look found it stopped, and no more than kLongestGap of one gap (the
// program looks every few milliseconds; a longer gap is time it was held
// up itself, stopped or asleep with the machine, as the decoder was).
class WaitedTime
{
public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLongestGap{250};

  explicit WaitedTime(Clock::time_point start) : last_(start) {}
  void look(Clock::time_point now, bool stopped);
  Clock::duration waited() const { return waited_; }

private:
  Clock::time_point last_;
  Clock::duration waited_{0};
};

// Reaps, without waiting, the decoders that were killed but had not ended
// at once (one stuck in a read that cannot be broken off ends when the read
// does), and gives back their room.
void reapLingering();

}  // namespace kvdecode
