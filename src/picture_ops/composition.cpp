// The wallpaper's compositions beyond black.
#include "picture_ops/composition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "picture_ops/auto_cut.h"
#include "picture_ops/resample.h"
#include "surface/surface.h"

namespace ordelux {

namespace {

// The remainder that is never negative: the phase of a repeating pattern.
std::int64_t phase(std::int64_t value, std::int64_t period) {
    const std::int64_t r = value % period;
    return r < 0 ? r + period : r;
}

// One pass of a box blur along rows (or, transposed, along columns), the edge pixels repeated
// beyond the edge so that the border does not darken.
void boxBlurRows(const std::vector<float>& in, std::vector<float>& out, int width, int height,
                 int radius) {
    const float scale = 1.0f / float(2 * radius + 1);
    for (int y = 0; y < height; ++y) {
        const float* row = in.data() + std::size_t(y) * width * 3;
        float* target = out.data() + std::size_t(y) * width * 3;
        const auto at = [&](int x, int c) { return row[std::clamp(x, 0, width - 1) * 3 + c]; };
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += at(x, c);
            for (int x = 0; x < width; ++x) {
                target[x * 3 + c] = sum * scale;
                sum += at(x + radius + 1, c) - at(x - radius, c);
            }
        }
    }
}

void transpose(const std::vector<float>& in, std::vector<float>& out, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                out[(std::size_t(x) * height + y) * 3 + c] =
                    in[(std::size_t(y) * width + x) * 3 + c];
}

}  // namespace

QImage tiledWallpaper(const QImage& img, std::int32_t scr_w, std::int32_t scr_h, std::int32_t pos_x,
                      std::int32_t pos_y) {
    if (img.isNull()) return Surface(scr_w, scr_h).Image();
    const QImage source = img.convertToFormat(QImage::Format_RGB32);
    QImage out(scr_w, scr_h, QImage::Format_RGB32);
    if (out.isNull()) return out;
    out.setDotsPerMeterX(kDotsPerMeter);
    out.setDotsPerMeterY(kDotsPerMeter);
    const int period = source.width();
    // The picture's column that lands on the frame's column 0.
    const int firstColumn = int(phase(-std::int64_t(pos_x), period));
    for (int y = 0; y < scr_h; ++y) {
        const int sourceRow = int(phase(std::int64_t(y) - pos_y, source.height()));
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(sourceRow));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        // One period laid down from the picture, then the row copies itself in doubling runs.
        const int head = std::min(period - firstColumn, int(scr_w));
        std::memcpy(to, from + firstColumn, std::size_t(head) * sizeof(QRgb));
        const int once = std::min(period, int(scr_w));
        if (once > head) std::memcpy(to + head, from, std::size_t(once - head) * sizeof(QRgb));
        for (int done = once; done < scr_w;) {
            const int run = std::min(done / period * period, scr_w - done);
            std::memcpy(to + done, to + done - done / period * period,
                        std::size_t(run) * sizeof(QRgb));
            done += run;
        }
    }
    return out;
}

QImage wallpaperOnColour(const QImage& img, std::int32_t scr_w, std::int32_t scr_h,
                         std::int32_t pos_x, std::int32_t pos_y, QRgb colour) {
    Surface canvas(scr_w, scr_h);
    canvas.fillBox(0, 0, scr_w, scr_h, colour);
    canvas.PaintPicture(img, pos_x, pos_y);
    return canvas.Image();
}

QImage blurredBackdrop(const QImage& picture, std::int32_t scr_w, std::int32_t scr_h, int threads) {
    if (picture.isNull() || scr_w <= 0 || scr_h <= 0) return Surface(scr_w, scr_h).Image();
    // The blur is strong, so it is made on a copy an eighth of the frame's size: nothing of the
    // detail it removes is lost, and a large frame costs no more than a small one.
    const int width = std::max(1, (scr_w + 7) / 8);
    const int height = std::max(1, (scr_h + 7) / 8);
    // Only the centred part that fills the frame is scaled: scaling the whole picture first would
    // make a thin one, covering a wide frame, gigabytes long before its overhang is cut.
    const double scale =
        std::max(double(width) / picture.width(), double(height) / picture.height());
    const int keptWidth = std::clamp(int(std::lround(width / scale)), 1, picture.width());
    const int keptHeight = std::clamp(int(std::lround(height / scale)), 1, picture.height());
    const int left = (picture.width() - keptWidth) / 2;
    const int top = (picture.height() - keptHeight) / 2;
    const QImage kept =
        cutToEdges(picture, CutEdges{top, top + keptHeight - 1, left, left + keptWidth - 1});
    const QImage filled =
        resampled(kept, QSize(width, height), threads).convertToFormat(QImage::Format_RGB32);
    if (filled.isNull()) return {};

    std::vector<float> a(std::size_t(width) * height * 3), b(a.size());
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(filled.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            float* p = a.data() + (std::size_t(y) * width + x) * 3;
            p[0] = float(qRed(row[x]));
            p[1] = float(qGreen(row[x]));
            p[2] = float(qBlue(row[x]));
        }
    }
    // Three box passes are close to a Gaussian; its spread is about a fortieth of the frame.
    const int radius = std::max(1, int(std::lround(std::max(width, height) / 40.0 * 1.7)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurRows(a, b, width, height, radius);
        transpose(b, a, width, height);
        boxBlurRows(a, b, height, width, radius);
        transpose(b, a, height, width);
    }
    // Darkened so that the picture in front stands out; never to black.
    constexpr float kDarkening = 0.6f;
    QImage small(width, height, QImage::Format_RGB32);
    if (small.isNull()) return {};
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float* p = a.data() + (std::size_t(y) * width + x) * 3;
            const auto channel = [](float v) {
                return std::clamp(int(std::lround(v * kDarkening)), 0, 255);
            };
            row[x] = qRgb(channel(p[0]), channel(p[1]), channel(p[2]));
        }
    }
    QImage backdrop = resampled(small, QSize(scr_w, scr_h), threads);
    if (backdrop.isNull()) return {};
    backdrop.setDotsPerMeterX(kDotsPerMeter);
    backdrop.setDotsPerMeterY(kDotsPerMeter);
    return backdrop;
}

QImage wallpaperOnBackdrop(const QImage& img, const QImage& backdrop, std::int32_t pos_x,
                           std::int32_t pos_y) {
    Surface canvas(backdrop.width(), backdrop.height());
    canvas.PaintPicture(backdrop, 0, 0);
    canvas.PaintPicture(img, pos_x, pos_y);
    return canvas.Image();
}

}  // namespace ordelux
