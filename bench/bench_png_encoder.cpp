// The PNG encoder's time and size by zlib level and threads, against Qt's PNG writer, on a picture.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/usable_cpus.h"
#include "imageio/picture_loader.h"
#include "imageio/encoders/png_encoder.h"

using namespace ordelux;

namespace {

// The median of five runs, in milliseconds, and the bytes written.
template <typename Encode>
std::pair<double, qsizetype> measure(Encode encode) {
    std::vector<double> ms;
    qsizetype bytes = 0;
    for (int run = 0; run < 5; ++run) {
        // Each run writes into a new, empty array, so that none gains from memory an earlier run
        // has grown; its growth is part of the time measured.
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QElapsedTimer timer;
        timer.start();
        encode(buffer);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        bytes = out.size();
    }
    std::sort(ms.begin(), ms.end());
    // Sorted, the middle of five is index 2, so up to two slow runs leave the result alone. The
    // byte count is the last run's.
    return {ms[2], bytes};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_png_encoder PICTURE\n");
        return 2;
    }
    const Result<QImage> loaded = LoadPicture(QString::fromLocal8Bit(argv[1]));
    if (!loaded.ok()) return 1;
    // Converted once, outside the timing, so that both encoders start from the same RGB32 pixels
    // and neither is charged for the load or the conversion.
    const QImage picture = loaded.value.convertToFormat(QImage::Format_RGB32);
    std::printf("%dx%d, %d processors usable\n", picture.width(), picture.height(), usableCpus());
    const auto [qtMs, qtBytes] = measure([&](QBuffer& buffer) {
        QImageWriter writer(&buffer, "png");
        writer.write(picture);
    });
    std::printf("Qt's writer (zlib 6, one thread): %7.1f ms %9lld bytes\n", qtMs,
                static_cast<long long>(qtBytes));
    // Each thread count prints five lines: one for runs and four for matches. With one usable
    // processor both rounds use one thread, and the second repeats the first.
    for (const int threads : {1, usableCpus()}) {
        for (const bool runsOnly : {true, false}) {
            for (const int level : {1, 2, 4, 6}) {
                if (runsOnly && level > 1) continue;  // runs are found alike at any level
                const auto [ms, bytes] = measure([&](QBuffer& buffer) {
                    // The braces fill the encoder's settings by position, so their order must
                    // follow that type's declaration.
                    encodePng(picture, buffer, {level, 0, threads, runsOnly});
                });
                std::printf("ours, %s level %d, %2d threads: %7.1f ms %9lld bytes\n",
                            runsOnly ? "runs,   " : "matches,", level, threads, ms,
                            static_cast<long long>(bytes));
            }
        }
    }
    return 0;
}
