// How many threads merge differing lines beside the caller's.
#pragma once

#include <algorithm>

namespace scenetween {

// The merge workers for a process that may use cpus CPUs: one fewer, at
// most three, and none on one or two, which the caller's thread, the
// read-ahead threads and the writers keep busy.
constexpr unsigned merge_workers(unsigned cpus) { return cpus > 2 ? std::min(cpus - 1, 3u) : 0; }

}  // namespace scenetween
