#pragma once

// Timing helpers shared by the window benchmarks.

#include <algorithm>
#include <ctime>
#include <vector>

namespace vk::bench {

// CPU time of this process in ms: steadier than the wall clock on a busy machine.
inline double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace vk::bench
