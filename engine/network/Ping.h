#pragma once
// ICMP pings run on a worker thread, one record at a time. A record is
// shared by the asker and the ping thread; the last Release frees it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct PingRecord
{
    int32_t timeMs = -1; // round trip; -1 until known or on failure
    int32_t done = 0;
    std::string ipText;
    std::atomic<int32_t> refCount{1};
    std::mutex mutex;

    std::string GetIPText();
    int32_t GetTime();
    bool IsDone();
    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    static void Release(PingRecord* record);
};

// The ping thread's body for one record (which it releases when it ends).
void PingThreadMain(PingRecord* record);
