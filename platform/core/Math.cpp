/*
 * Implements the larger operations of the math types: rotations, colour conversion, 4x4 matrices,
 * text output and gradient noise. Angles come in and go out in degrees and are turned to radians
 * inside. Rotations and matrices act on column vectors, so in a product of two the right factor
 * applies first. Degenerate input gets a fixed result instead of a division by zero: a near-zero
 * quaternion normalizes to identity, a singular matrix inverts to the zero matrix, and grey has
 * hue 0.
 */
#include "platform/core/Math.h"

#include <algorithm>
#include <cstdio>

namespace Engine {

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // q = qy * qx * qz
    float hx = xDeg * Mathf::Deg2Rad * 0.5f, hy = yDeg * Mathf::Deg2Rad * 0.5f, hz = zDeg * Mathf::Deg2Rad * 0.5f;
    // A quaternion holds the sine and cosine of half the turn, hence the halved angles. Euler(0,
    // 90, 0) gives y and w of about 0.707, and x = z = 0.
    Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
    Vector3 n = axis.Normalized();
    float h = deg * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of Euler(): rotation matrix R = Ry * Rx * Rz.
    Quaternion q = Normalized();
    float sx = 2 * (q.w * q.x - q.y * q.z);
    // Rounding can push the value just past 1, where asin would return NaN.
    sx = std::clamp(sx, -1.f, 1.f);
    float ex, ey, ez;
    ex = std::asin(sx);
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(2 * (q.x * q.z + q.w * q.y), 1 - 2 * (q.x * q.x + q.y * q.y));
        ez = std::atan2(2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z));
    } else {
        // With pitch near 90 or -90 degrees, yaw and roll turn about the same axis and can't be
        // told apart, so roll is set to 0 and yaw takes the combined turn.
        ey = std::atan2(-2 * (q.x * q.z - q.w * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
        ez = 0;
    }
    // Maps to 0..360 with 360 itself excluded: -30 becomes 330. The second loop also catches a
    // tiny negative angle, which rounds to exactly 360 when 360 is added.
    auto wrap = [](float r) {
        float d = r * Mathf::Rad2Deg;
        while (d < 0) d += 360.f;
        while (d >= 360.f) d -= 360.f;
        return d;
    };
    // The angles may differ from those given to Euler() though the rotation is the same: pitch
    // comes from asin, so Euler(100, 0, 0) reads back as about (80, 180, 180).
    return {wrap(ex), wrap(ey), wrap(ez)};
}

// The conjugate over the squared length, so it also inverts a quaternion that isn't of unit
// length; a zero one gives identity.
Quaternion Quaternion::Inverse() const {
    float n = x * x + y * y + z * z + w * w;
    if (n <= 0) return identity();
    return {-x / n, -y / n, -z / n, w / n};
}

Quaternion Quaternion::Normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n < 1e-8f) return identity();
    return {x / n, y / n, z / n, w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped and the result
    // stays within 0..180.
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.f);
    // acos magnifies rounding near 1, so rotations closer than about 0.16 degrees count as equal.
    return d > 1.f - 1e-6f ? 0.f : 2.f * std::acos(d) * Mathf::Rad2Deg;
}

Quaternion Quaternion::operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Rotates with two cross products, which equals q * v * inverse(q) only for a unit quaternion;
// nothing is normalized here.
Vector3 Quaternion::operator*(Vector3 v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.f;
    return v + t * w + Vector3::Cross(u, t);
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    float d = mx - mn;
    v = mx;
    s = mx > 0 ? d / mx : 0;
    if (d <= 0) { h = 0; return; }
    float hh;
    // Each case gives the hue in sixths of the circle. (1, 0, 0.5) has d = 1 and gets (0 - 0.5) /
    // 1 + 6 = 5.5, so h is about 0.917; without the 6 it would be negative.
    if (mx == c.r) hh = (c.g - c.b) / d + (c.g < c.b ? 6.f : 0.f);
    else if (mx == c.g) hh = (c.b - c.r) / d + 2.f;
    else hh = (c.r - c.g) / d + 4.f;
    h = hh / 6.f;
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
    if (s <= 0) {
        float c = hdr ? v : Mathf::Clamp01(v);
        return {c, c, c, 1};
    }
    // Only the fraction of h counts, so the hue wraps: h = 1.25 gives hh = 1.5, sector 1 and f =
    // 0.5, which with s = v = 1 is (0.5, 1, 0).
    float hh = (h - std::floor(h)) * 6.f;
    // A tiny negative h can round up to hh = 6; the modulo takes it back to sector 0.
    int i = static_cast<int>(hh) % 6;
    float f = hh - std::floor(hh);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    Color c;
    switch (i) {
        case 0: c = {v, t, p, 1}; break;
        case 1: c = {q, v, p, 1}; break;
        case 2: c = {p, v, t, 1}; break;
        case 3: c = {p, q, v, 1}; break;
        case 4: c = {t, p, v, 1}; break;
        default: c = {v, p, q, 1}; break;
    }
    if (!hdr) { c.r = Mathf::Clamp01(c.r); c.g = Mathf::Clamp01(c.g); c.b = Mathf::Clamp01(c.b); }
    return c;
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
    Matrix4x4 out;
    // Each column is where a unit axis lands after scale and rotation, and the translation is the
    // last column. A point is thus scaled, then rotated, then moved.
    Vector3 cx = r * Vector3{1, 0, 0} * s.x, cy = r * Vector3{0, 1, 0} * s.y, cz = r * Vector3{0, 0, 1} * s.z;
    out.m[0] = cx.x; out.m[1] = cx.y; out.m[2] = cx.z; out.m[3] = 0;
    out.m[4] = cy.x; out.m[5] = cy.y; out.m[6] = cy.z; out.m[7] = 0;
    out.m[8] = cz.x; out.m[9] = cz.y; out.m[10] = cz.z; out.m[11] = 0;
    out.m[12] = t.x; out.m[13] = t.y; out.m[14] = t.z; out.m[15] = 1;
    return out;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += At(rr, k) * o.At(k, c);
            r.At(rr, c) = sum;
        }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
    Vector3 r{At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
              At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
              At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
    // The divide matters for projective matrices; a TRS matrix has w = 1. With w = 0 the point is
    // returned undivided.
    return (w != 0 && w != 1) ? r / w : r;
}

