/*
 * Passes each JSON conversion to an internal call named by its full signature, handing over raw
 * pointers and returning the result as a reference.
 */
#include "web/JsonUtility.h"

#include "zaltro/icall.h"

namespace OrvexEngine
{
Ref<System::String> JsonUtility::ToJson(Ref<System::Object> obj)
{
    return ToJson(obj, false);
}

Ref<System::String> JsonUtility::ToJson(Ref<System::Object> obj, bool prettyPrint)
{
    // The signature text and the function pointer type describe the same call, so change them
    // together.
    return ZALTRO_ICALL("OrvexEngine.JsonUtility::ToJson(System.Object,System.Boolean)",
                        System::String * (*)(System::Object*, bool))(obj.get(), prettyPrint);
}

Ref<System::Object> JsonUtility::FromJson(Ref<System::String> json, Ref<System::Type> type)
{
    // The result is a plain Object here; the header's template overload casts it to T.
    return ZALTRO_ICALL("OrvexEngine.JsonUtility::FromJson(System.String,System.Type)",
                        System::Object * (*)(System::String*, System::Type*))(json.get(), type.get());
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::JsonUtility, "OrvexEngine", "JsonUtility", "OrvexEngine.JSONSerializeModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
}
