#pragma once
// Calls scheduled for later, bound to a target object (coroutines, Invoke and
// delayed destruction run through it).
//
// Mode bits: 1 fixed-update clock, 2 frame clock (neither: the default clock;
// both: the earlier of the two), 4 extra pass bit, 8 not before the next
// frame, 32 end of frame. An update runs the due calls whose mode shares a bit
// with its mask.
#include <cstdint>
#include <vector>

#include "engine/objects/GameManager.h"

typedef int (*DelayedCallback)(Object* target, void* userData);
typedef void (*DelayedCallCleanup)(void* userData);
typedef bool (*DelayedCallMatcher)(void* userData, void* matchData);

enum DelayedCallMode : int32_t
{
    kDelayedCallFixedClock = 1,
    kDelayedCallFrameClock = 2,
    kDelayedCallExtraPass = 4,
    kDelayedCallNotBeforeNextFrame = 8,
    // The pass the start-up runs once a loaded scene is prepared for drawing.
    kDelayedCallScenePrepared = 16,
    kDelayedCallEndOfFrame = 32,
};
constexpr int32_t kDelayedCallDestroyMode = 67;

class DelayedCallManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    // Queued calls are never stored: only the Object part.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~DelayedCallManager() override;

    void Schedule(DelayedCallback callback, InstanceID target, void* userData, DelayedCallCleanup cleanup, int32_t mode,
                  float delay, float repeatRate);
    void Update(int32_t mask);
    // Every queued call of the target and callback that the matcher accepts
    // (all of them without one); clean-ups run.
    void CancelCalls(InstanceID target, DelayedCallback callback, DelayedCallMatcher matcher, void* matchData);
    void CancelAllCalls(InstanceID target, DelayedCallback a, DelayedCallback b);
    void ClearAll();
    size_t GetQueuedCount() const;
    // Whether a queued call runs in an update of this mask (e.g. a coroutine
    // waiting for the end of the frame).
    bool HasQueuedCallsFor(int32_t mask) const;

    // The clocks the calls are measured against; the player loop sets them.
    void SetClocks(double fixedTime, double frameTime, double defaultTime, int64_t frame);

private:
    struct Call
    {
        double due;
        float repeatRate;
        int32_t mode;
        InstanceID target;
        DelayedCallback callback;
        DelayedCallCleanup cleanup;
        void* userData;
        int64_t scheduledFrame;
        uint64_t sequence; // keeps scheduling order among equal due times
    };
    // The due calls an update is running; more than one when a callback
    // updates again.
    struct Batch
    {
        std::vector<Call> calls;
        size_t next = 0;
    };
    double ClockFor(int32_t mode) const;
    template <class Match> void CancelWhere(Match match);

    std::vector<Call> m_Calls;
    std::vector<Batch*> m_Batches;
    double m_FixedTime = 0.0, m_FrameTime = 0.0, m_DefaultTime = 0.0;
    int64_t m_Frame = 0;
    uint64_t m_Sequence = 0;
};

// The manager at manager-table index 8; created on first use when absent.
DelayedCallManager& GetDelayedCallManager();
