/*
 * Affine matrices as an offset plus three axes v1, v2, v3: a direction maps to the axes weighted
 * by its components, a point also adds the offset, and a product a * b applies b first, then a.
 */
#include "host/matrix.h"

#include <cmath>

namespace host {
namespace {

Vector add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector times(const Vector& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Vector crossOf(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dotOf(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

Vector transformDirection(const Matrix& m, const Vector& d) {
  return add(add(times(m.v1, d.x), times(m.v2, d.y)), times(m.v3, d.z));
}

Vector transformPoint(const Matrix& m, const Vector& p) { return add(m.off, transformDirection(m, p)); }

Matrix operator*(const Matrix& a, const Matrix& b) {
  return {transformPoint(a, b.off), transformDirection(a, b.v1), transformDirection(a, b.v2),
          transformDirection(a, b.v3)};
}

Matrix invert(const Matrix& m) {
  // The rows of the inverse are the cross products of the axes over the determinant.
  const Vector r1 = crossOf(m.v2, m.v3), r2 = crossOf(m.v3, m.v1), r3 = crossOf(m.v1, m.v2);
  const double det = dotOf(m.v1, r1);
  // A singular or non-finite determinant gives a default-constructed Matrix instead of dividing by
  // zero.
  if (det == 0.0 || !std::isfinite(det)) return Matrix{};
  const double k = 1.0 / det;
  Matrix inv;
  inv.v1 = {r1.x * k, r2.x * k, r3.x * k};
  inv.v2 = {r1.y * k, r2.y * k, r3.y * k};
  inv.v3 = {r1.z * k, r2.z * k, r3.z * k};
  // The inverse offset is minus the inverse axes applied to m.off, so transformPoint(inv, m.off)
  // gives the origin.
  inv.off = times(transformDirection(inv, m.off), -1.0);
  return inv;
}

// Rotations about the y, x and z axes by radian angles; bank applies first, then pitch, then
// heading. A heading of pi/2 sends v1 to (0, 0, -1).
Matrix hpbToMatrix(const Vector& hpb) {
  const double ch = std::cos(hpb.x), sh = std::sin(hpb.x);
  const double cp = std::cos(hpb.y), sp = std::sin(hpb.y);
  const double cb = std::cos(hpb.z), sb = std::sin(hpb.z);
  Matrix heading, pitch, bank;
  heading.v1 = {ch, 0.0, -sh};
  heading.v3 = {sh, 0.0, ch};
  pitch.v2 = {0.0, cp, sp};
  pitch.v3 = {0.0, -sp, cp};
  bank.v1 = {cb, sb, 0.0};
  bank.v2 = {-sb, cb, 0.0};
  return heading * pitch * bank;
}

Matrix placementMatrix(const Vector& position, const Vector& hpb, const Vector& scale) {
  Matrix m = hpbToMatrix(hpb);
  m.off = position;
  // Scaling each axis means the scale acts before the rotation.
  m.v1 = times(m.v1, scale.x);
  m.v2 = times(m.v2, scale.y);
  m.v3 = times(m.v3, scale.z);
  return m;
}

}  // namespace host
