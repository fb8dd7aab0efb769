/*
 * Queues callbacks bound to target objects and runs each one once its clock reaches the due time.
 * Schedule appends to m_Calls; Update moves the due calls into a batch on its own stack and runs
 * them one by one, looking each target up by instance id first. Running batches are listed in
 * m_Batches, so a callback that cancels, counts or clears reaches both the queue and the calls
 * still waiting in a batch. Time moves only through SetClocks, which has to come before the Update
 * that should see it.
 */
#include "engine/objects/DelayedCallManager.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(DelayedCallManager, "DelayedCallManager", "", kClassID_DelayedCallManager, false, false)

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

void DelayedCallManager::SetClocks(double fixedTime, double frameTime, double defaultTime, int64_t frame)
{
    m_FixedTime = fixedTime;
    m_FrameTime = frameTime;
    m_DefaultTime = defaultTime;
    m_Frame = frame;
}

double DelayedCallManager::ClockFor(int32_t mode) const
{
    bool fixed = mode & kDelayedCallFixedClock, frame = mode & kDelayedCallFrameClock;
    // With both bits set the slower clock decides: at fixed time 1.0 and frame time 1.2 a call due
    // at 1.1 still waits.
    if (fixed && frame)
        return std::min(m_FixedTime, m_FrameTime);
    if (fixed)
        return m_FixedTime;
    if (frame)
        return m_FrameTime;
    return m_DefaultTime;
}

void DelayedCallManager::Schedule(DelayedCallback callback, InstanceID target, void* userData,
                                  DelayedCallCleanup cleanup, int32_t mode, float delay, float repeatRate)
{
    // The due time starts from the same clock Update later compares with: a delay of 0.5 at clock
    // 2.0 gives 2.5, and a delay of 0 is due at once.
    m_Calls.push_back(
        {ClockFor(mode) + delay, repeatRate, mode, target, callback, cleanup, userData, m_Frame, m_Sequence++});
}

void DelayedCallManager::Update(int32_t mask)
{
    // The calls due now, taken out in one pass and run in due-time order
    // (scheduling order among equal times). Calls scheduled by the callbacks
    // of this update wait for the next one, and a call cancelled by an
    // earlier callback of the batch does not run: cancelling looks into the
    // batch too.
    Batch batch;
    auto due =
        std::stable_partition(m_Calls.begin(), m_Calls.end(),
                              [&](const Call& c)
                              {
                                  // True keeps a call in the queue: its mode shares no bit with
                                  // the mask, or its own clock has not reached the due time.
                                  if (!(c.mode & mask) || c.due > ClockFor(c.mode))
                                      return true;
                                  // A call scheduled in frame 10 with this bit stays while m_Frame
                                  // is 10 and can leave from frame 11 on.
                                  return (c.mode & kDelayedCallNotBeforeNextFrame) && m_Frame <= c.scheduledFrame;
                              });
    if (due == m_Calls.end())
        return;
    // The due calls leave m_Calls before any callback runs, because a callback may schedule and so
    // reallocate that vector.
    batch.calls.assign(due, m_Calls.end());
    m_Calls.erase(due, m_Calls.end());
    std::sort(batch.calls.begin(), batch.calls.end(),
              [](const Call& a, const Call& b)
              { return a.due < b.due || (a.due == b.due && a.sequence < b.sequence); });
    m_Batches.push_back(&batch);
    // Takes the batch off the list on every way out of the scope, since m_Batches must not keep a
    // pointer to a dead local. Nested updates end in reverse order, so the last entry is this
    // batch.
    struct Pop
    {
        std::vector<Batch*>& batches;
        ~Pop() { batches.pop_back(); }
    } pop{m_Batches};
    while (batch.next < batch.calls.size())
    {
        Call call = batch.calls[batch.next++];
        if (call.callback == nullptr) // cancelled while it waited in the batch
            continue;
        Object* target = InstanceIDToLoadedObject(call.target);
        // The target is gone: the callback is skipped, the user data is cleaned up, and a
        // repeating call ends here too.
        if (target == nullptr)
        {
            if (call.cleanup)
                call.cleanup(call.userData);
            continue;
        }
        // The result counts only for a call that does not repeat: 1 has the clean-up run here,
        // while after any other value the manager leaves the user data alone.
        int result = call.callback(target, call.userData);
        if (call.repeatRate > 0.0f)
        {
            // The next time is counted from the old due time, not from the clock, so lateness does
            // not add up: due 2.0 with rate 0.5 gives 2.5 even when run at 2.3.
            call.due += call.repeatRate;
            call.sequence = m_Sequence++;
            m_Calls.push_back(call);
            // A repeat that is already due again runs in a later update.
        }
        else if (result == 1 && call.cleanup)
            call.cleanup(call.userData);
    }
}

