/*
 * Registers the serialization callback interface and its two methods with the runtime, under the
 * names by which managed code knows them.
 */
#include "core/objects/SerializationCallbacks.h"

#include "zaltro/register.h"

using OrvexEngine::ISerializationCallbackReceiver;

ZALTRO_INTERFACE(ISerializationCallbackReceiver, "OrvexEngine", "ISerializationCallbackReceiver",
                 "OrvexEngine.CoreModule.dll")
{
    c.Method<&ISerializationCallbackReceiver::OnBeforeSerialize>("OnBeforeSerialize");
    c.Method<&ISerializationCallbackReceiver::OnAfterDeserialize>("OnAfterDeserialize");
}
