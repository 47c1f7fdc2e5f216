// Rotation as a quaternion of 32-bit floats; the default is the identity.
#pragma once

#include "base/vector.h"

class CQuaternion {
public:
    float x;
    float y;
    float z;
    float w;

    CQuaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    CQuaternion(float fx, float fy, float fz, float fw) { Set(fx, fy, fz, fw); }
    // From Euler angles in radians.
    CQuaternion(float ex, float ey, float ez) { SetFromEuler(ex, ey, ez); }
    ~CQuaternion() {}

    void Set(float fx, float fy, float fz, float fw);
    static float Dot(const CQuaternion* a, const CQuaternion* b);

    void FromEuler(const CVector* angles);
    void SetFromEuler(float ex, float ey, float ez);
    void ToEuler(CVector* out) const;
    CVector* GetEuler(CVector* out) const;

    void Conjugate();
    void Scale(float s);
    // Divides by the length; a zero quaternion stays as it is.
    void Normalize();
    // this = b * this, then normalised.
    void Multiply(const CQuaternion* b);
    // this = the interpolation from -> to at t along the shorter arc.
    void Slerp(const CQuaternion* from, const CQuaternion* to, float t);

    void RotateVector(CVector* v) const;
    CVector* Rotate(CVector* out, float vx, float vy, float vz) const;
    void InverseRotateVector(CVector* v) const;
    CVector* InverseRotate(CVector* out, float vx, float vy, float vz) const;
};
