#pragma once
// Start-up and shut-down of the scripting runtime.
//
// The scripting bridge is not part of this build yet: the runtime starts
// without registering any managed assembly or class and always succeeds, so
// start-up can run every later step. The bridge replaces these bodies; the
// callers stay as they are.
#include "engine/core/strings/CoreString.h"

bool InitializeScriptingRuntime(const core::string& managedPath);
void CleanupScriptingRuntime();
bool IsScriptingRuntimeInitialized();
