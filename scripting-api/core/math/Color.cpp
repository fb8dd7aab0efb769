/*
 * Implements the parts of the colour types that need boxed objects, text or the engine's HTML
 * parser, and records the fields of both colour structs for the runtime.
 */
#include "core/math/Color.h"

#include <cstdio>

#include "zaltro/icall.h"

namespace OrvexEngine
{
// False for null and for a boxed value of any other type, Color32 included. A boxed value's fields
// start right after the object header, which is why the pointer is moved past it before the
// channels are compared.
bool Color::Equals(Ref<System::Object> other) const
{
    System::Object* o = other.get();
    if (o == nullptr || o->klass != StaticClass())
        return false;
    const auto* c = reinterpret_cast<const Color*>(reinterpret_cast<const char*>(o) + sizeof(System::Object));
    return detail::FloatEquals(r, c->r) && detail::FloatEquals(g, c->g) && detail::FloatEquals(b, c->b) &&
           detail::FloatEquals(a, c->a);
}

Ref<System::String> Color::ToString() const
{
    // Red gives "RGBA(1.000, 0.000, 0.000, 1.000)". Channels are not limited in range, and
    // snprintf cuts a text that would not fit.
    char text[96];
    std::snprintf(text, sizeof(text), "RGBA(%.3f, %.3f, %.3f, %.3f)", double(r), double(g), double(b), double(a));
    return System::String::FromUtf8(text);
}

Ref<System::String> Color32::ToString() const
{
    // The longest text, with four times 255, has 24 characters, so it always fits.
    char text[64];
    std::snprintf(text, sizeof(text), "RGBA(%u, %u, %u, %u)", r, g, b, a);
    return System::String::FromUtf8(text);
}

bool ColorUtility::TryParseHtmlString(Ref<System::String> htmlString, Color& color)
{
    Color32 packed{};
    const bool parsed = ZALTRO_ICALL("OrvexEngine.ColorUtility::DoTryParseHtmlColor(System.String,"
                                     "OrvexEngine.Color32&)",
                                     bool (*)(System::String*, Color32*))(htmlString.get(), &packed);
    // The output is written even when parsing fails; it then holds whatever the engine left in
    // packed, which starts as all zeros. Callers should go by the return value.
    color = Color32::ToColor(packed);
    return parsed;
}
} // namespace OrvexEngine

ZALTRO_VALUE(OrvexEngine::Color, "OrvexEngine", "Color", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("r", &OrvexEngine::Color::r);
    c.Field("g", &OrvexEngine::Color::g);
    c.Field("b", &OrvexEngine::Color::b);
    c.Field("a", &OrvexEngine::Color::a);
}

ZALTRO_VALUE(OrvexEngine::Color32, "OrvexEngine", "Color32", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("r", &OrvexEngine::Color32::r);
    c.Field("g", &OrvexEngine::Color32::g);
    c.Field("b", &OrvexEngine::Color32::b);
    c.Field("a", &OrvexEngine::Color32::a);
}

ZALTRO_CLASS_NAMED(OrvexEngine::ColorUtility, "OrvexEngine", "ColorUtility", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}
