/*
 * Opens libcurl at run time, fills a table of function pointers and gives every caller the same
 * table. The work runs once, and its outcome is kept in a static: later calls return that table,
 * or null with the same error, without trying again.
 */
#include "platform/foundation/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace plat::ns
{
const CurlApi* LoadCurl(std::string* error)
{
    struct Loaded
    {
        CurlApi api;
        bool ok = false;
        std::string error;
    };
    static Loaded loaded;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // Kept mapped for the life of the process: transfers on the queue's
                       // threads may still be inside it.
                       void* lib = dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
                       if (lib == nullptr)
                       {
                           // Reading dlerror() also clears it, so the one result is kept for both
                           // the test and the message.
                           const char* why = dlerror();
                           loaded.error =
                               std::string("cannot load ") + kCurlLibraryName + ": " + (why ? why : "unknown error");
                           return;
                       }
// For easy_init this looks up "curl_easy_init" and casts it to the type the header declares. The
// return leaves the whole lambda, so the first missing name ends the set-up with ok still false.
#define ORVEX_CURL_RESOLVE(name)                                                                                       \
    loaded.api.name = reinterpret_cast<decltype(&::curl_##name)>(dlsym(lib, "curl_" #name));                           \
    if (loaded.api.name == nullptr)                                                                                    \
    {                                                                                                                  \
        loaded.error = std::string(kCurlLibraryName) + " lacks curl_" #name;                                           \
        return;                                                                                                        \
    }
                       ORVEX_CURL_FUNCTIONS(ORVEX_CURL_RESOLVE)
#undef ORVEX_CURL_RESOLVE
                       if (loaded.api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
                       {
                           loaded.error = std::string(kCurlLibraryName) + ": global set-up failed";
                           return;
                       }
                       // Set last, so ok means that every pointer is filled and the global set-up
                       // succeeded.
                       loaded.ok = true;
                   });
    // call_once returns only after the set-up has finished, so the result can be read here without
    // a lock.
    if (!loaded.ok)
    {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}
} // namespace plat::ns
