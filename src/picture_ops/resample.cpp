// Lanczos-3 resampling in two passes (across, then down), fixed-point weights, SSE2 (SSSE3
// across, where the processor has it).
#include "picture_ops/resample.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "core/row_bands.h"
#include "core/usable_cpus.h"
#include "imageio/picture_memory.h"

namespace ordelux {

// For every output position along one axis: the first input sample it reads, how many, and
// their weights (which sum exactly to kWeightOne).
struct AxisTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::int16_t> weights;  // `stride` per output position
    int stride = 0;
    // The weights of neighbours k and k + 1 as one 16-bit pair in every lane, `stride / 2` per
    // output position (the pair past the last weight has a zero in it): the multiply-adds read
    // them straight from memory instead of building each pair for every pixel.
    struct alignas(16) Pair {
        std::int32_t lanes[4];
    };
    std::vector<Pair> pairs;
};

// Where a pass writes its rows: the output's bits, taken once on one thread.
struct RowsOut {
    uchar* bits;
    qsizetype stride;
    int width;
    explicit RowsOut(QImage& out)
        : bits(out.bits()), stride(out.bytesPerLine()), width(out.width()) {}
};

namespace {

constexpr double kLobes = 3.0;
// Weights are 2.14 fixed point: Lanczos-3 weights stay within (-2, 2) and the sums of 8-bit
// samples times weights fit 32 bits with room to spare.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

double lanczos3(double x) {
    x = std::abs(x);
    if (x < 1e-9) return 1.0;
    if (x >= kLobes) return 0.0;
    const double pix = M_PI * x;
    return kLobes * std::sin(pix) * std::sin(pix / kLobes) / (pix * pix);
}

AxisTaps axisTaps(int inLength, int outLength) {
    const double scale = double(inLength) / outLength;
    const double widening = std::max(1.0, scale);
    const double support = kLobes * widening;
    AxisTaps taps;
    taps.stride = int(std::ceil(support)) * 2 + 2;
    taps.first.resize(std::size_t(outLength));
    taps.count.resize(std::size_t(outLength));
    taps.weights.assign(std::size_t(outLength) * std::size_t(taps.stride), 0);
    std::vector<double> raw(std::size_t(taps.stride));
    for (int i = 0; i < outLength; ++i) {
        // Sample centres sit at half-dot positions: input x covers [x, x + 1).
        const double centre = (i + 0.5) * scale;
        const int from = std::max(0, int(std::floor(centre - support + 0.5)));
        const int to = std::min(inLength, int(std::floor(centre + support + 0.5)));
        const int n = std::min(to - from, taps.stride);
        double sum = 0;
        for (int k = 0; k < n; ++k) {
            raw[std::size_t(k)] = lanczos3((from + k + 0.5 - centre) / widening);
            sum += raw[std::size_t(k)];
        }
        std::int16_t* w = &taps.weights[std::size_t(i) * std::size_t(taps.stride)];
        int total = 0;
        int largest = 0;
        for (int k = 0; k < n; ++k) {
            w[k] = std::int16_t(std::lround(raw[std::size_t(k)] / sum * kWeightOne));
            total += w[k];
            if (w[k] > w[largest]) largest = k;
        }
        // Rounding may leave the sum a unit off; a flat picture must stay exactly flat.
        w[largest] = std::int16_t(w[largest] + kWeightOne - total);
        taps.first[std::size_t(i)] = from;
        taps.count[std::size_t(i)] = n;
    }
    const std::size_t pairsPerOutput = std::size_t(taps.stride) / 2;
    taps.pairs.resize(std::size_t(outLength) * pairsPerOutput);
    for (std::size_t p = 0; p < taps.pairs.size(); ++p) {
        const auto lane = std::int32_t(std::uint16_t(taps.weights[2 * p]) |
                                       std::uint32_t(std::uint16_t(taps.weights[2 * p + 1])) << 16);
        for (std::int32_t& l : taps.pairs[p].lanes) l = lane;
    }
    return taps;
}


inline __m128i pairAt(const AxisTaps::Pair* pairs) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(pairs));
}

