/*
 * Keeps one process-wide set of scripting callbacks, null until installed, passes handle releases
 * through it, and works out redirect targets by plain text handling of the two URLs, without
 * calling the callbacks.
 */
#include "engine/web/WebRequestScriptHooks.h"

#include <cstring>

namespace
{
WebRequestScriptHooks s_Hooks;

// Length of "scheme:" at the start of a URL, 0 when there is none.
size_t SchemeLength(const char* url)
{
    const char* p = url;
    if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
        return 0;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '+' || *p == '-' ||
           *p == '.')
        ++p;
    return *p == ':' ? static_cast<size_t>(p - url) + 1 : 0;
}
} // namespace

void SetWebRequestScriptHooks(const WebRequestScriptHooks& hooks)
{
    s_Hooks = hooks;
}

const WebRequestScriptHooks& GetWebRequestScriptHooks()
{
    return s_Hooks;
}

void ReleaseWebRequestScriptHandle(ManagedObjectHandle handle)
{
    if (handle != kNoManagedObjectHandle && s_Hooks.releaseHandle != nullptr)
        s_Hooks.releaseHandle(handle);
}

CoreString ResolveRedirectURL(const char* currentURL, const char* location)
{
    if (SchemeLength(location) != 0)
        return CoreString(location);
    size_t scheme = SchemeLength(currentURL);
    CoreString base(currentURL);
    // Tested before the single slash below, which would also match and keep the old host.
    if (location[0] == '/' && location[1] == '/')
        return CoreString(currentURL, scheme) + location;
    // The authority ends at the first "/", "?" or "#" after "scheme://".
    size_t authorityStart = scheme;
    if (base.size() >= scheme + 2 && currentURL[scheme] == '/' && currentURL[scheme + 1] == '/')
        authorityStart = scheme + 2;
    size_t pathStart = authorityStart;
    while (pathStart < base.size() && currentURL[pathStart] != '/' && currentURL[pathStart] != '?' &&
           currentURL[pathStart] != '#')
        ++pathStart;
    CoreString origin(currentURL, pathStart);
    if (location[0] == '/')
        return origin + location;
    size_t pathEnd = pathStart;
    while (pathEnd < base.size() && currentURL[pathEnd] != '?' && currentURL[pathEnd] != '#')
        ++pathEnd;
    if (location[0] == '?' || location[0] == '\0')
        return CoreString(currentURL, pathEnd) + location;
    // Relative path: replace the last segment of the current path.
    size_t slash = pathEnd;
    while (slash > pathStart && currentURL[slash - 1] != '/')
        --slash;
    if (slash == pathStart)
        return origin + "/" + location;
    return CoreString(currentURL, slash) + location;
}
