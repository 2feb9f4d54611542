// A JPEG XL made losslessly from a JPEG (cjxl --lossless_jpeg=1) against that JPEG: how many of
// the loaded pixels differ, and the JPEG XL's load time over the JPEG's.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "bench_loads.h"
#include "core/usable_cpus.h"
#include "imageio/picture_loader.h"

using namespace ordelux;

namespace {

// A photo-sized picture: ramps of every hue under a shade, with fine detail the JPEG keeps.
QImage photoLike(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient hues(0, 0, width, 0);
    const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta};
    // Dividing by 5.0 spreads the six stops over 0, 0.2, 0.4 and so on to 1; an integer division
    // would put the first five at 0.
    for (int i = 0; i < 6; ++i) hues.setColorAt(i / 5.0, stops[i]);
    painter.fillRect(picture.rect(), hues);
    QLinearGradient shade(0, 0, 0, height);
    // The shade is laid over the hues at alpha 140 of 255: at the very top, pure red (255, 0, 0)
    // turns into about (255, 140, 140).
    shade.setColorAt(0, QColor(255, 255, 255, 140));
    shade.setColorAt(1, QColor(0, 0, 0, 140));
    painter.fillRect(picture.rect(), shade);
    // The painter has to let go of the picture before its pixels are written directly below.
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // One offset, from -18 to 18, goes to all three channels, so the detail is mainly one
            // of brightness.
            const int d = int(18 * std::sin(x * 0.31) * std::cos(y * 0.17));
            // Without the clamp a bright channel would wrap: 250 + 17 is 267, which qRgb would cut
            // to 11.
            const auto c = [d](int v) { return std::clamp(v + d, 0, 255); };
            line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
        }
    }
    return picture;
}


}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int width = argc > 1 ? std::atoi(argv[1]) : 4032;
    const int height = argc > 2 ? std::atoi(argv[2]) : 3024;
    QTemporaryDir dir;
    const QString f = dir.path();
    // Qt's JPEG writer samples the chroma 4:2:0, as cameras do.
    QImageWriter writer(f + "/photo.jpg", "jpeg");
    writer.setQuality(90);
    // cjxl runs only once the JPEG has been written, as it reads that file.
    if (!writer.write(photoLike(width, height)) ||
        !runTool(f, {"cjxl", "--lossless_jpeg=1", "photo.jpg", "photo.jxl"})) {
        std::fprintf(stderr, "the JPEG or cjxl failed\n");
        return 1;
    }
    const Result<QImage> jpeg = LoadPicture(f + "/photo.jpg");
    const Result<QImage> jxl = LoadPicture(f + "/photo.jxl");
    // The loop below walks both pictures with one pair of indices and reads 32-bit pixels, so the
    // sizes must agree and both loads must give that pixel layout.
    if (!jpeg.ok() || !jxl.ok() || jpeg.value.size() != jxl.value.size()) {
        std::fprintf(stderr, "a load failed\n");
        return 1;
    }
    qint64 differing = 0;
    int most = 0;
    for (int y = 0; y < height; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(jpeg.value.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(jxl.value.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // A pixel's difference is that of its worst channel: (10, 20, 30) against (11, 20, 27)
            // gives 3.
            const int d =
                std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                          std::abs(qBlue(a[x]) - qBlue(b[x]))});
            // The comparison adds 1 or 0, so a pixel counts once however many of its channels
            // differ.
            differing += d > 0;
            most = std::max(most, d);
        }
    }
    std::printf("%dx%d, %d processors usable; JPEG %lld KB, JPEG XL %lld KB\n", width, height,
                usableCpus(), QFileInfo(f + "/photo.jpg").size() / 1024,
                QFileInfo(f + "/photo.jxl").size() / 1024);
    // At the default size one differing pixel in 12,192,768 still prints as 0.00 %, so the exact
    // test for no difference is that the most is 0 levels.
    std::printf("pixels differing from the JPEG's: %.2f %% (most %d levels; goal 0)\n",
                100.0 * double(differing) / (double(width) * height), most);
    // The JPEG XL goes in first, so fromJpeg is its time, and a ratio above 1 means that it loads
    // slower than the JPEG.
    const auto [fromJpeg, original] = loadMs(f + "/photo.jxl", f + "/photo.jpg");
    std::printf("JPEG XL from JPEG %7.1f ms  JPEG %7.1f ms  ratio %.2f\n", fromJpeg, original,
                fromJpeg / original);
    return 0;
}
