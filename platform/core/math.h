// Small vector and affine types of the engine: 32-bit float positions, never rounded or snapped.
#pragma once

#include <cmath>

namespace platform {

// Two positions count as the same place when their squared distance is below this.
inline constexpr float kSamePlaceSqr = 9.99999944e-11f;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
};

inline float SqrDistance(Vec2 a, Vec2 b) {
    return (a - b).SqrMagnitude();
}
inline float SqrDistance(Vec3 a, Vec3 b) {
    return (a - b).SqrMagnitude();
}
inline float Distance(Vec3 a, Vec3 b) {
    return (a - b).Magnitude();
}
// Squares are compared to spare the root. The limit is about 0.00001 units: points 0.000005 apart
// (2.5e-11 squared) are the same place, points 0.00002 apart (4e-10) are not.
inline bool SamePlace(Vec2 a, Vec2 b) {
    return SqrDistance(a, b) < kSamePlaceSqr;
}

// Normalises an angle in degrees to [0, 360).
inline float NormalizeDegrees(float deg) {
    // fmod keeps the sign of its argument: 450 gives 90, but -90 stays -90 and needs a full turn
    // added to become 270.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative such as -0.00001 rounds to exactly 360 when 360 is added, which would fall
    // outside the range.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

// A 2D affine map: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The result applies o first and this map second, so a parent's map goes on the left. With a =
    // 2, c = 0 and tx = 10 here and tx = 3 in o, the new tx is 2 * 3 + 10 = 16.
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine2 Inverse() const {
        float det = a * d - b * c;
        // A flat map has no inverse. The identity is returned instead of dividing by zero, so a
        // caller that must tell the two apart tests the determinant itself.
        if (det == 0) return {};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // The move is turned back through the inverse linear part: with a = 2, d = 4, tx = 6 and
        // the rest 0, ia is 0.5 and the new tx is -3, so x = 8 maps back to 1.
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    // Red is the high byte of the low 24 bits, and bits above those are ignored: 0xFF8000 gives r
    // = 1, g = 128 / 255 (about 0.5) and b = 0.
    static constexpr Color Hex(unsigned rgb, float alpha = 1) {
        return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
    }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace platform
