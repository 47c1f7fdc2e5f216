// Three-component vector of 32-bit floats: positions, speeds, offsets, angles.
#pragma once

// Does component-wise arithmetic on three floats that callers may read and write directly, with no
// invariant between them. A float operand applies to each component alike, the plain operators
// answer a new vector, and the compound ones change this one. A default-constructed vector is
// zero.
class CVector {
public:
    float x;
    float y;
    float z;

    CVector() { Zero(); }
    CVector(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    CVector& Zero();
    void Fill(float s);

    CVector operator+(const CVector& v) const { return CVector(x + v.x, y + v.y, z + v.z); }
    CVector operator-(const CVector& v) const { return CVector(x - v.x, y - v.y, z - v.z); }
    CVector operator+(float s) const { return CVector(x + s, y + s, z + s); }
    CVector operator-(float s) const { return CVector(x - s, y - s, z - s); }
    CVector operator*(float s) const { return CVector(x * s, y * s, z * s); }
    CVector operator-() const { return CVector(-x, -y, -z); }
    // Division by 0 (or -0) gives (0, 0, 0) rather than infinities.
    CVector operator/(float d) const;

    CVector& operator+=(const CVector& v);
    CVector& operator-=(const CVector& v);
    CVector& operator+=(float s);
    CVector& operator-=(float s);
    CVector& operator*=(float s);
    CVector& operator/=(float d);

    // Needs no square root, so lengths can be compared by their squares.
    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const;
};
