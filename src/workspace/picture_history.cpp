// Undo and redo of the picture operations.
#include "workspace/picture_history.h"

#include <unistd.h>

#include <QSet>
#include <algorithm>

namespace ordelux {

// Moves the work state along two lists of steps. An operation hands its starting state to record;
// undo and redo save the present state on the opposite list before restoring the step they take,
// so each can reverse the other. All three end by trimming the lists to the budget, measured
// against the picture that is then the working one.
PictureStep stepOf(const WorkState& state) { return {state.img, state.pos_x, state.pos_y}; }

void restoreStep(WorkState& state, const PictureStep& step) {
    setPicture(state, step.img);
    state.pos_x = step.pos_x;
    state.pos_y = step.pos_y;
}

bool sameStep(const PictureStep& a, const PictureStep& b) {
    if (a.pos_x != b.pos_x || a.pos_y != b.pos_y) return false;
    // Shared data is the same picture without a look at its pixels.
    return a.img.cacheKey() == b.img.cacheKey() || a.img == b.img;
}

PictureHistory::PictureHistory(qint64 budgetBytes) : budget_(budgetBytes) {}

void PictureHistory::record(const PictureStep& before, const WorkState& now) {
    if (sameStep(before, stepOf(now))) return;
    undo_.append(before);
    redo_.clear();
    keepWithinBudget(now);
}

void PictureHistory::clear() {
    undo_.clear();
    redo_.clear();
}

bool PictureHistory::undo(WorkState& state) {
    if (undo_.isEmpty()) return false;
    redo_.append(stepOf(state));
    restoreStep(state, undo_.takeLast());
    keepWithinBudget(state);
    return true;
}

bool PictureHistory::redo(WorkState& state) {
    if (redo_.isEmpty()) return false;
    undo_.append(stepOf(state));
    restoreStep(state, redo_.takeLast());
    keepWithinBudget(state);
    return true;
}

qint64 PictureHistory::heldBytes(const WorkState& state) const {
    // Starting with the working picture's key leaves it out of the sum: three steps sharing one
    // other picture of 8 MB add 8 MB, not 24.
    QSet<qint64> counted{state.img.cacheKey()};
    qint64 bytes = 0;
    for (const QList<PictureStep>* steps : {&undo_, &redo_})
        for (const PictureStep& step : *steps)
            if (!counted.contains(step.img.cacheKey())) {
                counted.insert(step.img.cacheKey());
                bytes += step.img.sizeInBytes();
            }
    return bytes;
}

void PictureHistory::keepWithinBudget(const WorkState& state) {
    // Measured anew after each drop, because a dropped step frees nothing while another still
    // shares its picture.
    while (heldBytes(state) > budget_) {
        if (!undo_.isEmpty())
            undo_.removeFirst();
        else
            redo_.removeFirst();
    }
}

qint64 pictureHistoryBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    constexpr qint64 kMiB = qint64(1) << 20;
    const qint64 physical = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
    // 4 GiB of memory gives 1 GiB; 128 MiB, or a size the system does not tell, gives the lower
    // limit of 64 MiB.
    return std::clamp(physical / 4, 64 * kMiB, 2048 * kMiB);
}

}  // namespace ordelux
