// vec3 and orient: the value types that carry all of Kestrova's geometry.
// World: planet of radius 1 at the origin, +z is north. Camera frame: x right,
// y up, z backward (the view looks along -z). Every component is a 32-bit
// float and every result is rounded to 32 bits component by component; the
// reciprocal in division and normalize is taken in 64 bits first.
#pragma once

#include <cmath>

struct vec3 {
    float x, y, z;  // contiguous, so &x can go to glUniform3fvARB

    vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    vec3 operator+(const vec3& b) const { return vec3(x + b.x, y + b.y, z + b.z); }
    vec3 operator-(const vec3& b) const { return vec3(x - b.x, y - b.y, z - b.z); }
    vec3& operator+=(const vec3& b) { x += b.x; y += b.y; z += b.z; return *this; }
    vec3& operator-=(const vec3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }

    float* data() { return &x; }
    const float* data() const { return &x; }
};

inline vec3 operator*(float s, const vec3& a) { return vec3(s * a.x, s * a.y, s * a.z); }
inline vec3 operator*(const vec3& a, float s) { return vec3(a.x * s, a.y * s, a.z * s); }
inline vec3 operator*(double s, const vec3& a) {
    return vec3(float(s * a.x), float(s * a.y), float(s * a.z));
}
inline vec3 operator/(const vec3& a, float s) {
    float r = float(1.0 / double(s));
    return vec3(r * a.x, r * a.y, r * a.z);
}

inline float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length_squared(const vec3& a) { return dot(a, a); }
inline float length(const vec3& a) { return std::sqrt(length_squared(a)); }
inline vec3 normalize(const vec3& a) { return a / length(a); }
inline vec3 cross(const vec3& a, const vec3& b) {
    return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline vec3 lerp(const vec3& a, const vec3& b, float t) { return a + t * (b - a); }
inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// An orthonormal right-handed frame; the default looks along world +y with z up.
struct orient {
    vec3 x, y, z;

    orient() : x(1.0f, 0.0f, 0.0f), y(0.0f, 0.0f, 1.0f), z(0.0f, -1.0f, 0.0f) {}

    // y keeps its direction; z and then x are rebuilt from it.
    void orthonormalize() {
        y = normalize(y);
        z = normalize(cross(x, y));
        x = normalize(cross(y, z));
    }

    // Turns by adding multiples of z: a > 0 swings the view (-z) toward +x,
    // b > 0 toward +y; about atan(a) and atan(b) radians.
    void rotate(double a, double b) {
        x += a * z;
        y += b * z;
        orthonormalize();
    }
};
