// The ways a picture is scaled to the frame.
#include "picture_ops/scaling.h"

#include "picture_ops/fit_fill.h"
#include "picture_ops/stretch.h"

namespace ordelux {

// Maps a scaling mode to the size it yields, and below to the picture itself, with the same case
// split in both. None leaves the switch, so the size is a default QSize, which is invalid.
QSize scaledSize(Scaling scaling, QSize picture, QSize frame) {
    switch (scaling) {
        case Scaling::None:
            break;
        case Scaling::Stretch:
            return frame;
        case Scaling::Fit:
            return fitSize(picture, frame);
        case Scaling::Fill:
            return fillSize(picture, frame);
    }
    return {};
}

QImage scaledPicture(const QImage& picture, Scaling scaling, QSize frame, QSize fullSize,
                     int threads) {
    switch (scaling) {
        case Scaling::None:
            break;
        // Only this case drops fullSize: the result has the frame's size whatever the picture's
        // proportions were.
        case Scaling::Stretch:
            return stretchedPicture(picture, frame, threads);
        case Scaling::Fit:
            return fittedPicture(picture, frame, fullSize, threads);
        case Scaling::Fill:
            return filledPicture(picture, frame, fullSize, threads);
    }
    return picture;
}

}  // namespace ordelux
