#pragma once
// The time sources of director evaluations: one block per frame and one per
// fixed-update pass. A graph takes the delta its update mode asks for: scaled
// game time, unscaled time, or the director's own audio clock, which follows
// the audio output's sample clock (that one moves in buffer-sized jumps) as a
// smooth per-frame delta that neither drifts away from it nor jumps with it.
#include <cstdint>

struct DirectorTimeBlock
{
    float timeScale = 1.0f;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float dspDeltaTime = 0.0f;
    uint64_t dspPosition = 0;
    double dspFraction = 0.0;
    double dspDrift = 0.0;
    uint64_t targetPosition = 0;
    double targetFraction = 0.0;
    uint32_t sampleRate = 0;
    uint32_t dspBufferLength = 0;
    uint64_t lastDspClock = 0;

    // Every field after unscaledDeltaTime becomes 0.
    void ResetDsp();

    // What a graph in time update mode `mode` (0 the audio clock, 1 game
    // time, 2 unscaled game time, 3 manual) takes from the block: its delta
    // and the clock position handed to its frame.
    double DeltaForMode(uint32_t mode) const
    {
        switch (mode)
        {
        case 0:
            return dspDeltaTime;
        case 1:
            return deltaTime;
        case 2:
            return unscaledDeltaTime;
        default:
            return 0.0;
        }
    }
    uint64_t ClockPositionForMode(uint32_t mode) const { return mode == 0 ? dspPosition : targetPosition; }
};

// What the director reads of its host: the time manager, the play-mode and
// rendering conditions of its steps, and the audio output's clock. The player
// fills it at start-up; an entry left null reads as "no such service" (no
// audio, zero deltas, play mode and rendering on).
struct DirectorHostServices
{
    float (*timeScale)() = nullptr;
    float (*frameDeltaTime)() = nullptr;
    float (*frameUnscaledDeltaTime)() = nullptr;
    float (*fixedDeltaTime)() = nullptr;
    bool (*isInPlayModeThisFrame)() = nullptr;
    bool (*isRenderingEnabled)() = nullptr;
    bool (*isGraphicsDeviceValid)() = nullptr;
    // The audio output; all three or none.
    uint64_t (*dspClock)() = nullptr;
    uint32_t (*outputSampleRate)() = nullptr;
    uint32_t (*dspBufferSize)() = nullptr;
};

DirectorHostServices& GetDirectorHostServices();

void SampleFrameTime(DirectorTimeBlock& block);
void SampleFixedTime(DirectorTimeBlock& block);
// Advances the block's audio clock from its unscaledDeltaTime.
void UpdateDspClock(DirectorTimeBlock& block);
