#pragma once
// Typed calls of the managed methods in the module tables. Each builds its
// call on the table's entry, appends its arguments in order and invokes
// without conversion. A caller that passes an exception slot receives the
// exception and nothing is logged; without one the exception is logged. An
// absent table entry makes the call do nothing (and answer its empty result).
// The three attribute helpers always log; each has a form with an extra
// leading argument that it ignores.
#include <cstdint>

#include "Runtime/Nova/classes/ScriptingTypes.h"

// Immediate-mode GUI module.
void InvokeMakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception = nullptr);
void InvokeCallWindowDelegate(ScriptingObjectPtr callback, int32_t id, int32_t instanceID, ScriptingObjectPtr skin,
                              int32_t forceRect, float width, float height, ScriptingObjectPtr style,
                              ScriptingExceptionPtr* exception = nullptr);
bool InvokeEndGUIFromException(ScriptingObjectPtr thrown, ScriptingExceptionPtr* exception = nullptr);
void InvokeBeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout,
                    ScriptingExceptionPtr* exception = nullptr);
void InvokeEndGUI(int32_t layoutType, ScriptingExceptionPtr* exception = nullptr);
void InvokeRemoveCapture(ScriptingExceptionPtr* exception = nullptr);
void InvokeTakeCapture(ScriptingExceptionPtr* exception = nullptr);

// Connect module.
void InvokeSessionStateChanged(int32_t sessionState, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged,
                               ScriptingExceptionPtr* exception = nullptr);

// Audio module.
void InvokeAudioManagerUpdate(ScriptingExceptionPtr* exception = nullptr);
void InvokeAudioSourcePlay(ScriptingObjectPtr source, ScriptingExceptionPtr* exception = nullptr);

// Core module: attribute questions about a class (null or 0 when the answer
// is missing or the helper raised).
ScriptingClassPtr GetDisallowMultipleBase(ScriptingClassPtr klass);
ScriptingClassPtr GetDisallowMultipleBase(void* ignored, ScriptingClassPtr klass);
ScriptingArrayPtr GetRequiredComponentTypes(ScriptingClassPtr klass);
ScriptingArrayPtr GetRequiredComponentTypes(void* ignored, ScriptingClassPtr klass);
int32_t GetDefaultExecutionOrder(ScriptingClassPtr klass);
int32_t GetDefaultExecutionOrder(void* ignored, ScriptingClassPtr klass);
