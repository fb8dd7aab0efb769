#pragma once
// OrvexEngine.PropertyName: a name reduced to the engine's 32-bit id, so that
// names compare as integers. The engine gives equal texts equal ids.

#include <cstdint>

#include "zaltro/register.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
struct PropertyName
{
    ZALTRO_DECLARE(PropertyName)
    int32_t id;

    void ctor(Ref<System::String> name);
    void ctor(PropertyName other) { id = other.id; }
    void ctor(int32_t value) { id = value; }
    static PropertyName FromString(Ref<System::String> name);
    static PropertyName FromId(int32_t value) { return PropertyName{value}; }
    static bool Equal(PropertyName lhs, PropertyName rhs) { return lhs.id == rhs.id; }
    static bool NotEqual(PropertyName lhs, PropertyName rhs) { return lhs.id != rhs.id; }
    int32_t GetHashCode() const { return id; }
};

class PropertyNameUtils : public System::Object
{
    ZALTRO_DECLARE(PropertyNameUtils)
    static PropertyName PropertyNameFromString(Ref<System::String> name);
};
} // namespace OrvexEngine
