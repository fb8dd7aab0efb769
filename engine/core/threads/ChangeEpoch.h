#pragma once
// A process-wide count that moves on every change of one kind of data. A
// reader keeps what it built together with the count it saw, and builds again
// once the count has moved. Changes may come from any thread, so the count is
// atomic; nothing orders other memory by it, so the accesses are relaxed.
#include <atomic>
#include <cstdint>

class ChangeEpoch
{
public:
    void Note() { m_Value.fetch_add(1, std::memory_order_relaxed); }
    // Never 0, so a reader may keep 0 for "nothing built yet".
    uint64_t Get() const { return m_Value.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_Value{1};
};
