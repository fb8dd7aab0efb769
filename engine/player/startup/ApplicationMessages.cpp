#include "engine/player/startup/ApplicationMessages.h"

#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/input/InputManager.h"

MessageDescriptor kOnApplicationPause("OnApplicationPause", 0, &kTypeRecordBool);
MessageDescriptor kOnApplicationFocus("OnApplicationFocus", 0, &kTypeRecordBool);
// Scripts hear the quit request as their method of that name: it is where
// they may cancel it.
MessageDescriptor kOnApplicationQuit("OnApplicationQuit", kMessageSendToScripts);

namespace
{
// The scripts' quit request sets both flags; cancelling it (from
// "OnApplicationQuit") clears both.
void Application_Quit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->RequestQuit();
}

void Application_CancelQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->CancelQuit();
}
} // namespace

void RegisterApplicationQuitInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Application::Quit", reinterpret_cast<const void*>(&Application_Quit));
    RegisterInternalCall("OrvexEngine.Application::CancelQuit", reinterpret_cast<const void*>(&Application_CancelQuit));
}
