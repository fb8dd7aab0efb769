#include <gtest/gtest.h>

#include "engine/animation/AnimationModule.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/meshes/renderers/SkinningCallbacks.h"

namespace
{
// Initialisation installs the interface, skinning slot 6 and its script-cache
// callback, once however often it runs; cleanup empties both slots and takes
// the callback out (the list shrinks by one).
TEST(AnimationModuleTest, CleanupUndoesWhatInitialisationInstalls)
{
    const SkinningCallback skinningBefore = GetSkinningCallback(kSkinningCallbackAnimated);
    InitializeAnimationModule();
    const int installed = GetGlobalCallbacks().scriptCacheBuilt.GetCount();
    InitializeAnimationModule();
    EXPECT_EQ(GetGlobalCallbacks().scriptCacheBuilt.GetCount(), installed);
    EXPECT_NE(GetAnimationInterface(), nullptr);
    EXPECT_NE(GetSkinningCallback(kSkinningCallbackAnimated), nullptr);
    CleanupAnimationModule();
    EXPECT_EQ(GetAnimationInterface(), nullptr);
    EXPECT_EQ(GetSkinningCallback(kSkinningCallbackAnimated), nullptr);
    EXPECT_EQ(GetGlobalCallbacks().scriptCacheBuilt.GetCount(), installed - 1);
    // The environment the other tests run in.
    InitializeAnimationModule();
    SetSkinningCallback(kSkinningCallbackAnimated, skinningBefore);
}
} // namespace
