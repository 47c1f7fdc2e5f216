/*
 * Does the rotation arithmetic: Euler angles in radians become a quaternion and back, rotations
 * are chained and blended, and vectors are turned by them. The vector and angle formulas hold for
 * unit length only, so Multiply and Slerp end in Normalize, while Set and Scale leave the length
 * to the caller. The inverse rotations conjugate a copy and reuse RotateVector.
 */
#include "base/quaternion.h"

#include <cmath>

namespace {

// Transcendental functions are evaluated in double from the float operands
// and rounded back, so results match across compilers' float libraries.
float Cos(float a) {
    return static_cast<float>(std::cos(static_cast<double>(a)));
}
float Sin(float a) {
    return static_cast<float>(std::sin(static_cast<double>(a)));
}
float Acos(float a) {
    return static_cast<float>(std::acos(static_cast<double>(a)));
}
float Sqrt(float a) {
    return static_cast<float>(std::sqrt(static_cast<double>(a)));
}
float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
// Rounding can push the argument of a unit quaternion slightly past 1, which
// would make the angle NaN; clamp it to the arc-sine's domain.
float ClampedAsin(float a) {
    if (a > 1.0f) {
        a = 1.0f;
    } else if (a < -1.0f) {
        a = -1.0f;
    }
    return static_cast<float>(std::asin(static_cast<double>(a)));
}

}  // namespace

void CQuaternion::Set(float fx, float fy, float fz, float fw) {
    x = fx;
    y = fy;
    z = fz;
    w = fw;
}

float CQuaternion::Dot(const CQuaternion* a, const CQuaternion* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

// Works on half angles. angles->x turns about the y axis, angles->y about x and angles->z about z:
// (pi/2, 0, 0) gives y = w = 0.7071 and x = z = 0.
void CQuaternion::FromEuler(const CVector* angles) {
    float c0 = Cos(angles->x / 2.0f);
    float s0 = Sin(angles->x / 2.0f);
    float c1 = Cos(angles->y / 2.0f);
    float s1 = Sin(angles->y / 2.0f);
    float c2 = Cos(angles->z / 2.0f);
    float s2 = Sin(angles->z / 2.0f);
    x = c2 * c0 * s1 + s2 * s0 * c1;
    y = s2 * c0 * s1 + s0 * c2 * c1;
    z = s2 * c0 * c1 - s0 * c2 * s1;
    w = c2 * c0 * c1 - s2 * s0 * s1;
}

void CQuaternion::SetFromEuler(float ex, float ey, float ez) {
    CVector angles(ex, ey, ez);
    FromEuler(&angles);
}

// Undoes FromEuler for a unit quaternion. The arc-sine keeps out->z within -pi/2 to pi/2, so
// angles given beyond that come back as another triple for the same rotation.
void CQuaternion::ToEuler(CVector* out) const {
    out->x = Atan2(2.0f * (w * y - x * z), 1.0f - 2.0f * y * y - 2.0f * z * z);
    out->y = Atan2(2.0f * (w * x - y * z), 1.0f - 2.0f * x * x - 2.0f * z * z);
    out->z = ClampedAsin(2.0f * (w * z + x * y));
}

CVector* CQuaternion::GetEuler(CVector* out) const {
    out->Zero();
    ToEuler(out);
    return out;
}

void CQuaternion::Conjugate() {
    x = -x;
    y = -y;
    z = -z;
}

void CQuaternion::Scale(float s) {
    x *= s;
    y *= s;
    z *= s;
    w *= s;
}

void CQuaternion::Normalize() {
    float n = Sqrt(x * x + y * y + z * z + w * w);
    // Dividing by a zero length would make every component NaN.
    if (n == 0.0f) {
        return;
    }
    x /= n;
    y /= n;
    z /= n;
    w /= n;
}

void CQuaternion::Multiply(const CQuaternion* b) {
    // The old components are kept because each line below needs all four. The product applies the
    // old rotation first and b after it.
    float ox = x;
    float oy = y;
    float oz = z;
    float ow = w;
    x = b->w * ox + b->x * ow + b->y * oz - b->z * oy;
    y = b->w * oy - b->x * oz + b->y * ow + b->z * ox;
    z = b->w * oz + b->x * oy - b->y * ox + b->z * ow;
    w = b->w * ow - b->x * ox - b->y * oy - b->z * oz;
    Normalize();
}

void CQuaternion::Slerp(const CQuaternion* from, const CQuaternion* to, float t) {
    float c = Dot(from, to);
    CQuaternion f = *from;
    if (c < 0.0f) {
        // Take the shorter arc.
        f.Scale(-1.0f);
        c = -c;
    }
    float k0;
    float k1;
    // A dot product that rounding pushed above 1 also fails this test, so it does not reach Acos.
    // With c = 0.5 and t = 0.5, theta is 60 degrees and both weights are 0.577.
    if (1.0f - c >= 0.005f) {
        float theta = Acos(c);
        float sinTheta = Sin(theta);
        k0 = Sin((1.0f - t) * theta) / sinTheta;
        k1 = Sin(t * theta) / sinTheta;
    } else {
        // Nearly equal: sin(theta) is too small to divide by.
        k0 = 1.0f - t;
        k1 = t;
    }
    // Each line reads only its own component of to, and f is a copy, so this may be from or to
    // itself.
    x = k0 * f.x + k1 * to->x;
    y = k0 * f.y + k1 * to->y;
    z = k0 * f.z + k1 * to->z;
    w = k0 * f.w + k1 * to->w;
    Normalize();
}

void CQuaternion::RotateVector(CVector* v) const {
    // Copied first, since each result needs all three inputs. With y = w = 0.7071, (1, 0, 0)
    // becomes about (0, 0, -1).
    float vx = v->x;
    float vy = v->y;
    float vz = v->z;
    v->x = (1.0f - 2.0f * y * y - 2.0f * z * z) * vx + (2.0f * x * y - 2.0f * w * z) * vy +
           (2.0f * x * z + 2.0f * w * y) * vz;
    v->y = (2.0f * x * y + 2.0f * w * z) * vx + (1.0f - 2.0f * x * x - 2.0f * z * z) * vy +
           (2.0f * y * z - 2.0f * w * x) * vz;
    v->z = (2.0f * x * z - 2.0f * w * y) * vx + (2.0f * y * z + 2.0f * w * x) * vy +
           (1.0f - 2.0f * x * x - 2.0f * y * y) * vz;
}

CVector* CQuaternion::Rotate(CVector* out, float vx, float vy, float vz) const {
    *out = CVector(vx, vy, vz);
    RotateVector(out);
    return out;
}

void CQuaternion::InverseRotateVector(CVector* v) const {
    CQuaternion inverse = *this;
    inverse.Conjugate();
    inverse.RotateVector(v);
}

CVector* CQuaternion::InverseRotate(CVector* out, float vx, float vy, float vz) const {
    *out = CVector(vx, vy, vz);
    InverseRotateVector(out);
    return out;
}
