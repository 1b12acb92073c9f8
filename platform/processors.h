// The processors this process may run on.
#pragma once

namespace kvsys {

// How many processors the process may use: its CPU affinity (taskset, a
// container's CPU set), which may be fewer than the machine has; at least 1.
int usableProcessors();

}  // namespace kvsys
