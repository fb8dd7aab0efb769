#pragma once
// The managed float arrays through which scripts exchange samples with the
// mixing and stream threads: one for a script clip's PCM reads (4096
// floats) and one for script filters (a DSP block of the widest channel
// layout). Each has its own recursive lock, held while a thread uses its
// array; resizing takes the filter lock, then the PCM-read lock.
#include <cstdint>
#include <mutex>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"

class ScriptSampleBuffers
{
public:
    static constexpr int32_t kPCMReadLength = 4096;

    ScriptSampleBuffers();
    ~ScriptSampleBuffers();
    ScriptSampleBuffers(const ScriptSampleBuffers&) = delete;
    ScriptSampleBuffers& operator=(const ScriptSampleBuffers&) = delete;

    // New arrays sized from the running sound system (nothing while audio is
    // disabled): the PCM-read array of 4096, the filter array of DSP block
    // length x the larger of the output and maximum input channel counts.
    void Resize();
    // The same with the filter array's length given.
    void ResizeTo(int32_t filterLength);

    // Called with the matching lock held: the cached array when its length is
    // exactly n, else a new array of n (its first elements copied from the
    // cached one as far as both reach); the cache is not replaced.
    ScriptingArrayPtr GetPCMReadBuffer(int32_t n);
    ScriptingArrayPtr GetFilterBuffer(int32_t n);
    int32_t GetPCMReadLength() const { return m_PCMReadLength; }
    int32_t GetFilterLength() const { return m_FilterLength; }

    std::recursive_mutex& GetFilterLock() { return m_FilterLock; }
    std::recursive_mutex& GetPCMReadLock() { return m_PCMReadLock; }

private:
    static ScriptingArrayPtr Get(ScriptingObjectHandle& handle, int32_t length, int32_t n);

    ScriptingObjectHandle m_PCMRead;
    int32_t m_PCMReadLength = 0;
    ScriptingObjectHandle m_Filter;
    int32_t m_FilterLength = 0;
    std::recursive_mutex m_FilterLock;
    std::recursive_mutex m_PCMReadLock;
};

// The manager's buffers, made on first use (null without an audio manager).
ScriptSampleBuffers* GetScriptSampleBuffers();
