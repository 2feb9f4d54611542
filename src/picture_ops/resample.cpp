// Lanczos-3 resampling in two passes (across, then down), fixed-point weights, SSE2.
#include "picture_ops/resample.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "core/usable_cpus.h"
#include "imageio/picture_memory.h"
#include "core/row_bands.h"

namespace ordelux {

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

// For every output position along one axis: the first input sample it reads, how many, and
// their weights (which sum exactly to kWeightOne).
struct AxisTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::int16_t> weights;  // `stride` per output position
    int stride = 0;
};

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
    return taps;
}

inline __m128i pairWeights(const std::int16_t* w) {
    return _mm_set1_epi32(int(std::uint16_t(w[0]) | std::uint32_t(std::uint16_t(w[1])) << 16));
}
inline __m128i singleWeight(std::int16_t w) { return _mm_set1_epi32(int(std::uint16_t(w))); }

// Four 32-bit channel sums back to one pixel of 8-bit channels, clamped.
inline std::uint32_t packPixel(__m128i sums) {
    sums = _mm_srai_epi32(sums, kWeightBits);
    sums = _mm_packs_epi32(sums, sums);
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sums, sums)));
}

// One row across: out[i] = sum of in[first + k] * weight[k], channel by channel.
void filterRow(const std::uint32_t* in, std::uint32_t* out, int outLength, const AxisTaps& taps) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(kWeightOne / 2);
    for (int i = 0; i < outLength; ++i) {
        const std::uint32_t* src = in + taps.first[std::size_t(i)];
        const std::int16_t* w = &taps.weights[std::size_t(i) * std::size_t(taps.stride)];
        const int n = taps.count[std::size_t(i)];
        __m128i sums = half;
        int k = 0;
        for (; k + 1 < n; k += 2) {
            // Two neighbours' channels interleaved as 16-bit pairs: one multiply-add per pair.
            __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + k));
            two = _mm_unpacklo_epi8(two, _mm_srli_si128(two, 4));
            two = _mm_unpacklo_epi8(two, zero);
            sums = _mm_add_epi32(sums, _mm_madd_epi16(two, pairWeights(w + k)));
        }
        if (k < n) {
            __m128i one = _mm_cvtsi32_si128(int(src[k]));
            one = _mm_unpacklo_epi16(_mm_unpacklo_epi8(one, zero), zero);
            sums = _mm_add_epi32(sums, _mm_madd_epi16(one, singleWeight(w[k])));
        }
        out[i] = packPixel(sums);
    }
}

// One output row down: out[x] = sum over k of rows[first + k][x] * weight[k].
void filterColumns(const QImage& in, int first, int n, const std::int16_t* w, std::uint32_t* out,
                   int width) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(kWeightOne / 2);
    const auto row = [&](int k) {
        return reinterpret_cast<const std::uint32_t*>(in.constScanLine(first + k));
    };
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i s0 = half, s1 = half, s2 = half, s3 = half;
        int k = 0;
        for (; k + 1 < n; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row(k) + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row(k + 1) + x));
            const __m128i wk = pairWeights(w + k);
            const __m128i lo = _mm_unpacklo_epi8(a, b);  // pixels 0, 1: row k and k+1 paired
            const __m128i hi = _mm_unpackhi_epi8(a, b);  // pixels 2, 3
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wk));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wk));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wk));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wk));
        }
        if (k < n) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row(k) + x));
            const __m128i wk = singleWeight(w[k]);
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
            sums = _mm_add_epi32(sums, _mm_madd_epi16(one, singleWeight(w[k])));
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

QImage acrossPass(const QImage& in, int outWidth, int threads) {
    QImage out = blank(outWidth, in.height(), in.format(), in);
    if (out.isNull()) return out;
    const AxisTaps taps = axisTaps(in.width(), outWidth);
    inBands(in.height(), threadsFor(double(in.height()) * outWidth * taps.stride, threads),
            [&](int from, int to) {
                for (int y = from; y < to; ++y)
                    filterRow(reinterpret_cast<const std::uint32_t*>(in.constScanLine(y)),
                              reinterpret_cast<std::uint32_t*>(out.scanLine(y)), outWidth, taps);
            });
    return out;
}

QImage downPass(const QImage& in, int outHeight, int threads) {
    QImage out = blank(in.width(), outHeight, in.format(), in);
    if (out.isNull()) return out;
    const AxisTaps taps = axisTaps(in.height(), outHeight);
    inBands(outHeight, threadsFor(double(outHeight) * in.width() * taps.stride, threads),
            [&](int from, int to) {
                for (int y = from; y < to; ++y)
                    filterColumns(in, taps.first[std::size_t(y)], taps.count[std::size_t(y)],
                                  &taps.weights[std::size_t(y) * std::size_t(taps.stride)],
                                  reinterpret_cast<std::uint32_t*>(out.scanLine(y)), in.width());
            });
    return out;
}

}  // namespace

int allCores() { return usableCpus(); }

QImage resampled(const QImage& picture, QSize size, int threads) {
    if (picture.isNull() || size.isEmpty()) return {};
    const bool keepsFormat = picture.format() == QImage::Format_RGB32 ||
                             picture.format() == QImage::Format_ARGB32 ||
                             picture.format() == QImage::Format_ARGB32_Premultiplied;
    QImage image = keepsFormat ? picture : picture.convertToFormat(QImage::Format_RGB32);
    // The order that reads fewer samples: each pass costs its output size times its taps.
    const double tapsAcross = std::max(1.0, double(image.width()) / size.width());
    const double tapsDown = std::max(1.0, double(image.height()) / size.height());
    const double acrossFirst = double(image.height()) * size.width() * tapsAcross +
                               double(size.width()) * size.height() * tapsDown;
    const double downFirst = double(size.height()) * image.width() * tapsDown +
                             double(size.width()) * size.height() * tapsAcross;
    const auto across = [&] {
        if (size.width() != image.width()) image = acrossPass(image, size.width(), threads);
    };
    const auto down = [&] {
        if (!image.isNull() && size.height() != image.height())
            image = downPass(image, size.height(), threads);
    };
    if (acrossFirst <= downFirst) {
        across();
        down();
    } else {
        down();
        across();
    }
    return image;
}

}  // namespace ordelux
