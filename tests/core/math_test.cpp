// Vector and quaternion arithmetic and the position clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/position_clamp.h"
#include "base/quaternion.h"
#include "base/vector.h"

namespace {

constexpr float kEps = 1e-5f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A tolerance of 0 demands equality, though 0 and -0 still match. A NaN component fails at any
// tolerance.
void ExpectQuat(const CQuaternion& q, float x, float y, float z, float w, float eps = kEps) {
    EXPECT_NEAR(q.x, x, eps);
    EXPECT_NEAR(q.y, y, eps);
    EXPECT_NEAR(q.z, z, eps);
    EXPECT_NEAR(q.w, w, eps);
}

void ExpectVec(const CVector& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

}  // namespace

TEST(Vector, DivisionByZeroGivesZero) {
    // Both zeros are tried because a plain division would give infinities of opposite sign for
    // them. The in-place and the copying operator must each catch the case.
    for (float d : {0.0f, -0.0f}) {
        CVector v(1.0f, -2.0f, 3.0f);
        v /= d;
        ExpectVec(v, 0, 0, 0, 0);
        ExpectVec(CVector(4, 5, 6) / d, 0, 0, 0, 0);
    }
    CVector v(2.0f, 4.0f, -6.0f);
    v /= 2.0f;
    ExpectVec(v, 1, 2, -3);
}

TEST(Vector, Arithmetic) {
    CVector a(1, 2, 3);
    CVector b(4, -5, 6);
    ExpectVec(a + b, 5, -3, 9);
    ExpectVec(a - b, -3, 7, -3);
    ExpectVec(a * 2.0f, 2, 4, 6);
    ExpectVec(a + 1.0f, 2, 3, 4);
    ExpectVec(-a, -1, -2, -3);
    // 9 + 16 + 144 = 169, whose root is 13.
    EXPECT_FLOAT_EQ(CVector(3, 4, 12).Length(), 13.0f);
    EXPECT_FLOAT_EQ(a.LengthSquared(), 14.0f);
    a.Fill(7);
    ExpectVec(a, 7, 7, 7);
    ExpectVec(CVector(), 0, 0, 0, 0);
}

TEST(Quaternion, EulerOfIdentity) {
    CQuaternion q(0.0f, 0.0f, 0.0f);
    ExpectQuat(q, 0, 0, 0, 1);
    // Starts away from zero, so a GetEuler that left the vector untouched would be noticed.
    CVector e(9, 9, 9);
    CQuaternion().GetEuler(&e);
    ExpectVec(e, 0, 0, 0);
}

TEST(Quaternion, EulerRoundTrip) {
    const CVector angles[] = {{0.3f, -0.2f, 0.5f}, {-1.0f, 0.7f, -0.4f}, {0.0f, 0.0f, 1.2f}};
    for (const CVector& a : angles) {
        CQuaternion q(a.x, a.y, a.z);
        CVector back;
        q.ToEuler(&back);
        // The rebuilt quaternion is compared rather than the angles, since different angle triples
        // can describe one rotation. The signs must agree as well: q and -q turn alike but would
        // fail here.
        CQuaternion again(back.x, back.y, back.z);
        ExpectQuat(again, q.x, q.y, q.z, q.w, 1e-4f);
    }
}

// A unit quaternion at a right angle about the vertical axis can round the
// arc-sine's argument just past 1, which made the angle NaN.
TEST(Quaternion, ToEulerNeverNaNAtRightAngle) {
    const float h = std::sqrt(0.5f);
    // The last case is slightly longer than a unit quaternion: 2(xy + zw) is 2(0.25 + 0.25005) =
    // 1.0001, just outside the arc-sine's domain.
    const CQuaternion cases[] = {
        {0, 0, h, h}, {0, 0, -h, h}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5001f, 0.5f}};
    for (const CQuaternion& q : cases) {
        CVector e;
        q.ToEuler(&e);
        EXPECT_FALSE(std::isnan(e.x));
        EXPECT_FALSE(std::isnan(e.y));
        EXPECT_FALSE(std::isnan(e.z));
        // 1.5708 is pi / 2 rounded up, the largest angle an arc-sine can return.
        EXPECT_LE(std::fabs(e.z), 1.5708f);
    }
}

TEST(Quaternion, MultiplyIsBTimesThis) {
    CQuaternion rx(0.5f, 0, 0);  // Euler x drives the y component of FromEuler
    CQuaternion rz(0, 0, 0.5f);
    CQuaternion q = rx;
    q.Multiply(&rz);  // rz * rx
    CQuaternion r = rz;
    r.Multiply(&rx);  // rx * rz
    // The two orders must differ noticeably for these inputs, or the comparison below could not
    // tell which one Multiply uses.
    EXPECT_GT(std::fabs(q.x - r.x) + std::fabs(q.y - r.y) + std::fabs(q.z - r.z), 1e-3f);
    // Against the product written out: b * a with a = rx, b = rz.
    const CQuaternion& a = rx;
    const CQuaternion& b = rz;
    ExpectQuat(q, b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
               b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
               b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
               b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z);
}