// Four 32-bit channel sums back to one pixel of 8-bit channels, clamped.
inline std::uint32_t packPixel(__m128i sums) {
    sums = _mm_srai_epi32(sums, kWeightBits);
    sums = _mm_packs_epi32(sums, sums);
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sums, sums)));
}

// One row across: out[i] = sum of in[first + k] * weight[k], channel by channel. `interleave`
// turns two neighbours' pixels (the low 8 bytes) into their channels as 16-bit pairs.
template <typename Interleave>
inline __attribute__((always_inline)) void filterRowWith(const std::uint32_t* in,
                                                         std::uint32_t* out, int outLength,
                                                         const AxisTaps& taps,
                                                         Interleave interleave) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(kWeightOne / 2);
    const std::size_t pairsPerOutput = std::size_t(taps.stride) / 2;
    for (int i = 0; i < outLength; ++i) {
        const std::uint32_t* src = in + taps.first[std::size_t(i)];
        const AxisTaps::Pair* w = &taps.pairs[std::size_t(i) * pairsPerOutput];
        const std::uint32_t* const end = src + taps.count[std::size_t(i)];
        __m128i sums = half;
        for (; src + 1 < end; src += 2, ++w) {
            // Two neighbours' channels interleaved as 16-bit pairs: one multiply-add per pair.
            const __m128i two = interleave(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)));
            sums = _mm_add_epi32(sums, _mm_madd_epi16(two, pairAt(w)));
        }
        if (src < end) {
            // The last pair's second weight is zero: it weighs this one neighbour alone.
            __m128i one = _mm_cvtsi32_si128(int(*src));
            one = _mm_unpacklo_epi16(_mm_unpacklo_epi8(one, zero), zero);
            sums = _mm_add_epi32(sums, _mm_madd_epi16(one, pairAt(w)));
        }
        out[i] = packPixel(sums);
    }
}

void filterRowSse2(const std::uint32_t* in, std::uint32_t* out, int outLength,
                   const AxisTaps& taps) {
    const __m128i zero = _mm_setzero_si128();
    filterRowWith(in, out, outLength, taps, [zero](__m128i two) {
        two = _mm_unpacklo_epi8(two, _mm_srli_si128(two, 4));
        return _mm_unpacklo_epi8(two, zero);
    });
}

// The same sums, the interleave one shuffle instead of three steps.
__attribute__((target("ssse3"))) void filterRowSsse3(const std::uint32_t* in, std::uint32_t* out,
                                                     int outLength, const AxisTaps& taps) {
    const __m128i order = _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    filterRowWith(
        in, out, outLength, taps, [order](__m128i two) __attribute__((target("ssse3"))) {
            return _mm_shuffle_epi8(two, order);
        });
}

std::atomic<bool> g_acrossKeptToSse2{false};

// SSSE3 where the processor has it (the build's baseline, x86-64, does not promise it).
void filterRow(const std::uint32_t* in, std::uint32_t* out, int outLength, const AxisTaps& taps) {
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3 && !g_acrossKeptToSse2.load(std::memory_order_relaxed))
        filterRowSsse3(in, out, outLength, taps);
    else
        filterRowSse2(in, out, outLength, taps);
}

// One output row down: out[x] = sum over k of rows[k][x] * weight[k], the weights as pairs.
void filterColumns(const std::uint32_t* const* rows, int n, const AxisTaps::Pair* w, std::uint32_t* out,
                   int width) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(kWeightOne / 2);
    const auto row = [rows](int k) { return rows[k]; };
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i s0 = half, s1 = half, s2 = half, s3 = half;
        int k = 0;
        for (; k + 1 < n; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row(k) + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row(k + 1) + x));
            const __m128i wk = pairAt(w + k / 2);
            const __m128i lo = _mm_unpacklo_epi8(a, b);  // pixels 0, 1: row k and k+1 paired
            const __m128i hi = _mm_unpackhi_epi8(a, b);  // pixels 2, 3
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wk));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wk));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wk));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wk));
        }
        if (k < n) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row(k) + x));
            const __m128i wk = pairAt(w + k / 2);  // its second weight is zero
            const __m128i lo = _mm_unpacklo_epi8(a, zero);
            const __m128i hi = _mm_unpackhi_epi8(a, zero);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(lo, zero), wk));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(lo, zero), wk));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(hi, zero), wk));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(hi, zero), wk));
        }
        s0 = _mm_packs_epi32(_mm_srai_epi32(s0, kWeightBits), _mm_srai_epi32(s1, kWeightBits));
        s2 = _mm_packs_epi32(_mm_srai_epi32(s2, kWeightBits), _mm_srai_epi32(s3, kWeightBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(s0, s2));
    }
    for (; x < width; ++x) {
        __m128i sums = half;
        for (int k = 0; k < n; ++k) {
            __m128i one = _mm_cvtsi32_si128(int(row(k)[x]));
            one = _mm_unpacklo_epi16(_mm_unpacklo_epi8(one, zero), zero);
            // Weight k alone: the even half of its pair, or the odd half moved down.
            const __m128i pair = pairAt(w + k / 2);
            const __m128i wk = (k & 1) ? _mm_srli_epi32(pair, 16)
                                       : _mm_and_si128(pair, _mm_set1_epi32(0xffff));
            sums = _mm_add_epi32(sums, _mm_madd_epi16(one, wk));
        }
        out[x] = packPixel(sums);
    }
}

