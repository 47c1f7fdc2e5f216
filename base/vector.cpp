/*
 * The compound operators and Zero answer the vector itself, so calls can be chained, and the plain
 * division works on a copy through operator/=, which keeps one rule for a zero divisor.
 */
#include "base/vector.h"

#include <cmath>

CVector& CVector::Zero() {
    x = 0.0f;
    y = 0.0f;
    z = 0.0f;
    return *this;
}

void CVector::Fill(float s) {
    x = s;
    y = s;
    z = s;
}

CVector CVector::operator/(float d) const {
    CVector result = *this;
    result /= d;
    return result;
}

CVector& CVector::operator+=(const CVector& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

CVector& CVector::operator-=(const CVector& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

CVector& CVector::operator+=(float s) {
    x += s;
    y += s;
    z += s;
    return *this;
}

CVector& CVector::operator-=(float s) {
    x -= s;
    y -= s;
    z -= s;
    return *this;
}

CVector& CVector::operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

CVector& CVector::operator/=(float d) {
    if (std::fabs(d) == 0.0f) {
        return Zero();
    }
    x /= d;
    y /= d;
    z /= d;
    return *this;
}

float CVector::Length() const {
    // The squares are summed in float and only the root is taken in double; (3, 4, 0) gives 5.
    return static_cast<float>(std::sqrt(static_cast<double>(LengthSquared())));
}
