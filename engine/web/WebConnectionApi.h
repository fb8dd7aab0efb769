#pragma once
// The shell's web-connection functions, as the phone transport reaches them.
// The application shell's glue installs them at start-up; without them every
// network URL fails as an unknown error. The connection's delegate reports
// back through the EngineWebRequest* entry points (TransportiPhone.h).
#include <cstddef>
#include <cstdint>

// The time-out of a connection that has none.
constexpr uint64_t kWebConnectionNoTimeout = ~uint64_t(0);

struct WebConnectionApi
{
    // Header dictionary for a new connection.
    void* (*createHeaderDictionary)(size_t capacity) = nullptr;
    void (*addHeaderToDictionary)(void* dictionary, const char* name, const char* value) = nullptr;
    void (*releaseHeaderDictionary)(void* dictionary) = nullptr;
    // userData: the transport, handed back to every callback.
    void* (*createRequest)(void* userData, const char* verb, void* headerDictionary, const char* url) = nullptr;
    // The time-out in whole seconds; all ones (kWebConnectionNoTimeout) for none.
    void (*startRequest)(void* connection, const void* body, size_t bodyLength, bool synchronous,
                         uint64_t timeoutSeconds) = nullptr;
    void (*waitRequest)(void* connection) = nullptr;
    void (*abortRequest)(void* connection) = nullptr;
    void (*destroyRequest)(void* connection) = nullptr;
};

void SetWebConnectionApi(const WebConnectionApi& api);
const WebConnectionApi& GetWebConnectionApi();
