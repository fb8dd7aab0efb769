/*
 * Runs two endless coroutines, each started from the method registered as Start. One waits and
 * collects the heap; the other waits, then takes the current slot from GameState and hands its
 * write to a worker thread. Both wait first, so nothing happens until a whole period has passed.
 */
#include "game/core/PeriodicUpkeep.h"

#include "System/GC.h"
#include "System/Threading/Thread.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "zaltro/register.h"

using OrvexEngine::PlayerPrefs;

namespace
{
Ref<System::String> Key(const char* key)
{
    return System::String::FromUtf8(key);
}
} // namespace

void PeriodicCollector::Setup()
{
    StartCoroutine(CollectRoutine().AsEnumerator());
}

zaltro::Iterator PeriodicCollector::CollectRoutine()
{
    // One routine that loops stands for each run starting the next.
    for (;;)
    {
        co_yield zaltro::New<OrvexEngine::WaitForSeconds>(kPeriod);
        System::GC::Collect();
        ++collections;
    }
}

void BackgroundJobTimer::Begin()
{
    // An absent preference is stored as 0, and 0 turns saving on. The value is read only here, so
    // a later change to the preference alone does not reach the running routine.
    if (!PlayerPrefs::HasKey(Key(PrefKeys::kBackgroundSave)))
        PlayerPrefs::SetInt(Key(PrefKeys::kBackgroundSave), 0);
    if (PlayerPrefs::GetInt(Key(PrefKeys::kBackgroundSave)) == 0)
        enabled = true;
    StartCoroutine(TimerRoutine().AsEnumerator());
}

zaltro::Iterator BackgroundJobTimer::TimerRoutine()
{
    for (;;)
    {
        co_yield zaltro::New<OrvexEngine::WaitForSeconds>(kPeriod);
        Ref<SaveSlot> slot = GameState::saveSlot;
        if (slot.get() && slot->IsSaving())
            continue; // a save is running: the next cycle tries again
        // Ends the coroutine for good; setting the flag afterwards does not restart it.
        if (!enabled)
            co_return;
        if (!slot.get())
            continue;
        if (OrvexEngine::Object::IsAlive(indicator))
            indicator->SetActive(true);
        // The record is serialized here, on the main thread; the thread only
        // writes the bytes.
        if (slot->BeginBackgroundSave())
        {
            // The lambda holds its own reference, so the thread writes this slot even if
            // GameState::saveSlot is replaced meanwhile.
            worker = zaltro::New<System::Threading::Thread>(
                zaltro::BindLambda<System::Threading::ThreadStart>([slot]() { slot->BackgroundJob(); }));
            worker->Start();
            // Yielding between checks keeps the main thread free, and the next wait starts only
            // after the worker ends, so this timer's cycles cannot overlap.
            while (worker->get_IsAlive())
                co_yield nullptr;
            worker = nullptr;
        }
        // Checked again because the indicator may have been destroyed during the yields.
        if (OrvexEngine::Object::IsAlive(indicator))
            indicator->SetActive(false);
    }
}

ZALTRO_CLASS(PeriodicCollector, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("collections", &PeriodicCollector::collections).Private();
    c.Method<&PeriodicCollector::Setup>("Start").Private();
    c.Method<&PeriodicCollector::CollectRoutine>("CollectRoutine");
}

ZALTRO_CLASS(BackgroundJobTimer, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("indicator", &BackgroundJobTimer::indicator);
    c.Field("enabled", &BackgroundJobTimer::enabled).Private();
    c.Field("worker", &BackgroundJobTimer::worker).Private();
    c.Method<&BackgroundJobTimer::Begin>("Start").Private();
    c.Method<&BackgroundJobTimer::TimerRoutine>("TimerRoutine");
}
