/*
 * Fills a director time block from the host's function pointers and keeps a smoothed audio clock
 * in it. The frame sample stores its deltas before advancing that clock, because the advance reads
 * the unscaled delta; the fixed sample leaves the audio fields alone. Positions are whole samples
 * plus a fraction that carries over to the next call.
 */
#include "engine/animation/director/DirectorTime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

DirectorHostServices& GetDirectorHostServices()
{
    static DirectorHostServices s_Services;
    return s_Services;
}

void DirectorTimeBlock::ResetDsp()
{
    dspDeltaTime = 0.0f;
    dspPosition = 0;
    dspFraction = 0.0;
    dspDrift = 0.0;
    targetPosition = 0;
    targetFraction = 0.0;
    sampleRate = 0;
    dspBufferLength = 0;
    lastDspClock = 0;
}

namespace
{
float Read(float (*f)(), float fallback)
{
    return f ? f() : fallback;
}

// The amount must not be negative, as its whole part becomes unsigned. From fraction 0.5, an
// amount of 2.75 adds 2, makes the fraction 1.25 and carries: 3 samples, 0.25 left.
void Advance(uint64_t& position, double& fraction, double amount)
{
    const double whole = std::floor(amount);
    position += uint64_t(whole);
    fraction += amount - whole;
    if (fraction > 1.0)
    {
        position += 1;
        fraction -= std::floor(fraction);
    }
}
} // namespace

void SampleFrameTime(DirectorTimeBlock& block)
{
    const DirectorHostServices& host = GetDirectorHostServices();
    block.timeScale = Read(host.timeScale, 1.0f);
    block.deltaTime = Read(host.frameDeltaTime, 0.0f);
    block.unscaledDeltaTime = Read(host.frameUnscaledDeltaTime, 0.0f);
    UpdateDspClock(block);
}

void SampleFixedTime(DirectorTimeBlock& block)
{
    const DirectorHostServices& host = GetDirectorHostServices();
    block.timeScale = Read(host.timeScale, 1.0f);
    block.deltaTime = Read(host.fixedDeltaTime, 0.0f);
    block.unscaledDeltaTime = Read(host.frameUnscaledDeltaTime, 0.0f);
}

void UpdateDspClock(DirectorTimeBlock& block)
{
    const DirectorHostServices& host = GetDirectorHostServices();
    if (host.dspClock == nullptr || host.outputSampleRate == nullptr || host.dspBufferSize == nullptr)
    {
        block.ResetDsp();
        return;
    }
    if (block.sampleRate == 0)
        block.sampleRate = host.outputSampleRate();
    if (block.dspBufferLength == 0)
        block.dspBufferLength = host.dspBufferSize();
    const uint64_t clock = host.dspClock();
    if (block.lastDspClock == 0)
        block.lastDspClock = clock;

    double ideal = double(block.sampleRate) * double(block.unscaledDeltaTime);
    Advance(block.targetPosition, block.targetFraction, ideal);
    const int64_t offset = int64_t(block.targetPosition - clock);
    if (uint64_t(std::llabs(offset)) > 2ull * block.dspBufferLength)
    {
        block.targetPosition = clock;
        block.targetFraction = 0.0;
    }
    // Position 0 means not started: it starts at the output's clock, and with ideal at 0 this call
    // yields no delta.
    if (block.dspPosition == 0)
    {
        block.dspFraction = 0.0;
        block.dspDrift = 0.0;
        ideal = 0.0;
        block.dspPosition = clock;
    }
    // The drift is averaged only when the clock has moved, and is negative when the position is
    // ahead of it.
    if (clock != block.lastDspClock)
        block.dspDrift = 0.5 * block.dspDrift + 0.5 * double(int32_t(uint32_t(clock - block.dspPosition)));
    // Drift within half a buffer is tolerated. At 48000 Hz with 1024-sample buffers and a 0.02 s
    // frame, a drift of 600 exceeds 512 and adds 6 samples to the ideal 960.
    double correction = 0.0;
    if (std::fabs(block.dspDrift) > double(block.dspBufferLength / 2))
        correction = 0.5 * block.dspDrift * double(block.unscaledDeltaTime);
    const double step = std::max(ideal + correction, 0.0);
    Advance(block.dspPosition, block.dspFraction, step);
    // An output that reports no sample rate has no clock to follow.
    block.dspDeltaTime = block.sampleRate != 0 ? float(step / double(block.sampleRate)) : 0.0f;
    block.lastDspClock = clock;
}
