// The scripts' culling group: Dispose releases its native group once, the
// finaliser reports a group that was never disposed (and nothing for one that
// was), and the engine's events reach the state-changed callback in order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "graphics/CullingGroup.h"
#include "tests/support/LogCapture.h"
#include "zaltro/delegate.h"

namespace
{
using OrvexEngine::CullingGroup;
using OrvexEngine::CullingGroupEvent;

// Matched as a substring of the captured log, so text around the message does not matter but the
// wording itself must stay identical.
const char* kNotDisposed =
    "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely "
    "result in a crash.";

// Live allocations under the culling label. Other owners may hold some, so the tests compare
// against a count taken at the start, not against zero.
int64_t CullingBlocks()
{
    return MemoryManagerInstance().GetLabelStatistics(kMemCulling).count;
}
} // namespace

TEST(CullingGroupApi, DisposeReleasesOnceAndTheFinaliserReportsOnlyUndisposedGroups)
{
    const int64_t before = CullingBlocks();
    Ref<CullingGroup> disposed = zaltro::New<CullingGroup>();
    ASSERT_NE(disposed->m_Ptr, 0);
    EXPECT_EQ(CullingBlocks(), before + 1);
    disposed->Dispose();
    EXPECT_EQ(disposed->m_Ptr, 0);
    disposed->Dispose(); // finds nothing to release
    EXPECT_EQ(CullingBlocks(), before);
    {
        // The inner scope ends this capture before the second group gets its own.
        LogCapture log;
        disposed->Finalize();
        EXPECT_TRUE(log.Take().empty()) << "a disposed group's finaliser reports nothing";
    }

    Ref<CullingGroup> forgotten = zaltro::New<CullingGroup>();
    LogCapture log;
    // Called directly, so the outcome does not depend on when the collector would run.
    forgotten->Finalize();
    EXPECT_NE(log.Take().find(kNotDisposed), std::string::npos);
    EXPECT_EQ(forgotten->m_Ptr, 0);
    EXPECT_EQ(CullingBlocks(), before) << "the report frees the group too";
}

TEST(CullingGroupApi, EventsReachTheCallbackInOrderUntilItIsCleared)
{
    Ref<CullingGroup> group = zaltro::New<CullingGroup>();
    CullingGroupEvent events[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        events[i].m_Index = 10 + i;
        events[i].m_ThisState = uint8_t(i);
    }
    // SendEvents gets a bare address and a count, so both sides must agree on the 8-byte stride
    // from one event to the next.
    EXPECT_EQ(sizeof(CullingGroupEvent), 8u);
    const intptr_t at = reinterpret_cast<intptr_t>(events);
    CullingGroup::SendEvents(group, at, 3); // no callback: nothing
    std::vector<int32_t> seen;
    group->set_onStateChanged(zaltro::BindLambda<CullingGroup::StateChanged>([&seen](CullingGroupEvent e)
                                                                             { seen.push_back(e.get_index()); }));
    CullingGroup::SendEvents(group, at, 0);
    EXPECT_TRUE(seen.empty()) << "count 0";
    CullingGroup::SendEvents(group, at, 3);
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 11, 12}));

    // A handler that clears the callback: the next event finds none.
    Ref<CullingGroup> same = group;
    // The handler holds the group through its own reference, same, while seen is captured by
    // reference and must outlive the calls.
    group->set_onStateChanged(zaltro::BindLambda<CullingGroup::StateChanged>(
        [&seen, same](CullingGroupEvent e)
        {
            seen.push_back(e.get_index());
            same->set_onStateChanged(Ref<CullingGroup::StateChanged>());
        }));
    seen.clear();
    // A callback missing from the start is quietly accepted, but one that disappears midway
    // raises: event 10 is delivered and clears it, event 11 finds none and throws, event 12 is
    // never sent.
    EXPECT_THROW(CullingGroup::SendEvents(group, at, 3), zaltro::ManagedException);
    EXPECT_EQ(seen, (std::vector<int32_t>{10}));
    EXPECT_THROW(CullingGroup::SendEvents(Ref<CullingGroup>(), at, 3), zaltro::ManagedException);
    group->Dispose();
}
