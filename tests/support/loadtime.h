// Time limits of tests that hold whatever else the machine runs.
//
// A limit on work (a computation that must not be slow) compares processor
// time: processSeconds() counts only what this process ran, however long
// it waited for a processor. A limit a user sees (an answer while something
// waits, a stop shown at once) counts on a LoadClock: the steady clock
// less the time other work on the machine kept this process and its
// children from a processor, so that a busy machine does not fail a good
// program, and on an idle machine it is the steady clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Processor seconds this process has used, all its threads together.
inline double processSeconds()
{
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Seconds of a span in which this process could run. Every quarter second
// (and at each now()) it reads, for every thread of this process and of
// its children, how long the thread waited on a run queue
// (/proc/PID/task/TID/schedstat), and how much of the processors this
// process may use went to processes other than these (/proc/stat less
// their own times; niced work, which yields at once, is left out). The
// time lost in a look's span is the longest wait of one thread in it,
// times the share of the busy processors that others held: on a machine
// left to the test nothing is lost, however busy the process keeps its
// own threads, so that a thread that waits behind the program's own work
// still fails a limit. A child that ended between two looks takes its
// waits with it, which only makes the clock stricter.
class LoadClock
{
public:
  LoadClock()
  {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
          cpus_.insert(cpu);
    }
    look();
    looker_ = std::thread([this] {
      std::unique_lock<std::mutex> hold(lock_);
      lookerId_ = int(::gettid());
      while (!changed_.wait_for(hold, std::chrono::milliseconds(250), [this] { return ending_; }))
        look();
    });
  }
  ~LoadClock()
  {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ending_ = true;
    }
    changed_.notify_all();
    looker_.join();
  }
  LoadClock(const LoadClock&) = delete;
  LoadClock& operator=(const LoadClock&) = delete;

  // This clock's seconds: only their differences mean anything. Any
  // thread may ask.
  double now()
  {
    const auto at = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> hold(lock_);
    look();
    return std::chrono::duration<double>(at.time_since_epoch()).count() - lost_;
  }

  // Seconds lost to other work since the clock was made.
  double lost()
  {
    std::lock_guard<std::mutex> hold(lock_);
    look();
    return lost_;
  }

private:
  // A look, with lock_ held. The waits of the thread that looks every
  // quarter second are the clock's own, never the test's.
  void look()
  {
    std::map<std::pair<int, int>, int64_t> waits;
    int64_t own = 0;
    std::vector<int> pids{int(::getpid())};
    for (size_t k = 0; k < pids.size() && k < 4096; ++k) {
      own += processTicks(pids[k]);
      for (int tid : threadsOf(pids[k])) {
        const std::string task =
            "/proc/" + std::to_string(pids[k]) + "/task/" + std::to_string(tid) + "/";
        if (tid != lookerId_) {
          int64_t ran = 0, waited = -1;
          std::ifstream(task + "schedstat") >> ran >> waited;
          if (waited >= 0)
            waits[{pids[k], tid}] = waited;
        }
        std::ifstream children(task + "children");
        for (int child = 0; children >> child;)
          pids.push_back(child);
      }
    }
    const int64_t busy = busyTicks();
    if (looked_) {
      int64_t longest = 0;
      for (const auto& [thread, waited] : waits) {
        // A thread born since the last look waited all its life within it.
        const auto before = waits_.find(thread);
        longest = std::max(longest, waited - (before == waits_.end() ? 0 : before->second));
      }
      // A child reaped since the last look has moved its time into its
      // parent's, so that the sums before and now compare.
      const double all = double(busy - busy_);
      const double others = all - double(std::max<int64_t>(own - own_, 0));
      const double share = all > 0 ? std::clamp(others / all, 0.0, 1.0) : 0.0;
      lost_ += double(longest) / 1e9 * share;
    }
    waits_ = std::move(waits);
    own_ = own;
    busy_ = busy;
    looked_ = true;
  }

  static std::vector<int> threadsOf(int pid)
  {
    std::vector<int> tids;
    if (DIR* tasks = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
      while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
          tids.push_back(std::atoi(entry->d_name));
      ::closedir(tasks);
    }
    return tids;
  }

  // Clock ticks PID has run, its own and its reaped children's.
  static int64_t processTicks(int pid)
  {
    // Read through a stream, whose read error (the process gone between the
    // open and the read: ESRCH) is a failed stream, where a buffer iterator
    // would throw it out of the test.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(file, text);
    const size_t name = text.rfind(')');
    if (name == std::string::npos)
      return 0;
    std::istringstream fields(text.substr(name + 2));
    std::string field;
    int64_t ticks = 0;
    // utime, stime, cutime and cstime are the 12th to 15th fields after
    // the command's name.
    for (int k = 0; k < 15 && fields >> field; ++k)
      if (k >= 11)
        ticks += std::stoll(field);
    return ticks;
  }

  // Clock ticks the processors this process may use have spent on work
  // that is not niced: user, system, interrupts and time the host took.
  int64_t busyTicks() const
  {
    std::ifstream stat("/proc/stat");
    int64_t total = 0;
    for (std::string line; std::getline(stat, line);) {
      if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9')
        continue;
      std::istringstream fields(line.substr(3));
      int cpu = -1;
      int64_t v[8] = {};
      fields >> cpu;
      for (int64_t& value : v)
        fields >> value;
      // user nice system idle iowait irq softirq steal
      if (cpus_.count(cpu))
        total += v[0] + v[2] + v[5] + v[6] + v[7];
    }
    return total;
  }

  std::set<int> cpus_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool ending_ = false;
  bool looked_ = false;
  int lookerId_ = 0;
  std::map<std::pair<int, int>, int64_t> waits_;
  int64_t own_ = 0;
  int64_t busy_ = 0;
  double lost_ = 0;
  std::thread looker_;
};
