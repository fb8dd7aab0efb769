#pragma once
// The engine-wide callback lists that modules register into at start-up,
// created on first use.
#include "engine/core/registration/CallbackArray.h"

class GlobalCallbacks
{
public:
    // First list: run once during engine initialisation, after the module
    // registration list has run and the managers exist. Modules put their
    // start-up here.
    CallbackArray initializeModules;
    // Second list: never raised by the player; modules still register an empty
    // callback into it.
    CallbackArray initializeModulesLate;
    // Third list: run at engine shut-down (module clean-up).
    CallbackArray shutdownModules;
    // Fourth list: run by EnsureModulesRegistered.
    CallbackArray modulesRegistered;

    // Called with each newly built script cache (argument: the cache).
    CallbackArray scriptCacheBuilt;
    // Running it empties the script method lookup cache.
    CallbackArray clearScriptMethodLookupCache;
    // Listeners of log messages register with RegisterLogEntryCallback
    // (LogReport.h): reports arrive from any thread, and that list is locked.
    // Graphics start-up: per-frame hooks, device events, instancing flag.
    CallbackArray beginFrame;
    // Run before the process's graphics device is made (not for a device a
    // caller makes for itself).
    CallbackArray beforeGfxDeviceCreation;
    CallbackArray gfxDeviceEvent;
    CallbackArray instancingSupportChanged;
    // Run once the device's capabilities record is final (after the
    // deferred-path flags are derived); readers of the record start here.
    CallbackArray graphicsCapsReady;
    // Lighting: run during each camera's light culling, once per local light
    // type, by the modules that own lights of their own (the hook type is
    // lighting's).
    CallbackArray lightCulling;

    // First call: registers the modules' scripting callbacks (through the hook
    // below), runs pending runtime initialisations, runs the fourth list and
    // marks the record done. Later calls do nothing.
    void EnsureModulesRegistered();
    bool AreModulesRegistered() const { return m_ModulesRegistered; }

    // The scripting bridge installs its RegisterModuleScriptingCallbacks here.
    typedef void (*RegisterModuleScriptingCallbacksFunction)();
    void SetRegisterModuleScriptingCallbacks(RegisterModuleScriptingCallbacksFunction function)
    {
        m_RegisterModuleScriptingCallbacks = function;
    }

private:
    RegisterModuleScriptingCallbacksFunction m_RegisterModuleScriptingCallbacks = nullptr;
    bool m_ModulesRegistered = false;
};

GlobalCallbacks& GetGlobalCallbacks();
