/*
 * Does the rotation and matrix arithmetic whose results need trigonometry, square roots or case
 * analysis. Angles enter and leave in degrees and are halved in radians to form quaternions;
 * turning vectors and building matrices then relies on those quaternions having unit length. The
 * matrix side builds on the quaternion side: a view matrix takes its rotation from a look
 * direction, becomes a pose matrix and is then inverted. Degenerate input, such as a zero
 * direction or a singular matrix, mostly falls back to identity instead of dividing by zero. The
 * functions keep no state, so they can be called in any order.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cfenv>

namespace platform {

Quat Quat::angleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.normalized();
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::euler(float x, float y, float z) {
  // Applied z first, then x, then y: q = qy * qx * qz, each a rotation about a unit axis.
  const float hx = x * kDeg2Rad * 0.5f, hy = y * kDeg2Rad * 0.5f, hz = z * kDeg2Rad * 0.5f;
  return Quat{0, std::sin(hy), 0, std::cos(hy)} * Quat{std::sin(hx), 0, 0, std::cos(hx)} *
         Quat{0, 0, std::sin(hz), std::cos(hz)};
}

// Expands q * v * conjugate(q) into two cross products, which holds only for a unit quaternion. A
// 90 degree turn about y, (0, 0.707, 0, 0.707), applied to +z gives t = (1.414, 0, 0) and the
// result +x.
Vec3 Quat::operator*(Vec3 v) const {
  Vec3 q{x, y, z};
  Vec3 t = cross(q, v) * 2.0f;
  return v + t * w + cross(q, t);
}

Quat Quat::normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l < 1e-12f) return identity();
  return {x / l, y / l, z / l, w / l};
}

static float normaliseDegrees(float a) {
  a = mathf::repeat(a, 360.0f);
  // A tiny negative angle such as -0.000001 becomes 360 when repeat adds the full turn, because
  // the float rounds up; this brings it back to 0 and keeps the range half-open.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Vec3 Quat::eulerAngles() const {
  // Inverse of q = qy * qx * qz. The rotation matrix element r(1,2) = -sin(x).
  Quat q = normalized();
  float sx = 2.0f * (q.w * q.x - q.y * q.z);
  // Rounding can push the sine just past 1, where asin would return NaN.
  sx = mathf::clamp(sx, -1.0f, 1.0f);
  float ex, ey, ez;
  // Within about 0.26 degrees of straight up or down, yaw and roll turn about the same axis and
  // only their combination can be recovered. Pitch 90, yaw 30, roll 10 reads back as pitch 90, yaw
  // 20, roll 0: the same rotation with different angles.
  if (std::fabs(sx) > 0.99999f) {
    // Gimbal lock: put all yaw into y, roll 0.
    ex = std::asin(sx);
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    ez = 0.0f;
  } else {
    ex = std::asin(sx);
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  }
  return {normaliseDegrees(ex * kRad2Deg), normaliseDegrees(ey * kRad2Deg), normaliseDegrees(ez * kRad2Deg)};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f.lengthSquared() < 1e-12f) return identity();
  Vec3 r = cross(up, f);
  // With up parallel to forward, or zero, there is no sideways axis, so world forward stands in
  // for up. Looking along +y with the default up gives r = -x and u = +z. If forward itself lies
  // along z, r is simply +x.
  if (r.lengthSquared() < 1e-12f)
    r = cross(Vec3::forward(), f).lengthSquared() > 1e-12f ? cross(Vec3::forward(), f) : Vec3::right();
  r = r.normalized();
  Vec3 u = cross(f, r);
  // Matrix with columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times one quaternion component, chosen large enough that the
  // division stays accurate. Looking along -z gives a diagonal of (-1, 1, -1) and a trace of -1,
  // so the m11 branch runs with s = 4 and yields (0, 1, 0, 0), a half turn about y.
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quat Quat::fromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = from.normalized(), b = to.normalized();
  float d = dot(a, b);
  if (d > 0.999999f) return identity();
  // For opposite directions the cross product vanishes and leaves no axis, so any perpendicular
  // one serves; up replaces right when the direction lies almost along x.
  if (d < -0.999999f) {
    Vec3 axis = cross(Vec3::right(), a);
    if (axis.lengthSquared() < 1e-6f) axis = cross(Vec3::up(), a);
    return angleAxis(180.0f, axis);
  }
  Vec3 c = cross(a, b);
  // Normalising (cross, 1 + dot) yields the half-angle form without trigonometry: +x to +y gives
  // (0, 0, 1, 1), then (0, 0, 0.707, 0.707). A zero vector on either side ends as identity.
  return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float angle(Quat a, Quat b) {
  // q and -q are the same rotation, hence the absolute value; the cap keeps acos in its domain.
  // Angles below roughly 0.16 degrees are reported as 0.
  float d = std::min(std::fabs(dot(a, b)), 1.0f);
  return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quat slerp(Quat a, Quat b, float t) {
  t = mathf::clamp01(t);
  float d = dot(a, b);
  // Negating b keeps its rotation but makes the blend take the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Nearly equal rotations make sin(th) too small to divide by, so a straight blend, normalised
  // afterwards, replaces the arc.
  if (d > 0.9995f) {
    Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return r.normalized();
  }
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

// Scales first, then rotates, then translates: the first three columns are the scaled axes after
// rotation, the last is the position.
Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
  Mat4 o;
  Vec3 cx = r * Vec3{s.x, 0, 0}, cy = r * Vec3{0, s.y, 0}, cz = r * Vec3{0, 0, s.z};
  o.m[0] = cx.x;
  o.m[1] = cx.y;
  o.m[2] = cx.z;
  o.m[3] = 0;
  o.m[4] = cy.x;
  o.m[5] = cy.y;
  o.m[6] = cy.z;
  o.m[7] = 0;
  o.m[8] = cz.x;
  o.m[9] = cz.y;
  o.m[10] = cz.z;
  o.m[11] = 0;
  o.m[12] = t.x;
  o.m[13] = t.y;
  o.m[14] = t.z;
  o.m[15] = 1;
  return o;
}

Mat4 Mat4::perspective(float fovYDegrees, float aspect, float n, float f) {
  // Left-handed view space (camera looks along +z) to OpenGL clip space.
  Mat4 o;
  float t = 1.0f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
  // Clears the default identity; a leftover 1 in the bottom corner would be added to clip w, which
  // must equal view z. With n = 1 and f = 3, depths 1 and 3 map to -1 and 1 after the divide by w.
  for (float& v : o.m) v = 0;
  o.at(0, 0) = t / aspect;
  o.at(1, 1) = t;
  o.at(2, 2) = (f + n) / (f - n);
  o.at(2, 3) = -2.0f * f * n / (f - n);
  o.at(3, 2) = 1.0f;
  return o;
}

Mat4 Mat4::orthographic(float l, float r, float b, float t, float n, float f) {
  Mat4 o;
  o.at(0, 0) = 2.0f / (r - l);
  o.at(1, 1) = 2.0f / (t - b);
  o.at(2, 2) = 2.0f / (f - n);
  o.at(0, 3) = -(r + l) / (r - l);
  o.at(1, 3) = -(t + b) / (t - b);
  o.at(2, 3) = -(f + n) / (f - n);
  return o;
}

Mat4 Mat4::lookAt(Vec3 eye, Vec3 target, Vec3 up) {
  // World to view for a left-handed camera looking along +z.
  Quat r = Quat::lookRotation(target - eye, up);
  return Mat4::trs(eye, r, Vec3::one()).inverse();
}

// The product applies the right-hand matrix first, then this one.
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
      r.at(rr, c) = s;
    }
  return r;
}

// Takes w as 1 and ignores the bottom row, so it suits affine matrices; a projection needs the
// Vec4 product and a divide by w.
Vec3 Mat4::transformPoint(Vec3 p) const {
  return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
          at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
          at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

Vec4 Mat4::operator*(Vec4 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
          at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Mat4 Mat4::inverse() const {
  // General 4x4 inverse by cofactors.
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // inv already holds the transposed cofactors, so the first row of the matrix times the first
  // column of inv gives the determinant.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 o;
  // A singular matrix returns identity, with no error signalled. The limit is absolute, so a
  // uniform scale of 1e-7, with determinant 1e-21, also counts as singular.
  if (std::fabs(det) < 1e-20f) return o;
  det = 1.0f / det;
  for (int i = 0; i < 16; ++i) o.m[i] = inv[i] * det;
  return o;
}

}  // namespace platform
