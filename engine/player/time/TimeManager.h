#pragma once
// TimeManager: the project-wide manager (table entry 7) keeping the game clock
// and the fixed-step clock. The player loop's first step advances the frame
// clock once per frame; between the pre-frame and post-fixed phases the loop
// asks AdvanceFixedStep for fixed passes until the fixed clock has caught up.
// Everybody reads the active clock: the frame clock, or the fixed clock while
// a fixed pass runs.
//
// All time comes from ReadEngineClock, so a virtual clock source makes every
// value here deterministic.
#include <cstdint>

#include "engine/objects/GameManager.h"
#include "engine/transfer/TransferMacros.h"

struct TimeHolder
{
    double curFrameTime = 0.0;
    double lastFrameTime = 0.0;
    double realtime = 0.0;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float smoothingWeight = 0.0f;
    float frameRate = 0.0f;
};

class TimeManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    TimeManager(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    void RestartClocks(bool playing);
    // Once per frame.
    void Update();
    // True when one more fixed pass is owed (the active clock is then the
    // fixed clock); false once caught up (the active clock is the frame clock).
    bool AdvanceFixedStep();
    bool IsFixedStepDue() const;
    // Whether this frame runs at least one fixed step: the same test.
    bool WillRunFixedStep() const { return IsFixedStepDue(); }
    void SetAfterPause() { m_AfterPause = 1; }
    void ResetForSceneLoad();
    // Accepts 0..100; anything else is reported and ignored.
    void ChangeTimeScale(float scale);
    double RealtimeSinceStart() const;

    // --- values as scripts read them ---
    double GetCurTime() const { return m_ActiveClock.curFrameTime; }
    float GetDeltaTime() const { return m_ActiveClock.deltaTime; }
    double GetRealtime() const { return m_ActiveClock.realtime; }
    float GetUnscaledDeltaTime() const { return m_ActiveClock.unscaledDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveClock.smoothDeltaTime; }
    float GetFrameRate() const { return m_ActiveClock.frameRate; }
    double GetTimeSinceLevelLoad() const { return m_ActiveClock.curFrameTime + m_LevelLoadOffset; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetFixedDeltaTime() const { return m_FixedClock.deltaTime; }
    void SetFixedDeltaTime(float step) { m_FixedClock.deltaTime = step; }
    float GetMaximumDeltaTime() const { return m_MaximumDeltaTime; }
    void SetMaximumDeltaTime(float v) { m_MaximumDeltaTime = v; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleDeltaTime; }
    void SetMaximumParticleDeltaTime(float v) { m_MaximumParticleDeltaTime = v; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsInsideFixedStep() const { return m_InsideFixedStep != 0; }

    const TimeHolder& GetFixedClock() const { return m_FixedClock; }
    const TimeHolder& GetFrameClock() const { return m_FrameClock; }
    const TimeHolder& GetActiveClock() const { return m_ActiveClock; }

private:
    TimeHolder m_FixedClock;
    TimeHolder m_FrameClock;
    TimeHolder m_ActiveClock;
    uint8_t m_FirstFrame = 0;
    uint8_t m_AfterPause = 0;
    uint8_t m_FirstFixedStep = 0;
    int32_t m_FrameCount = 0;
    int32_t m_RenderFrameCount = 0;
    double m_ZeroTime = 0.0;
    double m_StartTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    uint8_t m_InsideFixedStep = 0;
    float m_TimeScale = 1.0f;
    float m_MaximumDeltaTime = 0.33333334f;
    float m_MaximumParticleDeltaTime = 0.03f;
};

// Manager-table entry 7; null before the global managers are loaded.
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();
