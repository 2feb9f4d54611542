// The automatic border cut on a 6000 x 4000 photo with a 1000-dot border: the whole command
// through the window against the windowless scan and cut, and that against decoding the JPEG.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/usable_cpus.h"
#include "picture_ops/auto_cut.h"
#include "window/form1.h"

using namespace ordelux;

namespace {

// The median of several runs, in milliseconds.
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With nine runs this is index 4, the fifth fastest; an even count gives the upper of the two
    // middle times. At least one run is required.
    return times[times.size() / 2];
}

// A photo-like centre (smooth gradients with fine detail) inside a black border.
QImage borderedPhoto() {
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(Qt::black);
    // Rows 1000 to 2999 and columns 1000 to 4999 are painted, which leaves 1000 black dots on each
    // side. Red reaches at most 249, green 239 and blue 207, so no channel overflows.
    for (int y = 1000; y < 3000; ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 1000; x < 5000; ++x)
            line[x] = qRgb(60 + (x * 3 + y) % 190, 40 + (y * 7 / 5) % 200, 80 + ((x ^ y) & 127));
    }
    return photo;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = 9;

    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.write(borderedPhoto());
    }
    // The limit is in megabytes; this picture takes about 92 at four bytes a pixel.
    QImageReader::setAllocationLimit(1024);
    QImage decoded;
    const double decodeMs = medianMs(runs, [&] {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        decoded = reader.read();
    });
    // Done outside the timings, so that both cutting measurements start from the same RGB32
    // picture.
    decoded = decoded.convertToFormat(QImage::Format_RGB32);

    std::optional<CutEdges> edges;
    const double windowlessMs = medianMs(runs, [&] {
        SilentCutObserver observer;
        edges = scanEdges(decoded, autoCutTolerance(40), observer);
        const QImage cut = cutToEdges(decoded, *edges);
        // Using the result as a check also ends the benchmark when a run produced no picture to
        // time.
        if (cut.isNull()) std::abort();
    });

    NoDialog dialog;
    Form1 form(dialog);
    form.show();
    // Lets the events of the first showing pass before the clock starts.
    app.processEvents();
    int keptWidth = 0;
    const double windowMs = medianMs(runs, [&] {
        WorkState& state = form.workState();
        // Every run puts the uncut picture back with its sides, or the second run would start from
        // what the first one left. The assignment shares the pixels, so it adds almost nothing to
        // the time.
        state.img = decoded;
        state.img_w = decoded.width();
        state.img_h = decoded.height();
        form.Command9_Click();
        keptWidth = form.workState().img_w;
    });

    std::printf("cores: %d\n", ordelux::usableCpus());
    std::printf("edges found: top %d bottom %d left %d right %d (kept width %d)\n", edges->top,
                edges->bottom, edges->left, edges->right, keptWidth);
    std::printf("decode JPEG 6000x4000:          %8.1f ms\n", decodeMs);
    std::printf("scan + cut without the window:  %8.1f ms\n", windowlessMs);
    std::printf("Command9_Click through window:  %8.1f ms\n", windowMs);
    // For example, 90 ms through the window against 60 ms without it prints 1.50, within the goal.
    std::printf("ratio window / windowless:      %8.2f  (goal <= 2)\n", windowMs / windowlessMs);
    std::printf("ratio windowless / decode:      %8.2f  (goal < 0.25)\n", windowlessMs / decodeMs);
    return 0;
}
