// The host's matrices: an offset and three axes, in the host's left-handed axes (Y up).
// A point p maps to off + v1 * p.x + v2 * p.y + v3 * p.z.
//
// An object's local matrix is its position, then its rotation, then its scale:
// M = T(position) · Ry(heading) · Rx(pitch) · Rz(bank) · S(scale), where
//   Ry(h) maps (x, y, z) to ( x cos h + z sin h,  y,           -x sin h + z cos h),
//   Rx(p) maps (x, y, z) to ( x,                  y cos p - z sin p,  y sin p + z cos p),
//   Rz(b) maps (x, y, z) to ( x cos b - y sin b,  x sin b + y cos b,  z).
// Cameras and directed lights look along their +Z axis.
#pragma once

#include "host/values.h"

namespace host {

struct Matrix {
  Vector off{};
  Vector v1{1.0, 0.0, 0.0};
  Vector v2{0.0, 1.0, 0.0};
  Vector v3{0.0, 0.0, 1.0};
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

// A point through the matrix, and a direction (without the offset).
Vector transformPoint(const Matrix& m, const Vector& p);
Vector transformDirection(const Matrix& m, const Vector& d);
// a · b: b first, then a.
Matrix operator*(const Matrix& a, const Matrix& b);
// The inverse; the identity when the matrix cannot be inverted (an axis of scale 0).
Matrix invert(const Matrix& m);

// The rotation of (heading, pitch, bank) in radians.
Matrix hpbToMatrix(const Vector& hpb);
// Position, rotation and scale as one matrix.
Matrix placementMatrix(const Vector& position, const Vector& hpb, const Vector& scale);

}  // namespace host
