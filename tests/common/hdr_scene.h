// The photo-like scene of the colour tests, as an SDR picture and as HDR samples of the same
// light, with the PQ and HLG curves written out from SMPTE ST 2084 and ITU-R BT.2100 (apart from
// the decoder's own): shared by the tests and by the fixture program the benchmarks run.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

namespace ordelux {

// Ramps of every hue across [0, width) x [0, height), under a shade from white to black
// (each of that alpha) down it: the colourful part of the pictures the tests draw.
void paintHueRamps(QPainter& painter, int width, int height, int shadeAlpha);

// Smooth ramps of every hue, saturated patches at the gamut's edge and a grey ramp, so that a
// wrong gamut or curve shows everywhere.
QImage photoLike(int width, int height);

// sRGB's curve, both ways, as the standard gives it.
double linearToSrgb(double v);
double srgbToLinear(double v);
// PQ's signal of a light in nits; HLG's signal of a scene light (1 at the nominal peak).
double pqSignal(double nits);
double hlgSignal(double scene);

// The grey patches below the scene, in nits: 18 % grey of a 203-nit diffuse white is the fourth.
inline constexpr double kPatchNits[] = {0.5, 5, 20, 0.18 * 203, 100, 203, 300, 500, 1000};
inline constexpr int kPatches = 9;
inline constexpr int kGreyPatch = 3;
QRect patchRect(const QSize& size, int i);

// The scene as an SDR picture and as HDR samples of the same light (diffuse white at 203 nits,
// BT.2020 primaries, PQ or HLG at 1000 nits' peak), 16 bits a sample, with the row of grey
// patches below it (the SDR picture clips them at its white).
struct HdrScene {
    QImage sdr;  // RGB32
    QImage hdr;  // RGBX64
};
// The photo-like scene, mostly in a photo's middle tones.
HdrScene hdrScene(bool hlg, QSize size = QSize(288, 192));
// Any picture as the scene: drawn in the top seven eighths of `size`, the patches below.
HdrScene hdrSceneOf(const QImage& picture, bool hlg, QSize size);

// The mean of a patch's middle, as one grey level.
double patchLevel(const QImage& picture, int i);

}  // namespace ordelux
