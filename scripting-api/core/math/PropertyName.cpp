/*
 * Turns text into ids through a single engine call, which the constructor and FromString both
 * reach by way of PropertyNameFromString.
 */
#include "core/math/PropertyName.h"

#include "zaltro/icall.h"

namespace OrvexEngine
{
void PropertyName::ctor(Ref<System::String> name)
{
    id = PropertyNameUtils::PropertyNameFromString(name).id;
}

PropertyName PropertyName::FromString(Ref<System::String> name)
{
    return PropertyNameUtils::PropertyNameFromString(name);
}

PropertyName PropertyNameUtils::PropertyNameFromString(Ref<System::String> name)
{
    PropertyName result{0};
    // The engine writes the id straight into the result through the pointer, and the call's own
    // return value is ignored. A null name is passed on as a null pointer.
    ZALTRO_ICALL("OrvexEngine.PropertyNameUtils::PropertyNameFromString_Injected(System.String,"
                 "OrvexEngine.PropertyName&)",
                 int32_t(*)(System::String*, int32_t*))
    (name.get(), &result.id);
    return result;
}
} // namespace OrvexEngine

ZALTRO_VALUE(OrvexEngine::PropertyName, "OrvexEngine", "PropertyName", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public)
{
    c.Field("id", &OrvexEngine::PropertyName::id);
}
ZALTRO_CLASS_NAMED(OrvexEngine::PropertyNameUtils, "OrvexEngine", "PropertyNameUtils", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}