template <class Match> void DelayedCallManager::CancelWhere(Match match)
{
    // Matches are gathered from the queue and the batches first and cleaned up last, so a clean-up
    // that calls back into the manager does not disturb a loop over those lists.
    std::vector<Call> cancelled;
    auto keep = std::stable_partition(m_Calls.begin(), m_Calls.end(), [&](const Call& c) { return !match(c); });
    cancelled.assign(keep, m_Calls.end());
    m_Calls.erase(keep, m_Calls.end());
    for (Batch* batch : m_Batches)
        for (size_t i = batch->next; i < batch->calls.size(); ++i)
            if (Call& c = batch->calls[i]; c.callback != nullptr && match(c))
            {
                cancelled.push_back(c);
                // The entry is marked, not erased, because a running Update indexes this vector.
                // The null callback also keeps a second cancel from cleaning up twice.
                c.callback = nullptr;
            }
    for (Call& c : cancelled)
        if (c.cleanup)
            c.cleanup(c.userData);
}

void DelayedCallManager::CancelCalls(InstanceID target, DelayedCallback callback, DelayedCallMatcher matcher,
                                     void* matchData)
{
    CancelWhere(
        [&](const Call& c)
        { return c.target == target && c.callback == callback && (!matcher || matcher(c.userData, matchData)); });
}

void DelayedCallManager::CancelAllCalls(InstanceID target, DelayedCallback a, DelayedCallback b)
{
    CancelWhere([&](const Call& c) { return c.target == target && (c.callback == a || c.callback == b); });
}

bool DelayedCallManager::HasQueuedCallsFor(int32_t mask) const
{
    // Only the mode bits are tested, not the due time, so a call that is due much later counts as
    // well.
    for (const Call& c : m_Calls)
        if (c.mode & mask)
            return true;
    for (const Batch* batch : m_Batches)
        for (size_t i = batch->next; i < batch->calls.size(); ++i)
            if (batch->calls[i].callback && (batch->calls[i].mode & mask))
                return true;
    return false;
}

size_t DelayedCallManager::GetQueuedCount() const
{
    size_t count = m_Calls.size();
    for (const Batch* batch : m_Batches)
        for (size_t i = batch->next; i < batch->calls.size(); ++i)
            count += batch->calls[i].callback != nullptr;
    return count;
}

void DelayedCallManager::ClearAll()
{
    std::vector<Call> all;
    // The queue is emptied before any clean-up runs, so a call scheduled by a clean-up stays
    // queued. The callbacks themselves do not run.
    all.swap(m_Calls);
    for (Batch* batch : m_Batches)
        for (size_t i = batch->next; i < batch->calls.size(); ++i)
            if (batch->calls[i].callback != nullptr)
            {
                all.push_back(batch->calls[i]);
                batch->calls[i].callback = nullptr;
            }
    for (Call& c : all)
        if (c.cleanup)
            c.cleanup(c.userData);
}

DelayedCallManager& GetDelayedCallManager()
{
    auto* m = static_cast<DelayedCallManager*>(GetGameManagerByIndex(kManagerDelayedCallManager));
    if (m == nullptr)
    {
        m = CreateObjectFromCode<DelayedCallManager>(kMemDelayedCall);
        // Without this entry the next request would create another manager and miss the calls
        // queued in this one.
        SetGameManager(kManagerDelayedCallManager, m);
    }
    return *m;
}
