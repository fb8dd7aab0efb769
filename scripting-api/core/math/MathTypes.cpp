/*
 * Smooths values towards a target over time, and gives Bounds and Matrix4x4 their comparison,
 * hashing and text. The short smoothing overloads fetch the frame's delta time and pass it on to
 * the full version, whose only memory between frames is the velocity the caller keeps. Equality
 * with an object first checks the class and finds the value inside the box, then leaves the
 * comparison to the vector types. The blocks at the end register each type's name and fields with
 * the runtime.
 */
#include "core/math/MathTypes.h"

#include <cstdio>
#include <string>

#include "System/Exception.h"
#include "core/app/Time.h"
#include "zaltro/exception.h"

namespace OrvexEngine
{
namespace
{
// Returns the value inside a boxed T, or null for a null reference or another class, so that
// callers can answer false. The value is taken to start right after the object header. The pointer
// leads into the box and must not outlive it.
template <class T> const T* UnboxedOrNull(const Ref<System::Object>& other)
{
    System::Object* o = other.get();
    if (o == nullptr || o->klass != T::StaticClass())
        return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(o) + sizeof(System::Object));
}
} // namespace

// Moves current towards target like a critically damped spring and updates velocity for the next
// call. The caller must keep one velocity per smoothed value and pass it back unchanged. From 0 to
// 10 with velocity 0, smoothTime 0.2, deltaTime 0.1 and no speed limit, it returns about 2.63 and
// leaves a velocity of about 36.8.
float Mathf::DampedApproach(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                            float deltaTime)
{
    // A zero or negative time would break the division below, and zero times an infinite maxSpeed
    // would be NaN.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) by a polynomial that stays positive for any x from 0 up, so long frames
    // decay instead of oscillating. At x = 1 it gives 0.3683, against the exact 0.3679.
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    // Limits speed by chasing a nearer point. With maxSpeed 5 and smoothTime 0.2 the gap is cut to
    // 1, so a move from 0 to 10 aims at 1 for this step. The real target is kept for the overshoot
    // test.
    const float change = Clamp(current - target, -maxChange, maxChange);
    const float movedTarget = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    // Must come after temp, which needs the old velocity.
    velocity = (velocity - omega * temp) * k;
    float output = movedTarget + (change + temp) * k;
    // Never past the target on the far side. A paused frame (no time) that
    // lands here leaves no speed rather than 0 / 0, which would carry a NaN
    // into every later frame.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        velocity = deltaTime > 0.0f ? (output - target) / deltaTime : 0.0f;
    }
    return output;
}

float Mathf::DampedApproach(float current, float target, float& velocity, float smoothTime)
{
    return DampedApproach(current, target, velocity, smoothTime, Infinity, Time::get_deltaTime());
}

float Mathf::DampedApproachAngle(float current, float target, float& velocity, float smoothTime)
{
    return DampedApproachAngle(current, target, velocity, smoothTime, Infinity, Time::get_deltaTime());
}

bool Bounds::Equals(Ref<System::Object> other) const
{
    const Bounds* b = UnboxedOrNull<Bounds>(other);
    // Compares exactly, component by component, where Equal allows a small distance. The vectors
    // are boxed again because Vector3::Equals takes an object.
    return b && m_Center.Equals(zaltro::Box(b->m_Center)) && m_Extents.Equals(zaltro::Box(b->m_Extents));
}

Ref<System::String> Bounds::ToString() const
{
    char buffer[160];
    // Very large coordinates can exceed the buffer; snprintf then cuts the text short instead of
    // writing past the end.
    std::snprintf(buffer, sizeof(buffer), "Center: (%.1f, %.1f, %.1f), Extents: (%.1f, %.1f, %.1f)", double(m_Center.x),
                  double(m_Center.y), double(m_Center.z), double(m_Extents.x), double(m_Extents.y),
                  double(m_Extents.z));
    return System::String::FromUtf8(buffer);
}

