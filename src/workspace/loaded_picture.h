// The picture as it was loaded, kept beside the working one so that it can be gone back to.
#pragma once

#include <QImage>

#include "workspace/work_state.h"

namespace ordelux {

// Holds the loaded picture as a shared reference: while the working picture is still the
// loaded one, both are the same data and nothing is kept twice.
class LoadedPicture {
  public:
    // After a successful load: the working picture is the loaded one.
    void remember(const WorkState& state) { picture_ = state.img; }
    bool has() const { return !picture_.isNull(); }
    const QImage& picture() const { return picture_; }

    // The working picture becomes the loaded one again, with its size; the offset stays.
    void revert(WorkState& state) const;

  private:
    QImage picture_;
};

}  // namespace ordelux
