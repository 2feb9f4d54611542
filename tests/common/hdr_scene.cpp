// The colour tests' photo-like scene and its HDR samples.
#include "hdr_scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ordelux {

void paintHueRamps(QPainter& painter, int width, int height, int shadeAlpha) {
    QLinearGradient hues(0, 0, width, 0);
    const QColor stops[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta};
    for (int i = 0; i < 6; ++i) hues.setColorAt(i / 5.0, stops[i]);
    painter.fillRect(0, 0, width, height, hues);
    QLinearGradient shade(0, 0, 0, height);
    shade.setColorAt(0, QColor(255, 255, 255, shadeAlpha));
    shade.setColorAt(1, QColor(0, 0, 0, shadeAlpha));
    painter.fillRect(0, 0, width, height, shade);
}

// The hue ramps fill the top half, the grey ramp the next quarter and six flat patches the last
// quarter.
QImage photoLike(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    paintHueRamps(painter, width, height / 2, 150);
    QLinearGradient grey(0, 0, width, 0);
    grey.setColorAt(0, Qt::black);
    grey.setColorAt(1, Qt::white);
    painter.fillRect(0, height / 2, width, height / 4, grey);
    const QColor patches[] = {QColor(230, 40, 30),  QColor(40, 200, 60),  QColor(30, 60, 220),
                              QColor(240, 200, 40), QColor(200, 120, 90), QColor(90, 140, 200)};
    for (int i = 0; i < 6; ++i)
        painter.fillRect(i * width / 6, height * 3 / 4, width / 6, height / 4, patches[i]);
    return picture;
}

double linearToSrgb(double v) {
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}
// The pieces meet where linearToSrgb's do, 0.0031308 * 12.92 = 0.04045, so each function undoes
// the other.
double srgbToLinear(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double pqSignal(double nits) {
    const double m1 = 2610.0 / 16384, m2 = 2523.0 / 32, c1 = 3424.0 / 4096, c2 = 2413.0 / 128,
                 c3 = 2392.0 / 128;
    // The clamp keeps a negative base out of pow, which would give NaN. At 10000 nits y is 1 and
    // c1 + c2 equals 1 + c3, so the signal is exactly 1.
    const double y = std::pow(std::clamp(nits / 10000, 0.0, 1.0), m1);
    return std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
}
double hlgSignal(double scene) {
    const double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    // Both pieces give 0.5 at 1/12, and the logarithm reaches 1 at a scene light of 1.
    return scene <= 1.0 / 12 ? std::sqrt(3 * scene) : a * std::log(12 * scene - b) + c;
}

// At 288x192 the row starts at y = 168 and a patch is 32 wide and 24 high. The height is what
// remains below `top`, so the row reaches the bottom edge whatever the rounding.
QRect patchRect(const QSize& size, int i) {
    const int top = size.height() * 7 / 8;
    return QRect(i * size.width() / kPatches, top, size.width() / kPatches, size.height() - top);
}

HdrScene hdrScene(bool hlg, QSize size) {
    QImage picture = photoLike(size.width(), size.height() * 7 / 8);
    // The temporary painter ends with this statement, before the picture is read. The veil's alpha
    // of 60 in 255 brings white's red from 255 down to about 204.
    QPainter(&picture).fillRect(picture.rect(), QColor(40, 30, 20, 60));
    return hdrSceneOf(picture, hlg, size);
}

HdrScene hdrSceneOf(const QImage& picture, bool hlg, QSize size) {
    HdrScene scene;
    scene.sdr = QImage(size, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the loops below read the pixels.
        QPainter painter(&scene.sdr);
        painter.drawImage(QRect(0, 0, size.width(), size.height() * 7 / 8), picture);
        for (int i = 0; i < kPatches; ++i) {
            // The 0.18 * 203 patch becomes 118; those of 203 nits and more all become 255.
            const int v = int(std::lround(255 * linearToSrgb(std::min(kPatchNits[i] / 203, 1.0))));
            painter.fillRect(patchRect(size, i), QColor(v, v, v));
        }
    }
    // BT.709 to BT.2020 primaries, linear light (ITU-R BT.2087).
    const double m[9] = {0.6274, 0.3293, 0.0433, 0.0691, 0.9195, 0.0114, 0.0164, 0.0880, 0.8956};
    const auto signal = [hlg](const double nits[3], double out[3]) {
        if (!hlg) {
            for (int c = 0; c < 3; ++c) out[c] = pqSignal(nits[c]);
            return;
        }
        // HLG's inverse OOTF at 1000 nits (gamma 1.2), then its OETF.
        const double yd = 0.2627 * nits[0] + 0.6780 * nits[1] + 0.0593 * nits[2];
        // Display light is scene light times ys to the power 0.2, so dividing by that gives the
        // scene light back. A 203-nit grey has ys = 0.265 and a signal of 0.75. Black is kept
        // apart, as 0 to a negative power is infinite and would turn the product into NaN.
        const double ys = std::pow(yd / 1000, 1 / 1.2);
        for (int c = 0; c < 3; ++c)
            out[c] = hlgSignal(ys > 0 ? nits[c] / 1000 * std::pow(ys, -0.2) : 0);
    };
    scene.hdr = QImage(size, QImage::Format_RGBX64);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgba64*>(scene.hdr.scanLine(y));
        const auto* sdr = reinterpret_cast<const QRgb*>(scene.sdr.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            double nits[3];
            int patch = -1;
            for (int i = 0; i < kPatches; ++i)
                if (patchRect(size, i).contains(x, y)) patch = i;
            if (patch >= 0) {
                nits[0] = nits[1] = nits[2] = kPatchNits[patch];
            } else {
                const double lin[3] = {srgbToLinear(qRed(sdr[x]) / 255.0),
                                       srgbToLinear(qGreen(sdr[x]) / 255.0),
                                       srgbToLinear(qBlue(sdr[x]) / 255.0)};
                // Each row of the matrix adds up to 1, so greys stay grey and SDR white comes out
                // at 203 nits in all three channels.
                for (int c = 0; c < 3; ++c)
                    nits[c] =
                        203 * (m[3 * c] * lin[0] + m[3 * c + 1] * lin[1] + m[3 * c + 2] * lin[2]);
            }
            double e[3];
            signal(nits, e);
            const auto word = [](double v) {
                return quint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
            };
            line[x] = QRgba64::fromRgba64(word(e[0]), word(e[1]), word(e[2]), 65535);
        }
    }
    return scene;
}

double patchLevel(const QImage& picture, int i) {
    // Leaves out the patch's edges, where scaling or coding may mix in its neighbours. A patch
    // needs more than 8 columns and 6 rows, or no pixels remain to divide by; at 288x192 it keeps
    // 24 x 18.
    const QRect r = patchRect(picture.size(), i).adjusted(4, 3, -4, -3);
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = picture.pixel(x, y);
            sum += (qRed(p) + qGreen(p) + qBlue(p)) / 3.0;
        }
    return sum / (r.width() * r.height());
}

}  // namespace ordelux
