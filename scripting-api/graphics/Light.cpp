/*
 * Forwards a light's colour to the engine through a pair of internal calls, and registers the
 * class with both colour accessors as named methods.
 */
#include "graphics/Light.h"

#include "zaltro/icall.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
Color Light::get_color()
{
    // Starts zeroed; the engine writes through its address before the copy is returned.
    Color result{};
    ZALTRO_ICALL("OrvexEngine.Light::INTERNAL_get_color(OrvexEngine.Color&)", void (*)(Light*, Color*))
    (this, &result);
    return result;
}
void Light::set_color(Color value)
{
    ZALTRO_ICALL("OrvexEngine.Light::INTERNAL_set_color(OrvexEngine.Color&)", void (*)(Light*, const Color*))
    (this, &value);
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::Light, "OrvexEngine", "Light", "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::Light;
    c.Base<OrvexEngine::Behaviour>();
    c.Ctor<&T::ctor>();
    c.Method<&T::get_color>("get_color");
    c.Method<&T::set_color>("set_color");
}
