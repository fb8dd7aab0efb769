#pragma once
// The 3D physics internal calls (registered with the module) and the managed
// Collision that collision messages hand to scripts.
#include "Runtime/Nova/classes/ScriptingTypes.h"

struct ContactReport;

void RegisterPhysicsInternalCalls();
ScriptingObjectPtr CreateCollisionObject(const ContactReport& report);
