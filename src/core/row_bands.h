// Work over the rows of a picture split into bands, each but the first on a thread of its own.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "core/usable_cpus.h"

namespace ordelux {

// How many threads the colour conversion of a loaded picture may use: the usable processors
// unless lowered (scaling is given its share by its caller).
inline std::atomic<int> g_bandThreads{usableCpus()};
inline void setBandThreads(int threads) { g_bandThreads = std::max(1, threads); }
inline int bandThreads() { return g_bandThreads; }
// The bands for a loaded picture's rows: one a thread, none thinner than 32 rows.
inline int bandsFor(int rows) { return std::clamp(bandThreads(), 1, std::max(1, rows / 32)); }

// Runs work(band, from, to) for `bands` bands covering [0, rows) and returns when all are done.
// When no thread can be had, the calling thread does the band itself.
template <typename Work>
void inRowBands(int rows, int bands, Work work) {
    const auto bandStart = [&](int b) { return int(std::int64_t(rows) * b / bands); };
    std::vector<std::thread> helpers;
    helpers.reserve(std::size_t(bands > 1 ? bands - 1 : 0));
    for (int b = 1; b < bands; ++b) {
        try {
            helpers.emplace_back([&, b] { work(b, bandStart(b), bandStart(b + 1)); });
        } catch (const std::system_error&) {
            work(b, bandStart(b), bandStart(b + 1));
        }
    }
    work(0, 0, bandStart(1));
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace ordelux
