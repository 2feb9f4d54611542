// Whole-number arithmetic that stops at the largest value instead of overflowing, for sizes
// declared by files and so chosen by whoever made them.
#pragma once

#include <cstdint>
#include <limits>

namespace ordelux {

inline constexpr std::int64_t kSaturated = std::numeric_limits<std::int64_t>::max();

// a + b and a × b of values 0 or more, kSaturated where the true value would not fit.
constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kSaturated : sum;
}
constexpr std::int64_t saturatingMul(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? kSaturated : product;
}

}  // namespace ordelux
