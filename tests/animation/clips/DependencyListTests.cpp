/*
 * Exercises links that are stored twice, once in each of the two lists they join, where each entry
 * holds its twin's index, so moving an entry means correcting its twin. A slot is the one-sided
 * case: its entry has a backIndex of -1, and the slot itself remembers the list and position. The
 * tests add, remove and clear links, then walk the lists to check that both directions still
 * agree.
 */
#include <gtest/gtest.h>

#include "engine/animation/clips/DependencyList.h"

namespace
{
// Every link's twin points back at it.
void ExpectConsistent(const DependencyList& list)
{
    for (int32_t i = 0; i < list.Size(); ++i)
    {
        const DependencyLink& e = list.links[i];
        if (e.backIndex == -1)
        {
            const DependencySlot* slot = static_cast<const DependencySlot*>(e.peer);
            EXPECT_EQ(slot->list, &list);
            EXPECT_EQ(slot->index, i);
        }
        else
        {
            const DependencyList* peer = static_cast<const DependencyList*>(e.peer);
            ASSERT_LT(e.backIndex, peer->Size());
            EXPECT_EQ(peer->links[e.backIndex].peer, &list);
            EXPECT_EQ(peer->links[e.backIndex].backIndex, i);
        }
    }
}

TEST(DependencyListTest, RemovalKeepsEveryTwinPointingAtTheRightPlace)
{
    DependencyList clip, a, b, c;
    DependencySlot slot;
    AddLink(a, clip);
    AddLink(b, clip);
    RegisterSlot(clip, slot);
    AddLink(c, clip);
    ASSERT_EQ(clip.Size(), 4);
    RemoveLinkAt(clip, 0); // the last entry (c's twin) moves to 0
    EXPECT_EQ(clip.Size(), 3);
    // The twin was entry 3 of four until it filled the gap at 0, so c's stored index had to
    // follow.
    EXPECT_EQ(c.links[0].backIndex, 0);
    for (DependencyList* l : {&clip, &b, &c})
        ExpectConsistent(*l);
    UnregisterSlot(slot); // the last entry: nothing moves
    EXPECT_EQ(clip.Size(), 2);
    EXPECT_EQ(slot.list, nullptr);
    EXPECT_EQ(slot.index, -1);
    for (DependencyList* l : {&clip, &b, &c})
        ExpectConsistent(*l);
}

TEST(DependencyListTest, ClearingOneListRemovesBothTwinsOfADoubleLink)
{
    DependencyList controller, clip, other;
    DependencySlot slot;
    AddLink(controller, clip);
    AddLink(other, clip);
    AddLink(controller, clip);
    RegisterSlot(controller, slot);
    // The clip holds controller, other, controller at 0, 1 and 2. Removing the first twin can move
    // the second, so its index must be current when its turn comes. The entry for other must end
    // at 0.
    ClearLinks(controller);
    EXPECT_EQ(controller.Size(), 0);
    EXPECT_EQ(clip.Size(), 1);
    EXPECT_EQ(slot.list, nullptr);
    ExpectConsistent(clip);
    ExpectConsistent(other);
}

TEST(DependencyListTest, RegisteringARegisteredSlotMovesIt)
{
    DependencyList first, second;
    DependencySlot slot;
    RegisterSlot(first, slot);
    RegisterSlot(second, slot);
    EXPECT_EQ(first.Size(), 0);
    EXPECT_EQ(second.Size(), 1);
    EXPECT_EQ(slot.list, &second);
    EXPECT_EQ(slot.index, 0);
}
} // namespace
