// Layer indices of the controller playable's queries: an index of one of the
// controller's layers passes, any other is refused with the warning "Invalid
// Layer Index '%d'" on the controller, and a playable that plays no
// controller refuses every index without a word.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/animation/animator/HostedControllerPlayable.h"
#include "tests/support/LogCapture.h"

using namespace controllerdesc;
using namespace animatortest;

namespace
{
using Silent = StateMachineBehaviourPlayer;

// Two layers (0 and 1) over one state machine: 0 and 1 pass; -1, 2 and a
// large index are refused, each with its own warning naming the index, and
// the state query of a refused layer is refused the same way.
TEST(AnimatorLayerIndex, IndicesOutsideTheLayersAreRefusedWithAWarning)
{
    InitializePlayableSystem();
    Controller d;
    StateMachine sm;
    State a;
    a.name = "A";
    sm.states = {a};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}, Layer{"Upper", 0, 0.5f, 0}};
    AnimatorController* controller = ControllerOf(d, {});
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        Silent sender;
        playable.UpdateStateMachines(0, 1.0f, &sender);
        ASSERT_EQ(playable.GetLayerCount(), 2);
        // Both layers play the one state machine: its constant and memory.
        EXPECT_EQ(playable.GetLayerStateMachineConstant(0),
                  controller->GetControllerConstant(true)->m_StateMachineArray[0].Get());
        EXPECT_EQ(playable.GetLayerStateMachineConstant(1), playable.GetLayerStateMachineConstant(0));
        EXPECT_EQ(playable.GetLayerStateMachineMemory(0), playable.GetStateMachineMemory(0));
        EXPECT_EQ(playable.GetLayerStateMachineMemory(1), playable.GetStateMachineMemory(0));
        EXPECT_EQ(playable.GetLayerStateMachineMemory(2), nullptr);
        EXPECT_EQ(playable.GetLayerStateMachineConstant(-1), nullptr);
        {
            LogCapture log;
            EXPECT_TRUE(playable.ValidateLayerIndex(0));
            EXPECT_TRUE(playable.ValidateLayerIndex(1));
            AnimatorStateInfoData info;
            EXPECT_TRUE(playable.GetLayerStateInfo(1, kStateInfoCurrent, info));
            EXPECT_EQ(info.nameHash, int32_t(Id("A")));
            EXPECT_TRUE(log.messages.empty()) << log.Take();
        }
        for (int layer : {-1, 2, 1000})
        {
            LogCapture log;
            EXPECT_FALSE(playable.ValidateLayerIndex(layer)) << layer;
            AnimatorStateInfoData info;
            EXPECT_FALSE(playable.GetLayerStateInfo(layer, kStateInfoCurrent, info)) << layer;
            const std::string expected = "Invalid Layer Index '" + std::to_string(layer) + "'";
            ASSERT_EQ(log.messages.size(), 2u) << layer;
            EXPECT_EQ(log.messages[0], expected);
            EXPECT_EQ(log.messages[1], expected);
        }
    }
    {
        LogCapture log;
        animatortest::HostedControllerPlayable noneHost;
        AnimatorControllerPlayable& none = *noneHost;
        EXPECT_FALSE(none.ValidateLayerIndex(0));
        EXPECT_FALSE(none.ValidateLayerIndex(7));
        AnimatorStateInfoData info;
        EXPECT_FALSE(none.GetLayerStateInfo(0, kStateInfoCurrent, info));
        EXPECT_EQ(none.GetLayerCount(), 0);
        EXPECT_EQ(none.GetLayerStateMachineConstant(0), nullptr);
        EXPECT_EQ(none.GetLayerStateMachineMemory(0), nullptr);
        EXPECT_TRUE(log.messages.empty()) << log.Take();
    }
    Object::DestroyObject(controller);
    CleanupPlayableSystem();
}
} // namespace
