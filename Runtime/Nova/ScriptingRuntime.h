#pragma once
// Start-up and shut-down of the managed runtime, and the internal-call table
// that managed code resolves engine functions through.

#include "engine/core/strings/CoreString.h"

// Registers every internal call, then starts the runtime. Returns true.
bool InitializeScriptingRuntime(const CoreString& configDirectory, const CoreString& dataDirectory, int argc,
                                const char* const* argv);
// Removes the script stack-trace hook from logging, then stops the runtime;
// does nothing when the runtime was never started.
void ShutdownScriptingRuntime();
bool IsScriptingRuntimeInitialized();

// `name` must stay valid for the process's lifetime. A second registration of
// a name replaces the first function.
void RegisterInternalCall(const char* name, const void* function);
void RegisterEngineInternalCalls();
void RegisterAllInternalCalls();

// Registration functions of modules linked whole into the program, listed by
// a static object placed beside the native implementations they name; the
// bridge's own families are called by name.
typedef void (*InternalCallRegistrationFunction)();
struct InternalCallRegistrar
{
    explicit InternalCallRegistrar(InternalCallRegistrationFunction function);
};
// Number of registration functions linked into the program.
int GetInternalCallRegistrationCount();