// Runs work(from, to) over [0, rows) in bands, on up to `threads` threads.
template <typename Work>
void inBands(int rows, int threads, Work work) {
    inRowBands(rows, std::clamp(threads, 1, std::max(1, rows / 16)),
               [&](int, int from, int to) { work(from, to); });
}

QImage blank(int width, int height, QImage::Format format, const QImage& like) {
    QImage image = imageInHugePages(QSize(width, height), format);
    if (image.isNull()) return image;
    image.setDotsPerMeterX(like.dotsPerMeterX());
    image.setDotsPerMeterY(like.dotsPerMeterY());
    return image;
}

// Threads worth starting for this many multiply-adds: a thread costs about what 200 000 do.
int threadsFor(double work, int threads) {
    return std::clamp(int(work / 2e5), 1, std::max(1, threads));
}

// The rows [0, rows) of `in` filtered across into `out` from its row `at` on. The output's
// rows are reached from its bits taken once: threads calling scanLine() on one picture would
// each write its detach counter.
void acrossRows(const QImage& in, int rows, const RowsOut& out, int at, const AxisTaps& taps,
                int threads) {
    const int outWidth = out.width;
    uchar* const bits = out.bits;
    const qsizetype stride = out.stride;
    inBands(rows, threadsFor(double(rows) * outWidth * taps.stride, threads),
            [&](int from, int to) {
                for (int y = from; y < to; ++y)
                    filterRow(reinterpret_cast<const std::uint32_t*>(in.constScanLine(y)),
                              reinterpret_cast<std::uint32_t*>(bits + (at + y) * stride), outWidth,
                              taps);
            });
}

QImage acrossPass(const QImage& in, int outWidth, int threads) {
    QImage out = blank(outWidth, in.height(), in.format(), in);
    if (out.isNull()) return out;
    acrossRows(in, in.height(), RowsOut(out), 0, axisTaps(in.width(), outWidth), threads);
    return out;
}

// Rows [shown.first, shown.second) of the picture filtered down to `outHeight`, the others black.
QImage downPass(const QImage& in, int outHeight, int threads, const AxisTaps& taps,
                std::pair<int, int> shown) {
    QImage out = blank(in.width(), outHeight, in.format(), in);
    if (out.isNull()) return out;
    shown.first = std::clamp(shown.first, 0, outHeight);
    shown.second = std::clamp(shown.second, shown.first, outHeight);
    for (int y = 0; y < outHeight; ++y)
        if (y < shown.first || y >= shown.second)
            std::memset(out.scanLine(y), 0, std::size_t(out.bytesPerLine()));
    // Rows reached from the bits taken once: a call of scanLine() for every row of every
    // four pixels weighed more than the filter's own arithmetic.
    const uchar* const inBits = in.constBits();
    const qsizetype inStride = in.bytesPerLine();
    const RowsOut rowsOut(out);
    const int count = shown.second - shown.first;
    inBands(count, threadsFor(double(count) * in.width() * taps.stride, threads),
            [&](int from, int to) {
                std::vector<const std::uint32_t*> rows(std::size_t(taps.stride));
                for (int y = shown.first + from; y < shown.first + to; ++y) {
                    const int first = taps.first[std::size_t(y)];
                    const int n = taps.count[std::size_t(y)];
                    for (int k = 0; k < n; ++k)
                        rows[std::size_t(k)] = reinterpret_cast<const std::uint32_t*>(
                            inBits + (first + k) * inStride);
                    filterColumns(rows.data(), n,
                                  &taps.pairs[std::size_t(y) * std::size_t(taps.stride / 2)],
                                  reinterpret_cast<std::uint32_t*>(rowsOut.bits + y * rowsOut.stride),
                                  in.width());
                }
            });
    return out;
}