// Leaves out the fourth column, so translation doesn't affect directions; the result isn't
// normalized.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z, At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
            At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::Inverse() const {
    // General 4x4 inverse by cofactors; a singular matrix gives the zero matrix.
    const float* a = m;
    // The formulas hold for row and column storage alike, since the inverse of a transpose is the
    // transpose of the inverse.
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Four of the entries above are the cofactors needed to expand the determinant along a[0] to
    // a[3].
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    if (det == 0) {
        for (float& v : r.m) v = 0;
        return r;
    }
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

namespace {
std::string Fmt(const char* f, float a, float b, float c = 0, float d = 0) {
    char buf[128];
    // Arguments the format doesn't use are ignored, which lets one helper serve two to four
    // values. Text past 127 characters is cut off.
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}
}  // namespace

std::string ToString(Vector2 v) { return Fmt("(%.2f, %.2f)", v.x, v.y); }
std::string ToString(Vector3 v) { return Fmt("(%.2f, %.2f, %.2f)", v.x, v.y, v.z); }
std::string ToString(Vector4 v) { return Fmt("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w); }
std::string ToString(Quaternion q) { return Fmt("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w); }
std::string ToString(Color c) { return Fmt("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a); }
std::string ToString(Rect r) { return Fmt("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height); }
std::string ToString(const Bounds& b) {
    return "Center: " + ToString(b.center) + ", Extents: " + ToString(b.extents);
}

}  // namespace Engine

namespace Engine::Mathf {

namespace {

// Ken Perlin's reference permutation.
constexpr unsigned char kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The slope is 0 at t = 0 and t = 1, so neighbouring cells join without a visible crease.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float Grad(int hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}

// The masks make the lattice repeat every 256 cells; i = 256, which xi + 1 can reach, wraps to 0.
int Hash(int i, int j) { return kPerm[(kPerm[i & 255] + j) & 255]; }

}  // namespace

float PerlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    // For x = -2.25, floor gives -3, the wrapped cell is 253 and the offset xf is 0.75; truncating
    // towards zero would make the offset negative.
    const float fx = std::floor(x), fy = std::floor(y);
    // Wrap the lattice in 64 bits so huge coordinates stay defined.
    const int xi = static_cast<int>(static_cast<long long>(std::fmod(fx, 256.0f) + 256.0f) & 255);
    const int yi = static_cast<int>(static_cast<long long>(std::fmod(fy, 256.0f) + 256.0f) & 255);
    const float xf = x - fx, yf = y - fy;
    const float u = Fade(xf), v = Fade(yf);
    // Each corner's gradient is applied to the offset from that corner, hence the - 1 for the far
    // sides. At integer coordinates the near offsets and both fades are 0, so the result is 0.5.
    const float n00 = Grad(Hash(xi, yi), xf, yf);
    const float n10 = Grad(Hash(xi + 1, yi), xf - 1, yf);
    const float n01 = Grad(Hash(xi, yi + 1), xf, yf - 1);
    const float n11 = Grad(Hash(xi + 1, yi + 1), xf - 1, yf - 1);
    const float a = n00 + u * (n10 - n00);
    const float b = n01 + u * (n11 - n01);
    // The gradients give about -1 .. 1.
    return Clamp01(0.5f + 0.5f * (a + v * (b - a)));
}

}  // namespace Engine::Mathf
