/*
 * Records the base links and constructors of the component and script base classes, and makes the
 * engine assembly's name answer from the core module's image.
 */
#include "core/objects/Component.h"

#include "zaltro/metadata.h"

ZALTRO_CLASS_NAMED(OrvexEngine::Component, "OrvexEngine", "Component", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Object>();
}

ZALTRO_CLASS_NAMED(OrvexEngine::Behaviour, "OrvexEngine", "Behaviour", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Component>();
}

ZALTRO_CLASS_NAMED(OrvexEngine::NovaBehaviour, "OrvexEngine", "NovaBehaviour", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    // This link places script classes below Behaviour and Component; the attribute walks stop at
    // this class.
    c.Base<OrvexEngine::Behaviour>();
    c.Ctor<&OrvexEngine::NovaBehaviour::ctor>();
}

ZALTRO_CLASS_NAMED(OrvexEngine::ScriptableObject, "OrvexEngine", "ScriptableObject", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Object>();
    c.Ctor<&OrvexEngine::ScriptableObject::ctor>();
}

namespace
{
// Scripts and the engine name the engine's classes under the assembly
// "OrvexEngine.dll", which answers from the modules' images.
const bool s_EngineFacade = []
{
    // Runs during static initialization, with the bool existing only to trigger it. Both images
    // are fetched or created, so neither has to exist beforehand.
    zaltro::AddImageForward(zaltro::GetOrCreateImage("OrvexEngine.dll"),
                            zaltro::GetOrCreateImage("OrvexEngine.CoreModule.dll"));
    return true;
}();
} // namespace
