// The resolution pictures and the files made from them declare.
#pragma once

namespace ordelux {

// 96 dots per inch, as is usual, whatever the screen.
inline constexpr int kDotsPerMeter = 3780;

}  // namespace ordelux
