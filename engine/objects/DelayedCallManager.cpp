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
    m_Calls.push_back(
        {ClockFor(mode) + delay, repeatRate, mode, target, callback, cleanup, userData, m_Frame, m_Sequence++});
}

void DelayedCallManager::Update(int32_t mask)
{
    // Calls scheduled by the callbacks of this update wait for the next one.
    const uint64_t sequenceLimit = m_Sequence;
    for (;;)
    {
        auto next = m_Calls.end();
        for (auto it = m_Calls.begin(); it != m_Calls.end(); ++it)
        {
            if (!(it->mode & mask) || it->sequence >= sequenceLimit || it->due > ClockFor(it->mode))
                continue;
            if ((it->mode & kDelayedCallNotBeforeNextFrame) && m_Frame <= it->scheduledFrame)
                continue;
            if (next == m_Calls.end() || it->due < next->due || (it->due == next->due && it->sequence < next->sequence))
                next = it;
        }
        if (next == m_Calls.end())
            return;
        Call call = *next;
        m_Calls.erase(next);
        Object* target = InstanceIDToLoadedObject(call.target);
        if (target == nullptr)
        {
            if (call.cleanup)
                call.cleanup(call.userData);
            continue;
        }
        int result = call.callback(target, call.userData);
        if (call.repeatRate > 0.0f)
        {
            call.due += call.repeatRate;
            call.sequence = m_Sequence++;
            m_Calls.push_back(call);
            // A repeat that is already due again runs in a later update.
        }
        else if (result == 1 && call.cleanup)
            call.cleanup(call.userData);
    }
}

void DelayedCallManager::CancelCalls(InstanceID target, DelayedCallback callback, DelayedCallMatcher matcher,
                                     void* matchData)
{
    std::vector<Call> cancelled;
    auto keep = std::stable_partition(
        m_Calls.begin(), m_Calls.end(),
        [&](const Call& c)
        { return !(c.target == target && c.callback == callback && (!matcher || matcher(c.userData, matchData))); });
    cancelled.assign(keep, m_Calls.end());
    m_Calls.erase(keep, m_Calls.end());
    for (Call& c : cancelled)
        if (c.cleanup)
            c.cleanup(c.userData);
}

void DelayedCallManager::CancelAllCalls(InstanceID target, DelayedCallback a, DelayedCallback b)
{
    std::vector<Call> cancelled;
    auto keep = std::stable_partition(m_Calls.begin(), m_Calls.end(),
                                      [&](const Call& c)
                                      { return !(c.target == target && (c.callback == a || c.callback == b)); });
    cancelled.assign(keep, m_Calls.end());
    m_Calls.erase(keep, m_Calls.end());
    for (Call& c : cancelled)
        if (c.cleanup)
            c.cleanup(c.userData);
}

void DelayedCallManager::ClearAll()
{
    std::vector<Call> all;
    all.swap(m_Calls);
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
        SetGameManager(kManagerDelayedCallManager, m);
    }
    return *m;
}
