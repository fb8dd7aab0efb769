/*
 * Allocates two managed float arrays, holds each through a strong handle together with its length,
 * and hands them out by requested size. The constructor sizes both from the sound system, and a
 * later resize replaces them under both locks. The two getters share one lookup, which returns the
 * held array on an exact length match and otherwise a fresh copy that nothing here holds on to.
 */
#include "Modules/Audio/Public/ScriptSampleBuffers.h"

#include <algorithm>
#include <cstring>

#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"

namespace
{
ScriptingArrayPtr NewFloatArray(int32_t n)
{
    return ScriptingArrayNew(GetCommonScriptingClasses().single, sizeof(float), size_t(std::max(n, 0)));
}
} // namespace

ScriptSampleBuffers::ScriptSampleBuffers()
{
    Resize();
}

ScriptSampleBuffers::~ScriptSampleBuffers()
{
    m_PCMRead.Release();
    m_Filter.Release();
}

void ScriptSampleBuffers::Resize()
{
    AudioManager* m = GetAudioManagerPtr();
    if (!m || m->m_DisableAudio)
        return;
    // Without a sound system both counts stay 0 and the filter array gets length 0. With a block
    // of 1024, 2 output channels and 6 input channels it gets 1024 x 6 = 6144 floats.
    int32_t channels = 0, maxInputChannels = 0;
    if (AudioKit::System* system = m->GetFMODSystem())
        system->getSoftwareFormat(nullptr, nullptr, &channels, &maxInputChannels, nullptr, nullptr);
    ResizeTo(m->GetDSPBufferLength() * std::max(channels, maxInputChannels));
}

void ScriptSampleBuffers::ResizeTo(int32_t filterLength)
{
    std::lock_guard<std::recursive_mutex> filter(m_FilterLock);
    std::lock_guard<std::recursive_mutex> pcm(m_PCMReadLock);
    m_PCMRead.Release();
    m_PCMRead.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(NewFloatArray(kPCMReadLength)));
    m_PCMReadLength = kPCMReadLength;
    m_Filter.Release();
    m_Filter.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(NewFloatArray(filterLength)));
    m_FilterLength = std::max(filterLength, 0);
}

ScriptingArrayPtr ScriptSampleBuffers::Get(ScriptingObjectHandle& handle, int32_t length, int32_t n)
{
    auto cached = reinterpret_cast<ScriptingArrayPtr>(handle.Target());
    if (cached && length == n)
        return cached;
    ScriptingArrayPtr fresh = NewFloatArray(n);
    // An empty handle counts as length 0, so nothing is copied from it. With 4096 cached, a
    // request for 1024 copies 1024 floats and one for 8192 copies 4096.
    const int32_t both = std::min(cached ? length : 0, n);
    if (fresh && both > 0)
        std::memcpy(ScriptingArrayElementAddress(fresh, 0, sizeof(float)),
                    ScriptingArrayElementAddress(cached, 0, sizeof(float)), size_t(both) * sizeof(float));
    return fresh;
}

ScriptingArrayPtr ScriptSampleBuffers::GetPCMReadBuffer(int32_t n)
{
    return Get(m_PCMRead, m_PCMReadLength, n);
}

ScriptingArrayPtr ScriptSampleBuffers::GetFilterBuffer(int32_t n)
{
    return Get(m_Filter, m_FilterLength, n);
}

ScriptSampleBuffers* GetScriptSampleBuffers()
{
    AudioManager* m = GetAudioManagerPtr();
    return m ? m->GetScriptSampleBuffers() : nullptr;
}