QImage downPass(const QImage& in, int outHeight, int threads) {
    return downPass(in, outHeight, threads, axisTaps(in.height(), outHeight), {0, outHeight});
}

// The order that reads fewer samples: each pass costs its output size times its taps.
bool goesAcrossFirst(QSize from, QSize to) {
    const double tapsAcross = std::max(1.0, double(from.width()) / to.width());
    const double tapsDown = std::max(1.0, double(from.height()) / to.height());
    const double acrossFirst = double(from.height()) * to.width() * tapsAcross +
                               double(to.width()) * to.height() * tapsDown;
    const double downFirst = double(to.height()) * from.width() * tapsDown +
                             double(to.width()) * to.height() * tapsAcross;
    return acrossFirst <= downFirst;
}

// Rows filtered across by a helper at a time: 32 rows of an 8000-dot picture are 1 MB, and a
// band for each helper and two more keep the decoder from waiting.
constexpr int kBandRows = 32;

}  // namespace

int allCores() { return usableCpus(); }

QImage resampled(const QImage& picture, QSize size, int threads) {
    if (picture.isNull() || size.isEmpty()) return {};
    const bool keepsFormat = picture.format() == QImage::Format_RGB32 ||
                             picture.format() == QImage::Format_ARGB32 ||
                             picture.format() == QImage::Format_ARGB32_Premultiplied;
    QImage image = keepsFormat ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const auto across = [&] {
        if (size.width() != image.width()) image = acrossPass(image, size.width(), threads);
    };
    const auto down = [&] {
        if (!image.isNull() && size.height() != image.height())
            image = downPass(image, size.height(), threads);
    };
    if (goesAcrossFirst(image.size(), size)) {
        across();
        down();
    } else {
        down();
        across();
    }
    return image;
}

bool RowResampler::streams(QSize from, QSize to) {
    return !from.isEmpty() && !to.isEmpty() && from.width() != to.width() &&
           goesAcrossFirst(from, to);
}

void keepAcrossToSse2(bool kept) { g_acrossKeptToSse2 = kept; }

RowResampler::RowResampler(QSize from, QSize to, int threads, int decoders,
                           std::pair<int, int> shown)
    : to_(to),
      threads_(std::max(1, threads)),
      // On one thread the decoder's own rows are filtered as they come: a helper to hand them
      // to would only add a copy of every row and the waits between the two.
      direct_(decoders > 1 || threads_ == 1) {
    if (!streams(from, to)) return;
    shown_.first = std::clamp(shown.first, 0, to.height());
    shown_.second = std::clamp(shown.second, shown_.first, to.height());
    needed_ = shown_;
    if (to.height() != from.height()) {
        downTaps_ = std::make_shared<const AxisTaps>(axisTaps(from.height(), to.height()));
        needed_ = {0, 0};
        if (shown_.first < shown_.second) {
            const AxisTaps& down = *downTaps_;
            needed_.first = down.first[std::size_t(shown_.first)];
            for (int y = shown_.first; y < shown_.second; ++y)
                needed_.second = std::max(needed_.second, down.first[std::size_t(y)] +
                                                              down.count[std::size_t(y)]);
        }
    }
    if (direct_) {
        across_ = imageInHugePages(QSize(to.width(), from.height()), QImage::Format_RGB32);
        if (across_.isNull()) return;
        taps_ = std::make_shared<const AxisTaps>(axisTaps(from.width(), to.width()));
        acrossRows_ = std::make_shared<const RowsOut>(across_);
        return;
    }
    // The decoder is one thread; the helpers filter what it made, the others' share.
    const int helpers = std::max(1, threads_ - 1);
    bands_.resize(std::size_t(helpers + 2));
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        bands_[i].rows = imageInHugePages(QSize(from.width(), std::min(kBandRows, from.height())),
                                          QImage::Format_RGB32);
        if (bands_[i].rows.isNull()) return;
        free_.push_back(int(i));
    }
    across_ = imageInHugePages(QSize(to.width(), from.height()), QImage::Format_RGB32);
    if (across_.isNull()) return;
    taps_ = std::make_shared<const AxisTaps>(axisTaps(from.width(), to.width()));
    acrossRows_ = std::make_shared<const RowsOut>(across_);
    // On the kept threads, as many as are free: the decoder filters a band itself when it
    // finds none free, and the end filters what is left.
    helpers_.emplace(helpers, [this](int) { help(); });
}

