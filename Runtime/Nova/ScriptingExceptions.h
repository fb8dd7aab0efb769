#pragma once
// Managed exceptions created by class name from native code. The raise forms
// leave the native frames up to the managed caller, so callers hold nothing
// that needs releasing except through destructors.

#include "Runtime/Nova/classes/ScriptingTypes.h"

// Messages longer than this many bytes are cut.
constexpr int kMaxManagedExceptionMessage = 5119;

// From the core library; null when the class does not exist.
ScriptingExceptionPtr CreateManagedExceptionByName(const char* ns, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
ScriptingExceptionPtr GetArgumentNullException(const char* paramName);

[[noreturn]] void RaiseException(ScriptingExceptionPtr exception);
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* paramName);
[[noreturn]] void RaiseNullExceptionObject(ScriptingObjectPtr ignored);
// "OrvexEngine.OrvexException" from the second of the scripts' assemblies.
[[noreturn]] void RaiseOrvexException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The reference, or a raised NullReferenceException "(null)".
ScriptingObjectPtr RequireNonNull(ScriptingObjectPtr reference);
ScriptingStringPtr RequireNonNull(ScriptingStringPtr reference);
ScriptingArrayPtr RequireNonNull(ScriptingArrayPtr reference);
