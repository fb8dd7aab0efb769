#pragma once
// The game scene's periodic upkeep: a full collection of the managed heap
// every 60 s of scaled time, and the background save of the current slot
// every 600 s (unless its switch preference turns it off), with an
// indicator shown while the save's thread writes.

#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

namespace System::Threading
{
class Thread;
}

class PeriodicCollector final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PeriodicCollector)
    // Collections this behaviour has forced, for the tests and the log.
    int32_t collections;

    void Setup();
    zaltro::Iterator CollectRoutine();

    static constexpr float kPeriod = 60.0f;
};

class BackgroundJobTimer final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BackgroundJobTimer)
    Ref<OrvexEngine::GameObject> indicator;
    bool enabled;
    // The thread of the running cycle (null between cycles).
    Ref<System::Threading::Thread> worker;

    void Begin();
    zaltro::Iterator TimerRoutine();

    static constexpr float kPeriod = 600.0f;
};
