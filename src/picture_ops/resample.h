// The one scaling of pictures: a separable Lanczos-3 resampler for stretch, fit and fill.
#pragma once

#include <QImage>
#include <QSize>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/row_bands.h"

namespace ordelux {

// The processors this process may use (usableCpus(): its affinity mask and CPU quota), at least
// 1: the threads one picture's work may use when it is the only one at work. A batch of several
// gives each a share instead.
int allCores();

// The picture scaled to exactly `size` (at least 1 x 1). Each axis is filtered on its own with
// Lanczos-3, its support widened by the reduction factor when reducing, so that what is dropped
// is averaged rather than aliased. An axis of unchanged length is copied untouched: a picture of
// the same size comes back pixel for pixel. The result is RGB32 (ARGB32 pictures keep their
// format); work is split over up to `threads` threads (at least 1).
QImage resampled(const QImage& picture, QSize size, int threads = allCores());

// Whether the filter across keeps to SSE2 even where the processor has SSSE3, as on one without
// it; the sums are the same either way (what the tests compare). Off by default.
void keepAcrossToSse2(bool kept);

struct AxisTaps;
struct RowsOut;

// The resampler fed with the rows of an RGB32 picture as they come, for a picture never held
// whole: the rows are filtered across while the next rows come, and the narrower picture that
// makes is filtered down at the end. From one decoder (top to bottom) with threads to spare,
// bands of rows are filtered by helper threads; from several at once, or on one thread, each
// decoder filters its own rows on its thread.
// Only where resampled() also goes across first (streams()): then the result is resampled()'s,
// pixel for pixel.
class RowResampler {
  public:
    // Whether a picture of `from` scaled to `to` can be made this way.
    static bool streams(QSize from, QSize to);
    // Only the result's rows [shown.first, shown.second) are worked out, and only the rows of
    // the picture they are made of filtered across; the others are left black.
    RowResampler(QSize from, QSize to, int threads = allCores(), int decoders = 1,
                 std::pair<int, int> shown = {0, INT_MAX});
    ~RowResampler();
    RowResampler(const RowResampler&) = delete;
    RowResampler& operator=(const RowResampler&) = delete;
    // False when the memory could not be had.
    bool ok() const { return !across_.isNull(); }
    // `count` rows of the picture from row `at` on: the next ones, from one decoder; from
    // several, any rows not given before, on any of their threads at once.
    void add(int at, const QRgb* const* rows, int count);
    // The picture's rows the shown rows are made of: the others may be left out of add().
    std::pair<int, int> neededRows() const { return needed_; }
    // The scaled picture once every row was added; null without the memory.
    QImage finish();

  private:
    struct Band {
        QImage rows;
        int at = 0;      // the picture's row of its first
        int filled = 0;  // rows in it
    };
    void hand(int band);  // to the helpers, full or last
    void help();
    void filter(int band);
    void stopHelpers();

    QSize to_;
    int threads_;
    std::pair<int, int> shown_;   // the result's rows worked out
    std::pair<int, int> needed_;  // the picture's rows those are made of
    std::shared_ptr<const AxisTaps> downTaps_;
    bool direct_ = false;  // several decoders, or one thread: each filters its own rows
    int received_ = 0;  // rows added so far
    QImage across_;     // to's width, from's height
    std::shared_ptr<const AxisTaps> taps_;
    std::shared_ptr<const RowsOut> acrossRows_;  // across_'s rows, for the helpers
    std::vector<Band> bands_;
    int current_ = -1;  // the band being filled
    std::vector<int> free_, ready_;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<BandTasks> helpers_;
};

}  // namespace ordelux
