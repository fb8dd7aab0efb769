// The transfer library, opened when the first URL connection is made. Most
// runs make no web request, and linking it would map it and some thirty
// libraries it needs at every start. The headers give the types and
// constants; the functions come from the library by name.
#pragma once

#include <curl/curl.h>

#include <string>

namespace plat::ns
{
#define ORVEX_CURL_FUNCTIONS(X)                                                                                        \
    X(global_init)                                                                                                     \
    X(easy_init)                                                                                                       \
    X(easy_setopt)                                                                                                     \
    X(easy_getinfo)                                                                                                    \
    X(easy_perform)                                                                                                    \
    X(easy_cleanup)                                                                                                    \
    X(easy_strerror)                                                                                                   \
    X(slist_append)                                                                                                    \
    X(slist_free_all)

struct CurlApi
{
#define ORVEX_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    ORVEX_CURL_FUNCTIONS(ORVEX_CURL_MEMBER)
#undef ORVEX_CURL_MEMBER
};

// The runtime name of the library the dev package links against.
inline constexpr const char* kCurlLibraryName = "libcurl.so.4";

// Opens the library and runs its global set-up once; null (and *error says
// why) when the library or one of its functions is missing, or the set-up
// fails. Safe from any thread.
const CurlApi* LoadCurl(std::string* error = nullptr);
} // namespace plat::ns
