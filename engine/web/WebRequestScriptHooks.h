#pragma once
// What the web-request module needs of the scripting side, installed by the
// script bindings when scripting starts: releasing the strong handles the
// handlers keep on their script objects, and resolving a redirect target.
// Without bindings, handles are not released (there are none) and redirects
// resolve natively (ResolveRedirectURL).
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Object.h"

struct WebRequestScriptHooks
{
    void (*releaseHandle)(ManagedObjectHandle handle) = nullptr;
    // Answers false with the exception text in `result` when the call raised.
    bool (*redirectTo)(const char* currentURL, const char* location, CoreString& result) = nullptr;
};

void SetWebRequestScriptHooks(const WebRequestScriptHooks& hooks);
const WebRequestScriptHooks& GetWebRequestScriptHooks();
void ReleaseWebRequestScriptHandle(ManagedObjectHandle handle);

// The URL `location` names when read relative to `currentURL`.
CoreString ResolveRedirectURL(const char* currentURL, const char* location);
