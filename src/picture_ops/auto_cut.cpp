// The automatic border cut. Sums are taken straight from the scan lines; columns are summed in
// blocks swept row by row, so the cache sees consecutive memory either way.
#include "picture_ops/auto_cut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "imageio/picture_memory.h"
#include "picture_ops/resample.h"
#include "core/row_bands.h"

namespace ordelux {

namespace {

// Channel sums of a line, the first pixel counted twice.
struct ChannelSums {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    void add(QRgb pixel) {
        red += (pixel >> 16) & 0xffu;
        green += (pixel >> 8) & 0xffu;
        blue += pixel & 0xffu;
    }
};

// Sums held in single precision are whole numbers and stay exact while they are below 2^24,
// that is for lines of up to 65792 pixels; then integer sums give the very same values.
constexpr int kExactLineLength = 65792;

// Columns summed together in one sweep over the rows.
constexpr int kColumnBlock = 256;
// Pixels that pay for starting a thread to sum them.
constexpr std::int64_t kPixelsPerThread = 64 * 1024;

float singleOf(double value) { return static_cast<float>(value); }

LineMeasure measureOf(const ChannelSums& sums, int divisor) {
    const double d = divisor;
    return {singleOf(double(sums.red) / d), singleOf(double(sums.green) / d),
            singleOf(double(sums.blue) / d)};
}

// The measure with single-precision sums, each addition done in double and rounded back:
// only for lines too long for exact integer sums.
template <typename PixelAt>
LineMeasure measureInSingle(int length, int divisor, PixelAt pixelAt) {
    std::array<float, 3> sums{};
    const auto add = [&sums](QRgb pixel) {
        sums[0] = singleOf(double(sums[0]) + double((pixel >> 16) & 0xffu));
        sums[1] = singleOf(double(sums[1]) + double((pixel >> 8) & 0xffu));
        sums[2] = singleOf(double(sums[2]) + double(pixel & 0xffu));
    };
    const QRgb first = pixelAt(0);
    sums = {float((first >> 16) & 0xffu), float((first >> 8) & 0xffu), float(first & 0xffu)};
    for (int i = 0; i < length; ++i) add(pixelAt(i));
    const double d = divisor;
    return {singleOf(double(sums[0]) / d), singleOf(double(sums[1]) / d),
            singleOf(double(sums[2]) / d)};
}

const QRgb* row(const QImage& picture, int y) {
    return reinterpret_cast<const QRgb*>(picture.constScanLine(y));
}

// Measures of the columns first .. first + count - 1, swept row by row. The sums are kept per
// channel in plain arrays so that the inner loop runs on whole vectors of pixels.
void columnBlockMeasures(const QImage& picture, int first, int count, int divisor, int threads,
                         std::vector<LineMeasure>& out) {
    out.resize(std::size_t(count));
    if (picture.height() > kExactLineLength) {
        for (int j = 0; j < count; ++j)
            out[std::size_t(j)] = columnMeasure(picture, first + j, divisor);
        return;
    }
    const uchar* origin = picture.constBits() + qsizetype(first) * qsizetype(sizeof(QRgb));
    const qsizetype stride = picture.bytesPerLine();
    const int height = picture.height();
    struct Sums {
        alignas(64) std::array<std::uint32_t, kColumnBlock> red{}, green{}, blue{};
    };
    // Rows [from, to) into one set of sums; the sums are whole numbers, so bands summed apart
    // and added up give exactly the sums of one sweep.
    const auto sweep = [&](int from, int to, Sums& sums) {
        std::array<QRgb, kColumnBlock> partial{};  // a short last block, padded
        const auto addLine = [&](int y) {
            const auto* line = reinterpret_cast<const QRgb*>(origin + stride * y);
            if (count != kColumnBlock) {
                std::copy(line, line + count, partial.begin());
                line = partial.data();
            }
            for (int j = 0; j < kColumnBlock; ++j) {
                const QRgb pixel = line[j];
                sums.red[std::size_t(j)] += (pixel >> 16) & 0xffu;
                sums.green[std::size_t(j)] += (pixel >> 8) & 0xffu;
                sums.blue[std::size_t(j)] += pixel & 0xffu;
            }
        };
        if (from == 0) addLine(0);  // the first pixel counts twice
        for (int y = from; y < to; ++y) addLine(y);
    };
    // A block of a tall picture is megabytes of reads: its rows are shared among the threads
    // the picture's work may use.
    const int bands = std::clamp(int(std::int64_t(height) * count / kPixelsPerThread), 1, threads);
    std::vector<Sums> sums(static_cast<std::size_t>(bands));
    inRowBands(height, bands,
               [&](int band, int from, int to) { sweep(from, to, sums[std::size_t(band)]); });
    for (int j = 0; j < count; ++j) {
        ChannelSums total;
        for (const Sums& band : sums) {
            total.red += band.red[std::size_t(j)];
            total.green += band.green[std::size_t(j)];
            total.blue += band.blue[std::size_t(j)];
        }
        out[std::size_t(j)] = measureOf(total, divisor);
    }
}

// Reports the reference line's pixels to the progress bar, one value per pixel added.
void reportReferenceProgress(AutoCutObserver& observer, int base, int length) {
    for (int i = 0; i < length; ++i) observer.progressValue(float(base) + float(i));
}

// Rows measured together before their candidates are examined: the reads then stream through
// memory without the window's event pumps in between. Long rows are measured further ahead, on
// the threads the picture's work may use; at most one block is measured in vain.
constexpr int kRowBlock = 32;
constexpr int kLongRowBlock = 256;

// A walk over rows: the first candidate from `from` toward `to` (inclusive) that differs.
std::optional<int> walkRows(const QImage& picture, int from, int to, const LineMeasure& reference,
                            float tolerance, int threads, AutoCutObserver& observer) {
    const int stride = from <= to ? 1 : -1;
    const int width = picture.width();
    const int ahead = std::int64_t(width) * kRowBlock >= kPixelsPerThread && threads > 1
                          ? kLongRowBlock
                          : kRowBlock;
    std::vector<LineMeasure> block(static_cast<std::size_t>(ahead));
    for (int y = from;;) {
        const int count = std::min(ahead, std::abs(to - y) + 1);
        const int bands =
            std::clamp(int(std::int64_t(width) * count / kPixelsPerThread), 1, threads);
        inRowBands(count, bands, [&](int, int begin, int end) {
            for (int k = begin; k < end; ++k)
                block[std::size_t(k)] = rowMeasure(picture, y + k * stride, width);
        });
        for (int k = 0; k < count; ++k, y += stride) {
            observer.examining(y);
            observer.pump();
            if (linesDiffer(block[std::size_t(k)], reference, tolerance)) return y;
            if (y == to) return std::nullopt;
        }
    }
}

// A walk over columns; measures are taken a block ahead, the candidates examined one by one.
std::optional<int> walkColumns(const QImage& picture, int from, int to, int divisor,
                               const LineMeasure& reference, float tolerance, int threads,
                               AutoCutObserver& observer) {
    const int stride = from <= to ? 1 : -1;
    std::vector<LineMeasure> block;
    for (int x = from;;) {
        const int remaining = std::abs(to - x) + 1;
        const int count = std::min(kColumnBlock, remaining);
        const int first = stride > 0 ? x : x - count + 1;
        columnBlockMeasures(picture, first, count, divisor, threads, block);
        for (int k = 0; k < count; ++k, x += stride) {
            observer.examining(x);
            observer.pump();
            if (linesDiffer(block[std::size_t(x - first)], reference, tolerance)) return x;
            if (x == to) return std::nullopt;
        }
    }
}

}  // namespace

float autoCutTolerance(int scrollValue) { return singleOf(double(scrollValue) * 0.6375); }

float autoCutProgressMax(int img_w, int img_h) { return singleOf(2.0 * img_w + 2.0 * img_h); }

LineMeasure rowMeasure(const QImage& picture, int y, int divisor) {
    const QRgb* line = row(picture, y);
    const int length = picture.width();
    if (length > kExactLineLength)
        return measureInSingle(length, divisor, [line](int i) { return line[i]; });
    ChannelSums sums;
    sums.add(line[0]);
    for (int x = 0; x < length; ++x) sums.add(line[x]);
    return measureOf(sums, divisor);
}

LineMeasure columnMeasure(const QImage& picture, int x, int divisor) {
    const int length = picture.height();
    const auto pixelAt = [&picture, x](int y) { return row(picture, y)[x]; };
    if (length > kExactLineLength) return measureInSingle(length, divisor, pixelAt);
    ChannelSums sums;
    sums.add(pixelAt(0));
    for (int y = 0; y < length; ++y) sums.add(pixelAt(y));
    return measureOf(sums, divisor);
}

bool linesDiffer(const LineMeasure& a, const LineMeasure& b, float tolerance) {
    const auto apart = [tolerance](float p, float q) {
        return singleOf(std::fabs(double(p) - double(q))) >= tolerance;
    };
    return apart(a.red, b.red) || apart(a.green, b.green) || apart(a.blue, b.blue);
}

std::optional<CutEdges> scanEdges(const QImage& source, float tolerance, AutoCutObserver& observer,
                                  int threads) {
    threads = std::max(1, threads);
    const int w = source.width();
    const int h = source.height();
    if (w <= 0 || h <= 0) return std::nullopt;
    const QImage picture =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
            ? source
            : source.convertToFormat(QImage::Format_RGB32);
    CutEdges edges;

    // 1: top. Reference row 0, candidates rows 0 .. h - 1.
    const LineMeasure topReference = rowMeasure(picture, 0, w);
    reportReferenceProgress(observer, 0, w);
    observer.pump();
    const auto top = walkRows(picture, 0, h - 1, topReference, tolerance, threads, observer);
    if (!top) return std::nullopt;
    edges.top = *top;

    // 2: bottom. Reference row h - 1, candidates rows h - 1 .. 1.
    const LineMeasure bottomReference = rowMeasure(picture, h - 1, w);
    reportReferenceProgress(observer, w, w);
    observer.pump();
    const auto bottom =
        h >= 2 ? walkRows(picture, h - 1, 1, bottomReference, tolerance, threads, observer)
               : std::nullopt;
    if (!bottom) return std::nullopt;
    edges.bottom = *bottom;

    // 3: left. Reference column 0 divided by h + 1, candidates columns 1 .. w - 1.
    const LineMeasure leftReference = columnMeasure(picture, 0, h + 1);
    reportReferenceProgress(observer, 2 * w, h);
    observer.pump();
    const auto left =
        w >= 2 ? walkColumns(picture, 1, w - 1, h + 1, leftReference, tolerance, threads, observer)
               : std::nullopt;
    if (!left) return std::nullopt;
    edges.left = *left;

    // 4: right. Reference column w - 1 divided by h, candidates columns w - 1 .. 1.
    const LineMeasure rightReference = columnMeasure(picture, w - 1, h);
    reportReferenceProgress(observer, 2 * w + h, h);
    observer.pump();
    const auto right =
        w >= 2 ? walkColumns(picture, w - 1, 1, h, rightReference, tolerance, threads, observer)
               : std::nullopt;
    if (!right) return std::nullopt;
    edges.right = *right;

    // Bands that overlap under the tolerance can give crossed edges: nothing to keep.
    if (edges.right < edges.left || edges.bottom < edges.top) return std::nullopt;
    return edges;
}

QImage cutToEdges(const QImage& picture, const CutEdges& edges) {
    const int width = edges.right - edges.left + 1;
    const int height = edges.bottom - edges.top + 1;
    // Most of a photo is kept: the cut then shares the picture's pixels instead of copying
    // tens of megabytes, and the picture's memory lives as long as the cut. A small part is
    // copied, so that a large picture is not held for it.
    const bool mostIsKept =
        qint64(width) * height * 4 >= qint64(picture.width()) * picture.height();
    if (!mostIsKept || picture.depth() != 32)
        return copyInHugePages(picture, QRect(edges.left, edges.top, width, height));
    return cutSharing(picture, edges);
}

QImage cutSharing(const QImage& picture, const CutEdges& edges) {
    const QRect kept(edges.left, edges.top, edges.right - edges.left + 1,
                     edges.bottom - edges.top + 1);
    if (picture.depth() != 32) return picture.copy(kept);
    return sharedPart(picture, kept);
}

}  // namespace ordelux
