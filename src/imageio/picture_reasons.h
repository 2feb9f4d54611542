// Why a picture did not load, as the codes the loader's parts share; each face words them.
#pragma once

#include <QSize>
#include <QString>

#include "imageio/picture_errors.h"

namespace ordelux {

namespace reason {

inline const Failure kDirectory{LoadError::Directory};
inline const Failure kDanglingLink{LoadError::DanglingLink};
inline const Failure kMissing{LoadError::Missing};
inline const Failure kPathTooLong{LoadError::PathTooLong};
inline const Failure kUnreachable{LoadError::Unreachable};
inline const Failure kNotOrdinary{LoadError::NotOrdinary};
inline const Failure kNoReadPermission{LoadError::NoReadPermission};
inline const Failure kEmpty{LoadError::Empty};
inline const Failure kTooLargeFile{LoadError::TooLargeFile};
inline const Failure kUnknownFormat{LoadError::UnknownFormat};
inline const Failure kIncomplete{LoadError::Incomplete};
inline const Failure kCorrupt{LoadError::Corrupt};
inline const Failure kOutOfMemoryForFile{LoadError::OutOfMemory};

// Short of memory for a picture of this size; for the file when its size is not yet known (a
// QSize() would otherwise read as -1×-1).
inline Failure outOfMemory(QSize size) {
    Failure failure(LoadError::OutOfMemory);
    if (!size.isEmpty()) {
        failure.width = size.width();
        failure.height = size.height();
    }
    return failure;
}

inline Failure tooManyScans(qint64 scans, qint64 mostThatLoad) {
    Failure failure(LoadError::TooManyScans);
    failure.count = scans;
    failure.limit = mostThatLoad;
    return failure;
}

// A picture beyond the side and area limits of picture_limits.h; a GIF beyond Qt's own.
inline Failure tooLarge(LoadError which, qint64 width, qint64 height) {
    Failure failure(which);
    failure.width = width;
    failure.height = height;
    return failure;
}

// A JPEG of more bits a sample (12) than this build of libjpeg reads: not damage.
inline Failure jpegPrecision(int bits) {
    Failure failure(LoadError::JpegPrecision);
    failure.count = bits;
    return failure;
}

// What the system said, where none of the codes above fits.
inline Failure systemError(const QString& message) {
    Failure failure(LoadError::System);
    failure.detail = message;
    return failure;
}

}  // namespace reason

}  // namespace ordelux
