// The number text: how every caption shows a number.
#pragma once

#include <QString>
#include <cstdint>

namespace ordelux {

// Decimal digits preceded by a blank for 0 or more and by "-" for a negative value.
QString numberText(std::int64_t value);
// The same for a value with a fraction: "." as the point, no trailing zeros and no "0" before
// the point between -1 and 1 (0.25 gives " .25").
QString numberText(double value);

}  // namespace ordelux
