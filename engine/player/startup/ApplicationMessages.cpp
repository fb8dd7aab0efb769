#include "engine/player/startup/ApplicationMessages.h"

#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/input/InputManager.h"

// Scripts hear each of these as their method of that name: the pause and the
// focus with their bool, the quit request where they may cancel it.
MessageDescriptor kOnApplicationPause("OnApplicationPause", kMessageSendToScripts, &kTypeRecordBool);
MessageDescriptor kOnApplicationFocus("OnApplicationFocus", kMessageSendToScripts, &kTypeRecordBool);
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
