// The canvas suite's environment: the object model's classes and the canvas
// classes registered, so tests can build game objects with canvases, and the
// job system with two workers for the batch builds.
#include <gtest/gtest.h>

#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/text-and-canvas/TextMesh.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "tests/text-and-canvas/canvas/CanvasTestSupport.h"

ORVEX_DEFINE_OBJECT_CLASS(DimensionCounter, "DimensionCounter", "", 931, false, false)

namespace
{
class CanvasEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Batch builds run on two workers, as they do in the player.
        InitializeJobSystem(2);
        RegisterAllNativeClasses();
        UI::RegisterCanvasClasses();
        // Text meshes hand their meshes to mesh renderers.
        RegisterCameraModule();
        TextRendering::RegisterFontClass();
        TextRenderingPrivate::RegisterTextMeshClass();
        TypeRegistry::RegisterType(TypeRegistrationDesc{&DimensionCounter::s_TypeRecord});
        MessageDispatcher::RegisterMessageCallback(&DimensionCounter::s_TypeRecord, kRectTransformDimensionsChange,
                                                   [](void* r, int32_t, MessageData&)
                                                   { ++static_cast<DimensionCounter*>(r)->dimensionChanges; });
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
    }
    void TearDown() override
    {
        TypeRegistry::CleanupAllClasses();
        ShutdownJobSystem();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new CanvasEnvironment);
} // namespace
