#pragma once
// The bridge's own internal-call families, one registration function each.
// They are called by name (not through static registrars), so the linker
// keeps every family even though nothing else refers to it.

#include "Runtime/Nova/classes/ScriptingTypes.h"

void RegisterObjectInternalCalls();
void RegisterCoroutineInternalCalls();
void RegisterInvokeEntryPointsInternalCalls();
void RegisterComponentSearchInternalCalls();
void RegisterGameObjectInternalCalls();
void RegisterTransformInternalCalls();
void RegisterValueTypeInternalCalls();
void RegisterLogInternalCalls();
void RegisterCurveInternalCalls();
// Wrappers of the live objects of a managed type in ascending instance-id
// order (modes: 0 not hidden; 1 active scene objects only; 2 every object);
// null after logging when the type is no engine-object type.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr type, int mode);
// Records the required-component rows whose classes this program has;
// returns how many.
int ApplyRequiredComponentTable();
