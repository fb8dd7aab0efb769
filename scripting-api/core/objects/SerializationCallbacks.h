#pragma once
// Classes whose stored fields need work around a transfer implement this:
// the engine calls the first before it writes the fields and the second after
// it has read them.

#include "zaltro/object.h"

namespace OrvexEngine
{
class ISerializationCallbackReceiver
{
    ZALTRO_DECLARE(ISerializationCallbackReceiver)
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};
} // namespace OrvexEngine
