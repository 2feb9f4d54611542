// Undo and redo of the picture operations: the picture, its size and its place, step by step.
#pragma once

#include <QImage>
#include <QList>
#include <cstdint>

#include "workspace/work_state.h"

namespace ordelux {

// What a picture operation changes: the picture (its size is its own), and its place in the
// frame. The target size is the slider's and stays out of it.
struct PictureStep {
    QImage img;  // shared with the work state while neither is changed
    std::int32_t pos_x = 0;
    std::int32_t pos_y = 0;
};

PictureStep stepOf(const WorkState& state);
void restoreStep(WorkState& state, const PictureStep& step);
// The same picture (same data or same pixels) at the same place.
bool sameStep(const PictureStep& a, const PictureStep& b);

// The steps that can be gone back and forth. Pictures are shared references: a placement keeps
// no second copy, and the budget counts each distinct picture once, the working one not at all.
// Over the budget the oldest steps are dropped first, then the farthest steps to redo.
class PictureHistory {
  public:
    explicit PictureHistory(qint64 budgetBytes);

    // After an operation: `before` was taken as it started. An operation that changed nothing
    // is no step; any new step ends what could be redone.
    void record(const PictureStep& before, const WorkState& now);
    void clear();

    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    // The state goes one step back (or forward); false when there is none.
    bool undo(WorkState& state);
    bool redo(WorkState& state);

    int undoCount() const { return int(undo_.size()); }
    int redoCount() const { return int(redo_.size()); }
    // The bytes of the pictures only the history holds.
    qint64 heldBytes(const WorkState& state) const;

  private:
    void keepWithinBudget(const WorkState& state);

    qint64 budget_;
    QList<PictureStep> undo_;  // oldest first
    QList<PictureStep> redo_;  // the next to redo last
};

// The history's budget on this computer: a quarter of its memory, within 64 MiB and 2 GiB.
qint64 pictureHistoryBudget();

}  // namespace ordelux