// Dividing by a length of 0 would give NaN, so the zero quaternion must come back exactly as it
// was. The second one has length 5, from 9 + 16 = 25, which turns 3 into 0.6 and 4 into 0.8.
TEST(Quaternion, NormalizeZeroStaysZero) {
    CQuaternion q(0, 0, 0, 0);
    q.Normalize();
    ExpectQuat(q, 0, 0, 0, 0, 0);
    CQuaternion r(0, 3, 0, 4);
    r.Normalize();
    ExpectQuat(r, 0, 0.6f, 0, 0.8f);
}

TEST(Quaternion, SlerpEndsAndShorterArc) {
    CQuaternion from(0, 0, 0, 2);  // not normalised
    CQuaternion to(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    CQuaternion q;
    q.Slerp(&from, &to, 0.0f);
    // The result is of unit length even at t = 0: the start's w of 2 comes out as 1.
    ExpectQuat(q, 0, 0, 0, 1);
    q.Slerp(&from, &to, 1.0f);
    ExpectQuat(q, to.x, to.y, to.z, to.w);
    // Opposite hemisphere: the start is negated, so t = 0 gives -from.
    CQuaternion negative(0, 0, -std::sqrt(0.5f), -std::sqrt(0.5f));
    CQuaternion id;
    q.Slerp(&negative, &id, 0.0f);
    ExpectQuat(q, 0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    // A quaternion holds half the angle of its turn, so 45 degrees, or pi / 4, appears as the sine
    // and cosine of pi / 8.
    q.Slerp(&negative, &id, 0.5f);
    // Halfway between a 90-degree turn and none: 45 degrees, not 135.
    ExpectQuat(q, 0, 0, std::sin(3.14159265f / 8), std::cos(3.14159265f / 8), 1e-4f);
}

// The usual slerp weights divide by the sine of the angle between the inputs, which is only about
// 0.01 here. At t = 0.5 the linear blend is the plain average, normalised again.
TEST(Quaternion, SlerpNearlyEqualIsLinear) {
    CQuaternion a(0, 0, 0.01f, 1);
    CQuaternion b(0, 0, 0.02f, 1);
    a.Normalize();
    b.Normalize();
    CQuaternion q;
    q.Slerp(&a, &b, 0.5f);
    CQuaternion expected((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, (a.w + b.w) / 2);
    expected.Normalize();
    ExpectQuat(q, expected.x, expected.y, expected.z, expected.w);
    EXPECT_FALSE(std::isnan(q.w));
}

TEST(Quaternion, RotateAndInverse) {
    const float h = std::sqrt(0.5f);
    CQuaternion quarterZ(0, 0, h, h);  // 90 degrees about z
    CVector v;
    quarterZ.Rotate(&v, 1, 0, 0);
    // The x axis lands on the y axis, which fixes the direction of a positive turn. InverseRotate
    // must then bring it back.
    ExpectVec(v, 0, 1, 0);
    CVector back;
    quarterZ.InverseRotate(&back, v.x, v.y, v.z);
    ExpectVec(back, 1, 0, 0);
    // A vector along the axis of the turn does not move.
    CVector w(0, 0, 5);
    quarterZ.RotateVector(&w);
    ExpectVec(w, 0, 0, 5);
}

TEST(Quaternion, ConjugateScaleDot) {
    CQuaternion q(1, 2, 3, 4);
    // The steps build on one another: Conjugate negates x, y and z but keeps w, and Scale then
    // multiplies all four, w included.
    q.Conjugate();
    ExpectQuat(q, -1, -2, -3, 4, 0);
    q.Scale(2);
    ExpectQuat(q, -2, -4, -6, 8, 0);
    CQuaternion a(1, 2, 3, 4);
    CQuaternion b(5, 6, 7, 8);
    // 5 + 12 + 21 + 32 = 70.
    EXPECT_FLOAT_EQ(CQuaternion::Dot(&a, &b), 70.0f);
}

TEST(ClampPosition, BoxAndNonFinite) {
    struct Case {
        CVector in;
        CVector out;
    };
    // A component that is not finite becomes 0 rather than the nearest bound, and the others are
    // still clamped: NaN, 3000, -500 gives 0, 1950, -100. The bounds seen here are -2350 to 1550
    // in x, -1950 to 1950 in y and -100 to 20000 in z. A position on the border or inside comes
    // back unchanged, hence the exact comparison.
    const Case cases[] = {
        {{kNaN, 3000, -500}, {0, 1950, -100}},
        {{kInf, 0, 0}, {0, 0, 0}},
        {{-kInf, -kInf, kInf}, {0, 0, 0}},
        {{5000, -5000, 30000}, {1550, -1950, 20000}},
        {{-3000, 10, 10}, {-2350, 10, 10}},
        {{1550, -1950, 20000}, {1550, -1950, 20000}},
        {{12.5f, -7.25f, 3.0f}, {12.5f, -7.25f, 3.0f}},
    };
    for (const Case& c : cases) {
        CVector p = c.in;
        ClampPosition(&p);
        ExpectVec(p, c.out.x, c.out.y, c.out.z, 0);
    }
    EXPECT_TRUE(IsFiniteFloat(1.0f));
    EXPECT_FALSE(IsFiniteFloat(kNaN));
    EXPECT_FALSE(IsFiniteFloat(-kInf));
}
