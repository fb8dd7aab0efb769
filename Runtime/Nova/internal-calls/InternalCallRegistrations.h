#pragma once
// The bridge's own internal-call families, one registration function each.
// They are called by name (not through static registrars), so the linker
// keeps every family even though nothing else refers to it.

void RegisterObjectInternalCalls();
void RegisterCoroutineInternalCalls();
void RegisterInvokeEntryPointsInternalCalls();
void RegisterComponentSearchInternalCalls();
void RegisterGameObjectInternalCalls();
void RegisterTransformInternalCalls();
void RegisterValueTypeInternalCalls();
void RegisterLogInternalCalls();
void RegisterCurveInternalCalls();
// Records the required-component rows whose classes this program has;
// returns how many.
int ApplyRequiredComponentTable();
