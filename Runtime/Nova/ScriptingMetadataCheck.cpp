/*
 * Passes on the runtime's metadata failure once the runtime has started.
 */
#include "Runtime/Nova/ScriptingMetadataCheck.h"

#include "Runtime/Nova/ScriptingRuntime.h"
#include "zaltro/api.h"

const char* GetScriptingMetadataFailure()
{
    return IsScriptingRuntimeInitialized() ? ZaltroGetMetadataFailure() : "";
}
