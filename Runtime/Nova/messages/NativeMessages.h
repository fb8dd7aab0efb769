#pragma once
// Native messages (collisions, triggers, visibility, application events and
// the like) reaching script behaviours: the behaviour type's handler pair,
// registered with the message dispatcher for every message sent to scripts.
// The method comes from the message slots of the class's script cache.

#include "Runtime/Nova/classes/ScriptingTypes.h"

struct MessageData;
struct TypeRecord;
class NovaBehaviour;

// The managed object a script receives for a message argument of a module's
// own type (the 2D and 3D collision records), made from the message's data.
// Installed by the module that sends such messages; null when it cannot make one.
typedef ScriptingObjectPtr (*NativeMessageArgumentFactory)(const MessageData& data, NovaBehaviour& receiver);
void SetNativeMessageArgumentFactory(const TypeRecord* type, NativeMessageArgumentFactory factory);

// Registers the handler pair for every message sent to scripts (before the
// dispatcher builds its tables).
void RegisterNovaBehaviourMessageHandlers();
