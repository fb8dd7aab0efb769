// The player loop's mouse-message step: once a frame it calls the scripts'
// SendMouseEvents.DoSendMouseEvents by name, which finds the objects under
// the pointer and sends them their mouse messages.
#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/graphics-bindings/GraphicsBindings.h"

namespace
{
void DoSendMouseEvents(int32_t skipRenderTextureCameras)
{
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method = GetCoreModuleClassHandles().sendMouseEvents_DoSendMouseEvents;
    if (method == nullptr)
        return;
    ManagedCall call(method);
    call.AddInt(skipRenderTextureCameras);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception); // logged by the call
}
} // namespace

void RegisterMouseEventsStep()
{
    GetFrameStepServices().doSendMouseEvents = &DoSendMouseEvents;
}
