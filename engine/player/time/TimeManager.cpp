/*
 * Keeps the game's time: a frame clock advanced once per frame from real time, and a fixed clock
 * that follows it in equal steps. Update moves the frame clock first, then AdvanceFixedStep lets
 * the fixed clock catch up with it. Whichever clock is current is copied into m_ActiveClock, so
 * the same queries answer with frame time or fixed time depending on the phase. Scene loads and
 * pauses set flags that keep the real time they took out of game time.
 */
#include "engine/player/time/TimeManager.h"

#include <cmath>

#include "engine/core/log/LogReport.h"
#include "engine/core/time/EngineClock.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(TimeManager, "TimeManager", "", kClassID_TimeManager, false, true)

namespace
{
constexpr float kDefaultFixedTimestep = 0.02f;
// The step an after-pause frame takes, whatever real time passed.
constexpr float kAfterPauseStep = 0.02f;
// Game time always moves forward by at least this much per frame.
constexpr float kMinimumStep = 0.00001f;
constexpr float kMinimumFixedTimestep = 0.0001f;
constexpr float kMaximumFixedTimestep = 10.0f;
} // namespace

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Must be set before RestartClocks, which divides by it to get the fixed frame rate.
    m_FixedClock.deltaTime = kDefaultFixedTimestep;
    RestartClocks(IsInPlayMode());
}

template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings name the fields in the stored data, so changing one would cut existing settings
    // off from it. The running clocks are not stored.
    transfer.Transfer(m_FixedClock.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumDeltaTime, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleDeltaTime, "Maximum Particle Timestep");
}
ORVEX_IMPLEMENT_TRANSFERS(TimeManager)

void TimeManager::Reset()
{
    Super::Reset();
    m_FixedClock.deltaTime = kDefaultFixedTimestep;
    m_TimeScale = 1.0f;
    m_MaximumDeltaTime = 1.0f / 3.0f;
    m_MaximumParticleDeltaTime = 0.03f;
}

void TimeManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Derived from the step just loaded: 0.02 gives a frame rate of 50.
    m_FixedClock.smoothDeltaTime = m_FixedClock.deltaTime;
    m_FixedClock.frameRate = 1.0f / m_FixedClock.deltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    float& step = m_FixedClock.deltaTime;
    // NaN fails both comparisons of a plain clamp, so it is caught first.
    if (!(step >= kMinimumFixedTimestep))
        step = kMinimumFixedTimestep;
    else if (step > kMaximumFixedTimestep)
        step = kMaximumFixedTimestep;
    // Neither limit may be shorter than one fixed step. With a step of 0.05, a particle limit of
    // 0.03 is raised to 0.05; NaN also fails the test and is replaced.
    if (!(m_MaximumDeltaTime >= step))
        m_MaximumDeltaTime = step;
    if (!(m_MaximumParticleDeltaTime >= step))
        m_MaximumParticleDeltaTime = step;
}

