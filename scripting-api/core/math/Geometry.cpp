/*
 * Implements the geometry types' engine calls, text forms and boxed comparisons, and records their
 * fields for the runtime. Quaternion work is passed to the engine in radians, with the degree
 * versions converting around it. RectOffset wraps a native block that it frees only when no source
 * style owns it, and it has its own marshalling record because that style must travel along with
 * the pointer.
 */
#include "core/math/Geometry.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "zaltro/gc.h"
#include "zaltro/icall.h"
#include "zaltro/marshal.h"

namespace OrvexEngine
{
namespace
{
// The type must match exactly. The result points into the boxed object itself, so it is valid only
// while that object is kept alive.
template <class T> const T* UnboxedOrNull(const Ref<System::Object>& other)
{
    System::Object* o = other.get();
    if (o == nullptr || o->klass != T::StaticClass())
        return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(o) + sizeof(System::Object));
}

// Declared separately to carry the format attribute, which lets the compiler check the arguments
// against the format string.
Ref<System::String> Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
Ref<System::String> Text(const char* format, ...)
{
    // Longer text is cut to 255 characters plus the terminator, not overrun.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return System::String::FromUtf8(buffer);
}

// Just inside the wrap: -0.0001 radians in degrees, and 360 above it.
constexpr float kWrapLow = -0.00572957797f;
// The thresholds lie slightly outside 0 and inside 360, so a tiny negative angle from rounding
// stays near 0 instead of jumping to nearly 360.
constexpr float kWrapHigh = 359.994263f;

// Shifts by one turn at most: -90 becomes 270 and 359.999 becomes about -0.001, while -0.001 is
// left alone. An angle further out is not fully reduced, so -400 becomes -40.
float WrapDegrees(float v)
{
    if (v < kWrapLow)
        return v + 360.0f;
    if (v > kWrapHigh)
        return v - 360.0f;
    return v;
}
} // namespace

// The engine takes structs by address and writes its answer through the last pointer. The
// arguments are by-value copies, so the caller's values cannot change. Inverse and the two Euler
// calls work the same way.
Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    Quaternion result;
    ZALTRO_ICALL("OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,OrvexEngine.Vector3&,"
                 "OrvexEngine.Quaternion&)",
                 void (*)(float, Vector3*, Quaternion*))
    (angle, &axis, &result);
    return result;
}

Quaternion Quaternion::Inverse(Quaternion q)
{
    Quaternion result;
    ZALTRO_ICALL("OrvexEngine.Quaternion::INTERNAL_CALL_Inverse(OrvexEngine.Quaternion&,OrvexEngine.Quaternion&)",
                 void (*)(Quaternion*, Quaternion*))
    (&q, &result);
    return result;
}

// The angles are returned as the engine gives them, unwrapped; get_eulerDegrees does the
// conversion and wrapping.
Vector3 Quaternion::ToEulerRadians(Quaternion q)
{
    Vector3 result;
    ZALTRO_ICALL("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(OrvexEngine.Quaternion&,"
                 "OrvexEngine.Vector3&)",
                 void (*)(Quaternion*, Vector3*))
    (&q, &result);
    return result;
}

Quaternion Quaternion::FromEulerRadians(Vector3 angles)
{
    Quaternion result;
    ZALTRO_ICALL("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(OrvexEngine.Vector3&,"
                 "OrvexEngine.Quaternion&)",
                 void (*)(Vector3*, Quaternion*))
    (&angles, &result);
    return result;
}

Vector3 Quaternion::WrapEulerDegrees(Vector3 angles)
{
    return {WrapDegrees(angles.x), WrapDegrees(angles.y), WrapDegrees(angles.z)};
}

Vector3 Quaternion::get_eulerDegrees() const
{
    return WrapEulerDegrees(ToEulerRadians(*this) * kRadToDeg);
}

// The angles are converted but not wrapped, so values outside 0 to 360 reach the engine as they
// are.
Quaternion Quaternion::FromEulerDegrees(float x, float y, float z)
{
    return FromEulerRadians(Vector3{x, y, z} * kDegToRad);
}

Quaternion Quaternion::FromEulerDegrees(Vector3 angles)
{
    return FromEulerRadians(angles * kDegToRad);
}

// Compares components, not rotations: q and -q turn a vector the same way but are not equal here.
bool Quaternion::Equals(Ref<System::Object> other) const
{
    const Quaternion* q = UnboxedOrNull<Quaternion>(other);
    return q && detail::FloatEquals(x, q->x) && detail::FloatEquals(y, q->y) && detail::FloatEquals(z, q->z) &&
           detail::FloatEquals(w, q->w);
}