RowResampler::~RowResampler() { stopHelpers(); }

void RowResampler::add(int at, const QRgb* const* rows, int count) {
    if (!ok()) return;
    if (direct_) {
        const RowsOut& out = *acrossRows_;
        const int end = std::min(at + count, needed_.second);
        for (int y = std::max(at, needed_.first); y < end; ++y)
            filterRow(reinterpret_cast<const std::uint32_t*>(rows[y - at]),
                      reinterpret_cast<std::uint32_t*>(out.bits + y * out.stride), out.width,
                      *taps_);
        return;
    }
    const std::size_t rowBytes = std::size_t(bands_[0].rows.width()) * 4;
    // The decoder may skip rows no shown row is made of: none of them is in a band.
    received_ = std::max(received_, at);
    for (int i = 0; i < count && received_ < needed_.second; ++i) {
        if (received_ < needed_.first) {  // above every row shown
            ++received_;
            continue;
        }
        if (current_ < 0) {
            std::unique_lock lock(mutex_);
            // No band free: one waiting for a helper is filtered here, or else one being
            // filtered is waited for.
            while (free_.empty()) {
                if (ready_.empty()) {
                    changed_.wait(lock);
                    continue;
                }
                const int band = ready_.front();
                ready_.erase(ready_.begin());
                lock.unlock();
                filter(band);
                lock.lock();
            }
            current_ = free_.back();
            free_.pop_back();
            bands_[std::size_t(current_)].at = received_;
            bands_[std::size_t(current_)].filled = 0;
        }
        Band& band = bands_[std::size_t(current_)];
        std::memcpy(band.rows.scanLine(band.filled++), rows[i], rowBytes);
        ++received_;
        if (band.filled == band.rows.height()) hand(current_);
    }
}

void RowResampler::hand(int band) {
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(band);
    }
    current_ = -1;
    changed_.notify_all();
}

// A helper: filters each band handed to it into the narrower picture, then frees the band.
void RowResampler::help() {
    for (;;) {
        int band;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || !ready_.empty(); });
            if (ready_.empty()) return;  // stopped, and nothing left
            band = ready_.front();
            ready_.erase(ready_.begin());
        }
        filter(band);
    }
}

// One band filtered into the narrower picture, then freed.
void RowResampler::filter(int band) {
    const Band& b = bands_[std::size_t(band)];
    acrossRows(b.rows, b.filled, *acrossRows_, b.at, *taps_, 1);
    {
        std::lock_guard lock(mutex_);
        free_.push_back(band);
    }
    changed_.notify_all();
}

void RowResampler::stopHelpers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    // Helpers no kept thread took run here, and filter what is still waiting.
    if (helpers_) helpers_->wait();
    helpers_.reset();
}

QImage RowResampler::finish() {
    if (!ok()) return {};
    if (current_ >= 0) hand(current_);
    stopHelpers();  // each band handed over is filtered before they end
    bands_.clear();
    QImage out = std::move(across_);
    if (downTaps_) return downPass(out, to_.height(), threads_, *downTaps_, shown_);
    // Of the same height: the rows not shown were never filtered into it.
    for (int y = 0; y < out.height(); ++y)
        if (y < shown_.first || y >= shown_.second)
            std::memset(out.scanLine(y), 0, std::size_t(out.bytesPerLine()));
    return out;
}

}  // namespace ordelux
