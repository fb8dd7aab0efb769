// Destruction requested by scripts, at once and after a delay.

#include <gtest/gtest.h>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "tests/Runtime/Nova/NovaTestBehaviour.h"
#include "tests/support/LogCapture.h"

namespace
{
// Three generations of game objects, held by plain pointers that own nothing. The ID of the root
// is kept beside them because it can still be looked up once the object is gone, when the pointer
// can no longer be used.
struct Family
{
    GameObject* root;
    GameObject* child;
    GameObject* grandchild;
    int32_t rootID;
};

// Each object gets a NovaTestBehaviour so that Enabled has a component to read at every level.
Family MakeFamily()
{
    Family f;
    f.root = CreateGameObject("root", "Transform", "NovaTestBehaviour", nullptr);
    f.child = CreateGameObject("child", "Transform", "NovaTestBehaviour", nullptr);
    f.grandchild = CreateGameObject("grandchild", "Transform", "NovaTestBehaviour", nullptr);
    f.child->GetTransformPtr()->SetParent(f.root->GetTransformPtr());
    f.grandchild->GetTransformPtr()->SetParent(f.child->GetTransformPtr());
    f.rootID = f.root->GetInstanceID();
    return f;
}

// The object must still exist and carry a NovaTestBehaviour, as the component is used without a
// check.
bool Enabled(GameObject* go)
{
    return go->QueryComponent<NovaTestBehaviour>()->GetEnabled();
}

// Moves to an absolute time, not by a step, and runs the calls due by then on both clocks. The
// last value passed to SetClocks is time * 60 + 1, so 0.0 gives 1 and 2.5 gives 151.
void AdvanceTo(double time)
{
    DelayedCallManager& m = GetDelayedCallManager();
    m.SetClocks(time, time, time, static_cast<int64_t>(time * 60) + 1);
    m.Update(kDelayedCallFixedClock | kDelayedCallFrameClock);
}

TEST(Destroy, DelayedDestructionStopsBehavioursOnlyWithoutADelay)
{
    struct Case
    {
        float delay;
        bool rootEnabled, childEnabled, grandchildEnabled;
        // A negative time skips this check, for rows where the object goes at the first update.
        double aliveAt; // still there at this time
        double goneAt;  // destroyed by this time
    };
    const Case cases[] = {
        {0.0f, false, false, true, -1.0, 0.0},
        {-1.0f, false, false, true, -1.0, 0.0},
        {2.0f, true, true, true, 1.0, 2.5},
    };
    for (const Case& c : cases)
    {
        // The row before may have left the clock at a later time. Clearing first means that going
        // back to zero runs no leftover call, and the delay then counts from zero.
        GetDelayedCallManager().ClearAll();
        AdvanceTo(0.0);
        Family f = MakeFamily();
        DestroyDelayed(f.rootID, c.delay);
        // Without a positive delay, the behaviours of the root and its direct child stop at once
        // while the grandchild's keeps running. A delay of 2 leaves all three enabled.
        EXPECT_EQ(Enabled(f.root), c.rootEnabled) << c.delay;
        EXPECT_EQ(Enabled(f.child), c.childEnabled) << c.delay;
        EXPECT_EQ(Enabled(f.grandchild), c.grandchildEnabled) << c.delay;
        EXPECT_NE(PPtrToObject(f.rootID), nullptr) << "destruction waits for the queue";
        if (c.aliveAt >= 0)
        {
            AdvanceTo(c.aliveAt);
            EXPECT_NE(PPtrToObject(f.rootID), nullptr) << c.delay;
        }
        AdvanceTo(c.goneAt);
        EXPECT_EQ(PPtrToObject(f.rootID), nullptr) << c.delay;
    }
    DestroyDelayed(0, 0.0f); // an id that resolves to nothing is ignored
}

TEST(Destroy, ImmediateDestructionFollowsTheObjectSystemsRule)
{
    Family f = MakeFamily();
    LogCapture log;
    // The previous state is saved and put back before the second attempt, which would otherwise be
    // refused like the first.
    const uint32_t saved = SetImmediateDestroyForbidden(kImmediateDestroyForbiddenInAwake);
    DestroyImmediateChecked(f.root);
    RestoreImmediateDestroyForbidden(saved);
    EXPECT_NE(PPtrToObject(f.rootID), nullptr);
    EXPECT_FALSE(log.messages.empty()); // the refusal is reported
    DestroyImmediateChecked(f.root);
    EXPECT_EQ(PPtrToObject(f.rootID), nullptr);
    // Null is accepted and does nothing.
    DestroyImmediateChecked(nullptr);
}
} // namespace
