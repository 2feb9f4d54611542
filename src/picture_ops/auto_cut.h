// The automatic border cut: four scans for the edges of nearly uniform borders, then the cut.
#pragma once

#include <QImage>
#include <cstdint>
#include <optional>

#include "picture_ops/resample.h"

namespace ordelux {

// What the scan reports while it runs; the window shows it and pumps its events.
class AutoCutObserver {
  public:
    virtual ~AutoCutObserver() = default;
    // After each pixel added in a reference line: the progress bar's value.
    virtual void progressValue(float value) = 0;
    // A candidate line is examined: the status line shows its index.
    virtual void examining(int index) = 0;
    // Pending window events run here: once after each reference line and each candidate.
    virtual void pump() = 0;
};

// A cut without a window: nothing to show and no events to pump.
class SilentCutObserver : public AutoCutObserver {
  public:
    void progressValue(float) override {}
    void examining(int) override {}
    void pump() override {}
};

// The first row and column kept on every side, both ends included.
struct CutEdges {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    friend bool operator==(const CutEdges&, const CutEdges&) = default;
};

// The tolerance of an HScroll1 value (1 to 400): value x 0.6375 in double, kept in single.
float autoCutTolerance(int scrollValue);
// The progress bar's maximum for a picture: 2 x img_w + 2 x img_h.
float autoCutProgressMax(int img_w, int img_h);

// Per-channel line measure of a row or column: the first pixel counted twice, the sum divided
// by the scan's divisor.
struct LineMeasure {
    float red = 0;
    float green = 0;
    float blue = 0;
};
LineMeasure rowMeasure(const QImage& picture, int y, int divisor);
LineMeasure columnMeasure(const QImage& picture, int x, int divisor);
// Whether two measures differ by at least the tolerance in one of the channels.
bool linesDiffer(const LineMeasure& a, const LineMeasure& b, float tolerance);

// The scans top, bottom, left, right, measuring on up to `threads` threads. None when a side
// has no edge, when the edges cross, or when the picture has no pixels.
std::optional<CutEdges> scanEdges(const QImage& picture, float tolerance, AutoCutObserver& observer,
                                  int threads = allCores());

// The kept rectangle of the picture. When most of it is kept, the result shares its pixels.
QImage cutToEdges(const QImage& picture, const CutEdges& edges);
// The kept rectangle sharing the picture's pixels (and holding the picture) whatever its size,
// for a caller that holds the picture anyway while it uses the cut; a picture not of 32 bits a
// pixel is copied.
QImage cutSharing(const QImage& picture, const CutEdges& edges);

}  // namespace ordelux
