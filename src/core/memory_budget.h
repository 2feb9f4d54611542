// How much memory a run may use: what the system, the control groups and the address-space limit
// leave, read where usable_cpus reads the processors.
#pragma once

#include <cstdint>

namespace ordelux {

// What bounds the memory of a run, in bytes, each -1 when there is no such bound: the memory
// the system reports available, the room left by the run's control groups (cgroup v2 or v1,
// the tightest of the group and those it lies in) and the room left by the address-space
// limit (ulimit -v) once the workers have mapped what they need for themselves.
struct MemoryFigures {
    std::int64_t available = -1;
    std::int64_t controlGroup = -1;
    std::int64_t addressSpace = -1;
    // The tightest of them; -1 when none is known.
    std::int64_t room() const;
};
MemoryFigures currentMemoryFigures(int workers);

// No bound: large enough for any batch, small enough that two budgets' worth still add up.
inline constexpr std::int64_t kUnlimitedBudget = std::int64_t(1) << 62;
// The margin left for the program itself and the estimates' error: this share of the room.
inline constexpr int kMarginShare = 10;

// The budget of a run from its figures: the tightest room less its tenth.
std::int64_t budgetFrom(const MemoryFigures& figures);

// The memory a batch of this many workers may use: ORDELUX_MEMORY_BUDGET when set (bytes, or
// with a K, M or G suffix), otherwise budgetFrom the figures of now.
std::int64_t memoryBudget(int workers = 1);

}  // namespace ordelux
