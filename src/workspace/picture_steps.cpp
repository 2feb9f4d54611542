// The picture operations applied to the work state.
#include "workspace/picture_steps.h"

#include "picture_ops/crop.h"
#include "picture_ops/fit_fill.h"

namespace ordelux {

namespace {

// Scales and cuts the working picture. Scaling and cropping build the new picture first and pass
// it to setPicture only when it exists, so a refusal leaves the state whole. scaleToTarget goes
// through plannedScaling, so a forecast and the real run judge the size alike.
QSize frameOf(const WorkState& state) { return QSize(state.scr_w, state.scr_h); }

}  // namespace

ScaleStep plannedScaling(const WorkState& state, Scaling scaling, QSize fullSize) {
    ScaleStep step;
    step.size =
        scaledSize(scaling, fullSize.isValid() ? fullSize : state.img.size(), frameOf(state));
    if (step.size.isValid() && !scaledSizeAllowed(step.size))
        step.outcome = ScaleStep::Outcome::TooLarge;
    return step;
}

ScaleStep scaleToTarget(WorkState& state, Scaling scaling, QSize fullSize, int threads) {
    ScaleStep step = plannedScaling(state, scaling, fullSize);
    // Without scaling the outcome is still Scaled, so ok() holds although the picture was not
    // touched.
    if (!step.ok() || scaling == Scaling::None) return step;
    QImage scaled = scaledPicture(state.img, scaling, frameOf(state), fullSize, threads);
    if (scaled.isNull()) {
        step.outcome = ScaleStep::Outcome::NoMemory;
        return step;
    }
    setPicture(state, std::move(scaled));
    if (scaling == Scaling::Stretch) {
        state.pos_x = 0;
        state.pos_y = 0;
    }
    return step;
}

bool cropToFrame(WorkState& state) {
    std::optional<QImage> kept =
        croppedToFrame(state.img, QPoint(state.pos_x, state.pos_y), frameOf(state));
    if (!kept) return false;
    setPicture(state, std::move(*kept));
    // Only now, since croppedToFrame needed the old offset.
    state.pos_x = 0;
    state.pos_y = 0;
    return true;
}

void cutToEdges(WorkState& state, const CutEdges& edges) {
    // Calls the overload that takes an image and returns the cut one, not this function again.
    setPicture(state, cutToEdges(state.img, edges));
}

}  // namespace ordelux
