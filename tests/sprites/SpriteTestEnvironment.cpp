// One process-wide set-up for the sprite tests: registered classes (so that
// references resolve to their classes) and a job system with two workers.
#include <gtest/gtest.h>

#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TexturesModule.h"

namespace
{
class SpriteEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeJobSystem(2);
        RegisterTextureClasses();
        RegisterAllNativeClasses();
        // The renderer classes sprite renderers derive from.
        RegisterCameraModule();
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
    }
    void TearDown() override
    {
        TypeRegistry::CleanupAllClasses();
        ShutdownJobSystem();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new SpriteEnvironment);
} // namespace
