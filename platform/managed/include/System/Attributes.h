#pragma once
// Attribute classes of the class library that the engine looks up by name.

#include "System/Type.h"
#include "zaltro/register.h"

namespace System
{
class AttributeUsageAttribute : public Attribute
{
    ZALTRO_DECLARE(AttributeUsageAttribute)
public:
    void ctor(int32_t) {}
};
} // namespace System

namespace System::Runtime::CompilerServices
{
// Marks a field that stands for a fixed-size buffer inside a struct.
class FixedBufferAttribute : public System::Attribute
{
    ZALTRO_DECLARE(FixedBufferAttribute)
public:
    void ctor() {}
};
} // namespace System::Runtime::CompilerServices
