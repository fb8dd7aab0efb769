// The animation tests' classes: the object system's, the player's and the
// animation module's, registered once with their message handlers.
#include <gtest/gtest.h>

#include "engine/animation/animator/Animator.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/PlayerClasses.h"
#include "tests/animation/animator/RootMotionReceiver.h"

namespace
{
class AnimationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        RegisterPlayerClasses();
        RegisterAnimationClasses();
        RegisterRootMotionReceiver();
        TypeRegistry::BuildRuntimeTypeIndices();
        RegisterGameManagerClasses();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new AnimationEnvironment);
} // namespace
