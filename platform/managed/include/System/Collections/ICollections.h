#pragma once
// The non-generic collection interfaces, known by name to the engine's
// scripting bridge.

#include "System/Type.h"
#include "zaltro/register.h"

namespace System::Collections
{
class IList
{
    ZALTRO_DECLARE(IList)
};
class IDictionary
{
    ZALTRO_DECLARE(IDictionary)
};
} // namespace System::Collections