void TimeManager::RestartClocks(bool playing)
{
    m_FrameClock.curFrameTime = m_FrameClock.lastFrameTime = m_FrameClock.realtime = 0.0;
    if (playing)
    {
        m_FrameClock.deltaTime = m_FrameClock.unscaledDeltaTime = 0.02f;
        m_FrameClock.frameRate = 50.0f;
    }
    else
    {
        m_FrameClock.deltaTime = 0.0f;
        m_FrameClock.frameRate = 0.0f;
    }
    m_FrameClock.smoothDeltaTime = 0.0f;
    m_FrameClock.smoothingWeight = 0.0f;

    m_FixedClock.curFrameTime = m_FixedClock.lastFrameTime = m_FixedClock.realtime = 0.0;
    m_FixedClock.unscaledDeltaTime = m_FixedClock.deltaTime;
    m_FixedClock.frameRate = 1.0f / m_FixedClock.deltaTime;

    m_ActiveClock = m_FrameClock;
    // Together these make the first Update only take measurements, the second advance by the
    // after-pause step, and the first fixed step run at time 0.
    m_FirstFrame = m_AfterPause = m_FirstFixedStep = 1;
    m_FrameCount = m_RenderFrameCount = 0;
    m_ZeroTime = m_StartTime = ReadEngineClock();
    m_LevelLoadOffset = 0.0;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double now = ReadEngineClock();
    const double sinceStart = now - m_StartTime;
    m_FrameClock.unscaledDeltaTime = static_cast<float>(sinceStart - m_FrameClock.realtime);
    m_FrameClock.realtime = sinceStart;

    // Game time stands still on this frame; just the counters and the real-time fields have moved.
    if (m_FirstFrame)
    {
        m_FirstFrame = 0;
        return;
    }

    const double current = m_FrameClock.curFrameTime;
    const float scale = m_TimeScale;
    double next;
    if (m_AfterPause)
        next = current + scale * kAfterPauseStep;
    else
    {
        const double elapsed = now - m_ZeroTime;
        const double raw = elapsed - current;
        // With the limit at 1/3 and a scale of 0.5, a 2-second stall moves game time by about
        // 0.167.
        if (raw > m_MaximumDeltaTime)
            next = current + scale * m_MaximumDeltaTime; // the excess real time is dropped
        else if (raw < kMinimumStep)
            next = current + scale * kMinimumStep;
        else if (std::fabs(scale - 1.0f) <= 0.000001f)
            next = elapsed; // no rounding builds up at the usual scale
        else
            next = current + static_cast<float>(raw) * scale;
    }

    const float delta = static_cast<float>(next - current);
    // Uses the scaled delta: 0.02 real seconds at scale 2 give 0.04, so 25. At scale 0 the delta
    // is 0, and the fallback of 1 avoids dividing by it.
    m_FrameClock.frameRate = delta > kMinimumStep ? 1.0f / delta : 1.0f;

    // The weight starts at 0, so the first smoothed value is the true delta;
    // it then settles at 0.2 new, 0.8 old.
    float& weight = m_FrameClock.smoothingWeight;
    weight = weight * 0.8f + 0.2f;
    // The weight runs 0.2, 0.36, 0.488 and on towards 1, so the share of the new delta falls from
    // 1 to about 0.56, 0.41 and finally 0.2.
    const float k = 0.2f / weight;
    m_FrameClock.smoothDeltaTime = delta * k + m_FrameClock.smoothDeltaTime * (1.0f - k);

    m_FrameClock.lastFrameTime = current;
    m_FrameClock.curFrameTime = next;
    m_FrameClock.deltaTime = delta;
    m_ActiveClock = m_FrameClock;
    // Moves the origin so that the next frame's raw value is just the real time since this one.
    // With now at 10 and next at 4 it becomes 6; at 10.016 the elapsed time is 4.016, so raw is
    // 0.016.
    m_ZeroTime = now - next;

    if (m_AfterPause)
    {
        m_AfterPause = 0;
        // Smoothing starts over on the next frame, so the artificial after-pause step leaves no
        // trace in it.
        m_FrameClock.smoothingWeight = 0.0f;
    }
}

// Takes one fixed step if one is due and makes the fixed clock active; otherwise it gives the
// frame clock back and answers false. From a fresh start with a step of 0.02 and frame time 0.05,
// repeated calls run steps at 0, 0.02 and 0.04, then stop because 0.06 lies ahead.
bool TimeManager::AdvanceFixedStep()
{
    const double next = m_FixedClock.curFrameTime + m_FixedClock.deltaTime;
    if (next > m_FrameClock.curFrameTime && !m_FirstFixedStep)
    {
        m_ActiveClock = m_FrameClock;
        m_InsideFixedStep = 0;
        return false;
    }

    m_FixedClock.lastFrameTime = m_FixedClock.curFrameTime;
    if (!m_FirstFixedStep)
        m_FixedClock.curFrameTime = next;

    // Converts the step's game time back to real time: frame realtime 10, a step 0.02 behind the
    // frame and scale 0.5 give 9.96. At scale 0 the division is impossible, so the old values
    // stay.
    if (m_TimeScale != 0.0f)
    {
        const double realtime =
            m_FrameClock.realtime + (m_FixedClock.curFrameTime - m_FrameClock.curFrameTime) / m_TimeScale;
        m_FixedClock.unscaledDeltaTime = static_cast<float>(realtime - m_FixedClock.realtime);
        m_FixedClock.realtime = realtime;
    }

    m_ActiveClock = m_FixedClock;
    m_InsideFixedStep = 1;
    m_FirstFixedStep = 0;
    return true;
}

bool TimeManager::IsFixedStepDue() const
{
    // The same condition as in AdvanceFixedStep, asked without changing anything; the two must be
    // kept alike.
    return !(m_FixedClock.curFrameTime + m_FixedClock.deltaTime > m_FrameClock.curFrameTime && !m_FirstFixedStep);
}

void TimeManager::ResetForSceneLoad()
{
    // Added to the frame time, this counts from the load: at 12.5 the offset is -12.5, giving 0.
    m_LevelLoadOffset = -m_FrameClock.curFrameTime;
    // With both flags set, the next Update only measures and the one after takes the fixed
    // after-pause step, so a long load causes no jump.
    m_FirstFrame = 1;
    m_AfterPause = 1;
}

void TimeManager::ChangeTimeScale(float scale)
{
    // Written so that NaN lands in the error branch.
    if (scale >= 0.0f && scale <= 100.0f)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

double TimeManager::RealtimeSinceStart() const
{
    // Reads the clock on each call, so the value moves on within a frame, unlike the realtime
    // stored by Update.
    return ReadEngineClock() - m_StartTime;
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetGameManagerByIndex(kManagerTimeManager));
}

TimeManager& GetTimeManager()
{
    // Requires the manager to be in the table already; code that may run before that uses the
    // pointer form and tests it.
    return *GetTimeManagerPtr();
}
