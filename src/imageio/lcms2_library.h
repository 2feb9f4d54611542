// lcms2, opened the first time a picture's colours need it: most pictures say nothing of their
// colours, or say sRGB, and never do.
#pragma once

#include <lcms2.h>

#include "imageio/codec_library.h"

// Every lcms2 function the colour conversion and the TIFF decoder call, named once: the
// table's members and their binding. The format words (TYPE_RGB_8, ...), the flags and the
// signatures are the header's constants, not functions.
#define ORDELUX_LCMS2_FUNCTIONS(X) \
    X(cmsAdaptToIlluminant)        \
    X(cmsBuildGamma)               \
    X(cmsBuildParametricToneCurve) \
    X(cmsCloseProfile)             \
    X(cmsCreateContext)            \
    X(cmsCreateLab4Profile)        \
    X(cmsCreateRGBProfileTHR)      \
    X(cmsCreateTransform)          \
    X(cmsCreateTransformTHR)       \
    X(cmsCreate_sRGBProfile)       \
    X(cmsCreate_sRGBProfileTHR)    \
    X(cmsD50_XYZ)                  \
    X(cmsD50_xyY)                  \
    X(cmsDeleteTransform)          \
    X(cmsDoTransform)              \
    X(cmsDoTransformLineStride)    \
    X(cmsEvalToneCurveFloat)       \
    X(cmsFreeToneCurve)            \
    X(cmsGetColorSpace)            \
    X(cmsGetDeviceClass)           \
    X(cmsGetTransformInputFormat)  \
    X(cmsLab2XYZ)                  \
    X(cmsOpenProfileFromMemTHR)    \
    X(cmsReadTag)                  \
    X(cmsSetLogErrorHandlerTHR)    \
    X(cmsXYZ2Lab)                  \
    X(cmsxyY2XYZ)

namespace ordelux {

struct Lcms2Functions {
    ORDELUX_LCMS2_FUNCTIONS(ORDELUX_CODEC_MEMBER)
    static void open(CodecTable<Lcms2Functions>& table);
};

// lcms2's table, opened once per process on the first call, from any thread; its failure()
// says why it cannot be had.
const CodecTable<Lcms2Functions>& lcms2Table();
// lcms2's functions, once lcms2Table() has found them all there.
inline const Lcms2Functions& lcms2() { return lcms2Table().functions; }

}  // namespace ordelux
