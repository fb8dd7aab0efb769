#pragma once
// The native messages of the application life cycle, sent to every active
// game object.
#include "engine/objects/MessageDispatcher.h"

extern MessageDescriptor kOnApplicationPause; // "OnApplicationPause" (bool paused)
extern MessageDescriptor kOnApplicationFocus; // "OnApplicationFocus" (bool focused)
extern MessageDescriptor kOnApplicationQuit;  // "OnApplicationQuit"

// "OrvexEngine.Application::Quit" and "::CancelQuit": the quit-request flags
// of the input manager.
void RegisterApplicationQuitInternalCalls();