Ref<System::String> Ray::ToString() const
{
    return Text("Origin: (%.1f, %.1f, %.1f), Dir: (%.1f, %.1f, %.1f)", double(m_Origin.x), double(m_Origin.y),
                double(m_Origin.z), double(m_Direction.x), double(m_Direction.y), double(m_Direction.z));
}

Ref<System::String> Plane::ToString() const
{
    return Text("(normal:(%.1f, %.1f, %.1f), distance:%.1f)", double(m_Normal.x), double(m_Normal.y),
                double(m_Normal.z), double(m_Distance));
}

// Gives the same area with no negative size. Horizontal edges read as 10 and 6 are swapped to 6
// and 10, giving x 6 and width 4. The axes are handled separately.
Rect Rect::SortMinMax(Rect r)
{
    float minX = r.get_minX(), maxX = r.get_maxX(), minY = r.get_minY(), maxY = r.get_maxY();
    if (minX > maxX)
        std::swap(minX, maxX);
    if (minY > maxY)
        std::swap(minY, maxY);
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

// Compares the stored fields, so a rectangle with a negative width is not equal to its SortMinMax
// form even though both cover the same area.
bool Rect::Equals(Ref<System::Object> other) const
{
    const Rect* r = UnboxedOrNull<Rect>(other);
    return r && detail::FloatEquals(m_XMin, r->m_XMin) && detail::FloatEquals(m_YMin, r->m_YMin) &&
           detail::FloatEquals(m_Width, r->m_Width) && detail::FloatEquals(m_Height, r->m_Height);
}

Ref<System::String> Rect::ToString() const
{
    return Text("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", double(m_XMin), double(m_YMin), double(m_Width),
                double(m_Height));
}

void RectOffset::ctor()
{
    ZALTRO_ICALL("OrvexEngine.RectOffset::Init()", void (*)(RectOffset*))(this);
}

// A block that belongs to a style is the style's to free. The base finaliser
// runs whatever the clean-up does.
void RectOffset::Finalize()
{
    // Its destructor runs as Finalize is left, whether the block was freed, was skipped or Cleanup
    // threw.
    struct BaseFinalizer
    {
        RectOffset* self;
        ~BaseFinalizer() { self->System::Object::Finalize(); }
    } base{this};
    // A null source style means that this object owns the block. Freeing a style's block here
    // would leave the style with a dangling pointer.
    if (m_SourceStyle.get() == nullptr)
        ZALTRO_ICALL("OrvexEngine.RectOffset::Cleanup()", void (*)(RectOffset*))(this);
}

// Defines the getter and setter of one edge. The argument is pasted into both the method name and
// the engine call's text, so left yields get_left and "OrvexEngine.RectOffset::get_left()"; it
// must be spelled exactly as the engine has it.
#define ORVEX_RECT_OFFSET_FIELD(name)                                                                                  \
    int32_t RectOffset::get_##name()                                                                                   \
    {                                                                                                                  \
        return ZALTRO_ICALL("OrvexEngine.RectOffset::get_" #name "()", int32_t(*)(RectOffset*))(this);                 \
    }                                                                                                                  \
    void RectOffset::set_##name(int32_t v)                                                                             \
    {                                                                                                                  \
        ZALTRO_ICALL("OrvexEngine.RectOffset::set_" #name "(System.Int32)", void (*)(RectOffset*, int32_t))(this, v);  \
    }
ORVEX_RECT_OFFSET_FIELD(left)
ORVEX_RECT_OFFSET_FIELD(right)
ORVEX_RECT_OFFSET_FIELD(top)
ORVEX_RECT_OFFSET_FIELD(bottom)
#undef ORVEX_RECT_OFFSET_FIELD

int32_t RectOffset::get_horizontal()
{
    // The engine works out this value from its own block; nothing is cached on the managed side.
    return ZALTRO_ICALL("OrvexEngine.RectOffset::get_horizontal()", int32_t(*)(RectOffset*))(this);
}

int32_t RectOffset::get_vertical()
{
    return ZALTRO_ICALL("OrvexEngine.RectOffset::get_vertical()", int32_t(*)(RectOffset*))(this);
}

Ref<System::String> RectOffset::ToString()
{
    // Makes four engine calls, so the native block must exist when the text is asked for.
    return Text("RectOffset (l:%d r:%d t:%d b:%d)", get_left(), get_right(), get_top(), get_bottom());
}
} // namespace OrvexEngine

ZALTRO_VALUE(OrvexEngine::Quaternion, "OrvexEngine", "Quaternion", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("x", &OrvexEngine::Quaternion::x);
    c.Field("y", &OrvexEngine::Quaternion::y);
    c.Field("z", &OrvexEngine::Quaternion::z);
    c.Field("w", &OrvexEngine::Quaternion::w);
}

// Ray and Plane are recorded without the Serializable flag that Quaternion and Rect carry.
ZALTRO_VALUE(OrvexEngine::Ray, "OrvexEngine", "Ray", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Origin", &OrvexEngine::Ray::m_Origin).Private();
    c.Field("m_Direction", &OrvexEngine::Ray::m_Direction).Private();
}

ZALTRO_VALUE(OrvexEngine::Plane, "OrvexEngine", "Plane", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("m_Normal", &OrvexEngine::Plane::m_Normal).Private();
    c.Field("m_Distance", &OrvexEngine::Plane::m_Distance).Private();
}

ZALTRO_VALUE(OrvexEngine::Rect, "OrvexEngine", "Rect", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("m_XMin", &OrvexEngine::Rect::m_XMin).Private();
    c.Field("m_YMin", &OrvexEngine::Rect::m_YMin).Private();
    c.Field("m_Width", &OrvexEngine::Rect::m_Width).Private();
    c.Field("m_Height", &OrvexEngine::Rect::m_Height).Private();
}

ZALTRO_VALUE(OrvexEngine::IntSpan, "OrvexEngine", "IntSpan", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    c.Field("start", &OrvexEngine::IntSpan::start);
    c.Field("length", &OrvexEngine::IntSpan::length);
}

ZALTRO_CLASS_NAMED(OrvexEngine::ValueRangeAttribute, "OrvexEngine", "ValueRangeAttribute", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    // Names the base class explicitly so that the runtime sees the type as an attribute.
    c.Base<System::Attribute>();
    c.Field("min", &OrvexEngine::ValueRangeAttribute::min);
    c.Field("max", &OrvexEngine::ValueRangeAttribute::max);
}

namespace
{
// A platform call sees the offset's block and a reference on its source
// style that lasts until the call's clean-up.
const zaltro::MarshalRecord s_RectOffsetMarshal = {
    int32_t(sizeof(OrvexEngine::RectOffsetNativeCopy)),
    [](const void* managed, void* native)
    {
        // Managed to native: the block's pointer is copied as it is, so both sides refer to the
        // same block and no ownership moves.
        const auto* self = static_cast<const OrvexEngine::RectOffset*>(managed);
        auto* copy = static_cast<OrvexEngine::RectOffsetNativeCopy*>(native);
        copy->pointer = self->m_Ptr;
        // The native side cannot hold a managed reference, so the style is passed as a GC handle,
        // with 0 standing for no style. Each handle made here has to be freed by the clean-up step
        // below.
        copy->sourceStyle = self->m_SourceStyle.get() ? zaltro::GCHandleNew(self->m_SourceStyle.get(), false) : 0;
    },
    [](const void* native, void* managed)
    {
        // Native to managed: the handle is only read here, not freed, as that is left to the
        // clean-up. Restoring m_SourceStyle matters because Finalize decides by it whether to free
        // the block.
        auto* self = static_cast<OrvexEngine::RectOffset*>(managed);
        const auto* copy = static_cast<const OrvexEngine::RectOffsetNativeCopy*>(native);
        self->m_Ptr = copy->pointer;
        self->m_SourceStyle = copy->sourceStyle ? zaltro::GCHandleTarget(copy->sourceStyle) : nullptr;
    },
    [](void* native)
    {
        // Clean-up releases the handle alone and leaves the native block untouched, since the
        // managed object or its style still uses it.
        auto* copy = static_cast<OrvexEngine::RectOffsetNativeCopy*>(native);
        if (copy->sourceStyle != 0)
            zaltro::GCHandleFree(copy->sourceStyle);
        // Zeroed so that running the clean-up again on the same copy does not free the handle
        // twice.
        copy->sourceStyle = 0;
    },
    nullptr,
};
} // namespace

ZALTRO_CLASS_NAMED(OrvexEngine::RectOffset, "OrvexEngine", "RectOffset", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    c.Field("m_Ptr", &OrvexEngine::RectOffset::m_Ptr).Private();
    c.Field("m_SourceStyle", &OrvexEngine::RectOffset::m_SourceStyle).Private();
    // Uses the record above instead of the plain pointer marshalling of the curve types, which
    // would lose the source style.
    c.Marshal(&s_RectOffsetMarshal);
}
