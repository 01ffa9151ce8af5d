// Angles: scene files and the mapping tables give degrees, the host takes radians.
#pragma once

#include <numbers>

namespace common {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

constexpr double degreesToRadians(double degrees) {
  return degrees * kRadiansPerDegree;
}

}  // namespace common
