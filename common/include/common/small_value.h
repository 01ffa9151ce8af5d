// The smallest value the exporter's own tests tell from 0: 1e-6 as a 32-bit float.
#pragma once

#include <cmath>

namespace common {

constexpr double kSmallValue = 9.999999974752427e-7;

// "Not 0" as the exporter tests a value it wrote: above kSmallValue either way.
inline bool isNotZero(double v) {
  return std::fabs(v) > kSmallValue;
}

}  // namespace common
