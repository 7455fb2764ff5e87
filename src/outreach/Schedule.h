// Start counts of the outreach schedules: sums that stop at the largest int instead of wrapping round.
#pragma once

#include <limits>

namespace Schedule {

// a + b for a small b >= 0, saturating at the largest int.
constexpr int After(int a, int b) {
    return a > std::numeric_limits<int>::max() - b ? std::numeric_limits<int>::max() : a + b;
}

}  // namespace Schedule
