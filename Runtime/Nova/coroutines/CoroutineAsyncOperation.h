#pragma once
// The managed handle of an engine operation that scripts may yield.

#include "Runtime/Nova/classes/ScriptingTypes.h"

class AsyncOperation;

// A new wrapper of the class (OrvexEngine.AsyncOperation or a subclass) on
// the operation: it holds a reference on the operation until it is finalized,
// and the operation holds it until its completion event has been delivered.
ScriptingObjectPtr CreateAsyncOperationWrapper(AsyncOperation* op, ScriptingClassPtr klass);
// Makes operations deliver their completion to their managed wrappers.
void InstallAsyncOperationScriptHooks();
