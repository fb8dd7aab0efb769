#pragma once
// System.Type: one object per class, created on first request and never
// collected; reflection members are added by the class library.

#include "zaltro/object.h"

namespace System
{
class Type : public Object
{
    ZALTRO_DECLARE(Type)

    zaltro::Class* _impl;

    Ref<String> ToString() override;
};

// Roots of the value types; neither has fields.
class ValueType : public Object
{
    ZALTRO_DECLARE(ValueType)
};
class Enum : public ValueType
{
    ZALTRO_DECLARE(Enum)
};
class Attribute : public Object
{
    ZALTRO_DECLARE(Attribute)
};
struct Void
{
    ZALTRO_DECLARE(Void)
};
} // namespace System
