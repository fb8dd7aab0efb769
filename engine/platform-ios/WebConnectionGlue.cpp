/*
 * Fills a table of functions with the shell's web-connection calls and the platform's header
 * lists, then hands it to the web-request module. Headers travel as untyped pointers, which the
 * functions here cast back to the list type.
 */
#include "engine/platform-ios/WebConnectionGlue.h"

#include "Classes/ShellApi.h"
#include "engine/web/WebConnectionApi.h"
#include "platform/foundation/URLConnection.h"

void* CreateHeaderDictionary(size_t capacity)
{
    return plat::ns::URLHeaderListCreate(capacity);
}

void AddHeaderToDictionary(void* dictionary, const char* name, const char* value)
{
    plat::ns::URLHeaderListAdd(static_cast<plat::ns::URLHeaderList*>(dictionary), name, value);
}

void InstallShellWebConnections()
{
    WebConnectionApi api;
    api.createHeaderDictionary = &CreateHeaderDictionary;
    api.addHeaderToDictionary = &AddHeaderToDictionary;
    // Counterpart of the create function: a dictionary made there has to be released through this
    // entry.
    api.releaseHeaderDictionary = [](void* d)
    { plat::ns::URLHeaderListDestroy(static_cast<plat::ns::URLHeaderList*>(d)); };
    api.createRequest = [](void* user, const char* verb, void* headers, const char* url) -> void*
    { return ShellWebCreateRequest(user, verb, headers, url); };
    // Wrapped because the shell takes the synchronous flag as 1 or 0 instead of a bool.
    api.startRequest = [](void* c, const void* body, size_t length, bool sync, uint64_t timeout)
    { ShellWebStartRequest(c, body, length, sync ? 1 : 0, timeout); };
    api.waitRequest = &ShellWebWaitRequest;
    api.abortRequest = &ShellWebAbortRequest;
    api.destroyRequest = &ShellWebDestroyRequest;
    SetWebConnectionApi(api);
}