void Matrix4x4::ctor(Vector4 c0, Vector4 c1, Vector4 c2, Vector4 c3)
{
    const Vector4 columns[4] = {c0, c1, c2, c3};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            At(r, c) = columns[c].get_Item(r);
}

Vector4 Matrix4x4::GetColumn(int32_t index) const
{
    // At does no range check of its own, so a bad index has to be stopped here.
    if (index < 0 || index > 3)
        zaltro::Throw<System::IndexOutOfRangeException>(u"Invalid column index!");
    return {At(0, index), At(1, index), At(2, index), At(3, index)};
}

Matrix4x4 Matrix4x4::Multiply(const Matrix4x4& a, const Matrix4x4& b)
{
    // The result is built in a separate matrix because a and b are references, and writing into
    // either would spoil later sums. With column vectors the product applies b first, then a.
    Matrix4x4 r{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r.At(row, col) = a.At(row, 0) * b.At(0, col) + a.At(row, 1) * b.At(1, col) + a.At(row, 2) * b.At(2, col) +
                             a.At(row, 3) * b.At(3, col);
    return r;
}

Matrix4x4 Matrix4x4::get_identity()
{
    Matrix4x4 m{};
    m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
    return m;
}

bool Matrix4x4::Equals(Ref<System::Object> other) const
{
    const Matrix4x4* m = UnboxedOrNull<Matrix4x4>(other);
    if (m == nullptr)
        return false;
    // Goes column by column through Vector4::Equals, so NaN matches NaN and no tolerance applies.
    for (int c = 0; c < 4; ++c)
        if (!GetColumn(c).Equals(zaltro::Box(m->GetColumn(c))))
            return false;
    return true;
}

int32_t Matrix4x4::GetHashCode() const
{
    return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^ (GetColumn(2).GetHashCode() >> 2) ^
           (GetColumn(3).GetHashCode() >> 1);
}

Ref<System::String> Matrix4x4::ToString() const
{
    std::string text;
    char buffer[32];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // Tabs separate the values within a row, and each row ends with a newline, the last
            // one included.
            std::snprintf(buffer, sizeof(buffer), c ? "\t%.5f" : "%.5f", double(At(r, c)));
            text += buffer;
        }
        text += "\n";
    }
    return System::String::FromUtf8(text);
}
} // namespace OrvexEngine

// Registers the class by name; the body is empty, so no fields are listed.
ZALTRO_CLASS_NAMED(OrvexEngine::Mathf, "OrvexEngine", "Mathf", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}

ZALTRO_VALUE(OrvexEngine::Bounds, "OrvexEngine", "Bounds", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Center", &OrvexEngine::Bounds::m_Center).Private();
    c.Field("m_Extents", &OrvexEngine::Bounds::m_Extents).Private();
}

ZALTRO_VALUE(OrvexEngine::Matrix4x4, "OrvexEngine", "Matrix4x4", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    using M = OrvexEngine::Matrix4x4;
    // Listed in memory order, down each column in turn, to match the declaration.
    c.Field("m00", &M::m00);
    c.Field("m10", &M::m10);
    c.Field("m20", &M::m20);
    c.Field("m30", &M::m30);
    c.Field("m01", &M::m01);
    c.Field("m11", &M::m11);
    c.Field("m21", &M::m21);
    c.Field("m31", &M::m31);
    c.Field("m02", &M::m02);
    c.Field("m12", &M::m12);
    c.Field("m22", &M::m22);
    c.Field("m32", &M::m32);
    c.Field("m03", &M::m03);
    c.Field("m13", &M::m13);
    c.Field("m23", &M::m23);
    c.Field("m33", &M::m33);
}

ZALTRO_VALUE(OrvexEngine::LayerMask, "OrvexEngine", "LayerMask", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Mask", &OrvexEngine::LayerMask::m_Mask).Private();
}
