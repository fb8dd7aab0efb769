#pragma once
// OrvexEngine.JsonUtility: a script object's serializable fields to JSON text
// and back. The engine does the work; this side adds the overloads' defaults.

#include "System/Type.h"
#include "zaltro/object.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
class JsonUtility : public System::Object
{
    ZALTRO_DECLARE(JsonUtility)

    static Ref<System::String> ToJson(Ref<System::Object> obj);
    static Ref<System::String> ToJson(Ref<System::Object> obj, bool prettyPrint);
    static Ref<System::Object> FromJson(Ref<System::String> json, Ref<System::Type> type);
    // A reference type's new instance (null for a null or empty text).
    template <class T> static Ref<T> FromJson(Ref<System::String> json)
    {
        return zaltro::Cast<T>(FromJson(json, System::Type::GetTypeFromClass(zaltro::ClassOf<T>())));
    }
};
} // namespace OrvexEngine
