/*
 * Holds the parts of the vector types that need strings, exceptions or boxed objects, which keeps
 * those headers out of the inline arithmetic. All three vectors compare with objects through
 * UnboxedOrNull and print through FormatFloats. The registrations at the end describe their fields
 * to the runtime.
 */
#include "core/math/Vector.h"

#include <cstdio>
#include <string>

#include "System/Exception.h"
#include "zaltro/box.h"
#include "zaltro/exception.h"

namespace OrvexEngine
{
namespace detail
{
void RaiseVectorIndex(const char16_t* typeName)
{
    // Builds for example "Invalid Vector3 index!". The throw must not return, because the getters
    // have no value to give after this call.
    std::u16string message = u"Invalid ";
    message += typeName;
    message += u" index!";
    zaltro::Throw<System::IndexOutOfRangeException>(message);
}

// Reads count floats in a row from values, so a caller may pass the address of its first field.
// The pair 1 and 2.5 gives "(1.0, 2.5)".
Ref<System::String> FormatFloats(const float* values, int count)
{
    std::string text = "(";
    char buffer[64];
    for (int i = 0; i < count; ++i)
    {
        // The buffer has room for the longest float: a sign, 39 digits, the point, one decimal and
        // the separator.
        std::snprintf(buffer, sizeof(buffer), "%s%.1f", i ? ", " : "", static_cast<double>(values[i]));
        text += buffer;
    }
    text += ")";
    return System::String::FromUtf8(text);
}

// Needs an exact class match, so a boxed Vector2 is not accepted as a Vector3. The result points
// into the box.
template <class T> const T* UnboxedOrNull(const Ref<System::Object>& other)
{
    System::Object* o = other.get();
    if (o == nullptr || o->klass != T::StaticClass())
        return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(o) + sizeof(System::Object));
}
} // namespace detail

bool Vector2::Equals(Ref<System::Object> other) const
{
    const Vector2* v = detail::UnboxedOrNull<Vector2>(other);
    // Stricter than ==, which accepts nearby values: 1 and 1.000001 differ here. NaN equals NaN.
    return v && detail::FloatEquals(x, v->x) && detail::FloatEquals(y, v->y);
}
Ref<System::String> Vector2::ToString() const
{
    return detail::FormatFloats(&x, 2);
}

bool Vector3::Equals(Ref<System::Object> other) const
{
    const Vector3* v = detail::UnboxedOrNull<Vector3>(other);
    return v && detail::FloatEquals(x, v->x) && detail::FloatEquals(y, v->y) && detail::FloatEquals(z, v->z);
}
Ref<System::String> Vector3::ToString() const
{
    return detail::FormatFloats(&x, 3);
}

bool Vector4::Equals(Ref<System::Object> other) const
{
    const Vector4* v = detail::UnboxedOrNull<Vector4>(other);
    return v && detail::FloatEquals(x, v->x) && detail::FloatEquals(y, v->y) && detail::FloatEquals(z, v->z) &&
           detail::FloatEquals(w, v->w);
}
Ref<System::String> Vector4::ToString() const
{
    return detail::FormatFloats(&x, 4);
}
} // namespace OrvexEngine

ZALTRO_VALUE(OrvexEngine::Vector2, "OrvexEngine", "Vector2", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    // Registered in declaration order, as for the other vectors below.
    c.Field("x", &OrvexEngine::Vector2::x);
    c.Field("y", &OrvexEngine::Vector2::y);
}

ZALTRO_VALUE(OrvexEngine::Vector3, "OrvexEngine", "Vector3", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("x", &OrvexEngine::Vector3::x);
    c.Field("y", &OrvexEngine::Vector3::y);
    c.Field("z", &OrvexEngine::Vector3::z);
}

ZALTRO_VALUE(OrvexEngine::Vector4, "OrvexEngine", "Vector4", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("x", &OrvexEngine::Vector4::x);
    c.Field("y", &OrvexEngine::Vector4::y);
    c.Field("z", &OrvexEngine::Vector4::z);
    c.Field("w", &OrvexEngine::Vector4::w);
}
