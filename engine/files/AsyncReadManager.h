#pragma once
// Byte ranges of files read on the "AsyncReadManager" thread (submit, then
// wait) or at once on the calling thread. The manager keeps up to 10 files
// open; requests are owned by their requesters.
#include <cstdint>

#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Semaphore.h"

enum AsyncReadStatus : uint32_t
{
    kAsyncReadDone = 0,
    kAsyncReadInFlight = 1,
    kAsyncReadFailed = 2,
    kAsyncReadIdle = 3,
};

struct AsyncReadRequest
{
    AsyncReadRequest() : path(kMemString) {}
    AsyncReadRequest(const AsyncReadRequest&) = delete;
    AsyncReadRequest& operator=(const AsyncReadRequest&) = delete;

    CoreString path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    uint32_t status = kAsyncReadIdle; // guarded by the manager's queue mutex
    uint32_t cancelled = 0;
    void* ownerData = nullptr;
    uint8_t waiting = 0;
    Semaphore doneSignal;
};

void CreateAsyncReadManager();
void DestroyAsyncReadManager();
bool AsyncReadManagerExists();
void AsyncReadManagerSubmit(AsyncReadRequest* request);
void AsyncReadManagerWait(AsyncReadRequest* request);
void AsyncReadManagerReadNow(AsyncReadRequest* request);
// Performs the read on the calling thread when that cannot wait: the bytes
// are already in memory and no other read holds the open files. True when the
// request is then finished (its status set, as ReadNow leaves it); false when
// it is untouched and still to be submitted or read.
bool AsyncReadManagerReadNowIfResident(AsyncReadRequest* request);
void AsyncReadManagerCloseFile(const char* path);
// The status under the queue mutex (requesters polling while in flight).
uint32_t AsyncReadManagerGetStatus(AsyncReadRequest* request);
