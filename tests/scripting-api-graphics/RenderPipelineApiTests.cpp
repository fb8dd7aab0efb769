// A render pipeline asset named by the graphics settings takes over the
// display's on-screen cameras: its managed render loop gets them in the
// camera list's order with the native context, once per frame, and without
// an asset the cameras render as ever.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/app/RenderPipeline.h"
#include "core/objects/GameObject.h"
#include "core/objects/MarkerAttributes.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/RenderPipelineHooks.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "zaltro/metadata.h"

namespace GraphicsApiTests
{
using namespace OrvexEngine::Experimental::Rendering;

// What the pipeline saw of each frame: the cameras' wrappers and the context.
struct PipelineFrame
{
    // Plain pointers kept for comparing identity; they do not keep the wrappers alive.
    std::vector<System::Object*> cameras;
    intptr_t context;
};
// The tests never hold the pipeline instance, which is made through the asset, so what it sees
// goes into this shared list. The fixture clears the list before and after each test.
std::vector<PipelineFrame>& PipelineFrames()
{
    static std::vector<PipelineFrame> frames;
    return frames;
}

// Draws nothing; each call to its render loop adds one entry to the shared list, so the number of
// entries is the number of loops run.
class RecordingPipeline : public System::Object, public IRenderPipeline
{
    ZALTRO_DECLARE(RecordingPipeline)
public:
    bool get_disposed() override { return false; }
    void Render(RenderLoopContext context, Ref<zaltro::Array<Ref<System::Object>>> cameras) override
    {
        PipelineFrame frame{{}, context.m_Ptr};
        // A null array is still recorded, as a frame without cameras, so the call itself is
        // counted.
        if (cameras)
            for (int32_t i = 0; i < cameras->get_Length(); ++i)
                frame.cameras.push_back((*cameras)[i].get());
        PipelineFrames().push_back(frame);
    }
};

// Being a behaviour lets the asset sit on a game object and have a native object behind it, whose
// instance ID the graphics settings can name.
class RecordingPipelineAsset : public OrvexEngine::NovaBehaviour, public IRenderPipelineAsset
{
    ZALTRO_DECLARE(RecordingPipelineAsset)
public:
    void DestroyCreatedInstances() override {}
    Ref<IRenderPipeline> CreatePipeline() override
    {
        // Each call makes a new pipeline and the asset keeps no reference to it, which leaves
        // nothing for DestroyCreatedInstances to do.
        Ref<RecordingPipeline> pipeline = zaltro::New<RecordingPipeline>();
        // The interface reference is built from the raw pointer while the local reference still
        // holds the object, so the pipeline has an owner throughout.
        return Ref<IRenderPipeline>(pipeline.get());
    }
};
} // namespace GraphicsApiTests

ZALTRO_CLASS_NAMED(GraphicsApiTests::RecordingPipeline, "GraphicsApiTests", "RecordingPipeline", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    // The interface is declared to the runtime's type data as well as in the C++ base list; the
    // two have to be kept in step.
    c.Implements<OrvexEngine::Experimental::Rendering::IRenderPipeline>();
}
ZALTRO_CLASS_NAMED(GraphicsApiTests::RecordingPipelineAsset, "GraphicsApiTests", "RecordingPipelineAsset",
                   "GraphicsApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Implements<OrvexEngine::Experimental::Rendering::IRenderPipelineAsset>();
}

namespace
{
using graphicsapitest::Wrap;
using GraphicsApiTests::PipelineFrames;

// Swaps in graphics settings of its own for each test, so that naming a pipeline asset leaves the
// settings that were there before untouched.
class RenderPipelineApi : public testing::Test
{
protected:
    void SetUp() override
    {
        PipelineFrames().clear();
        m_SavedSettings = GetGameManagerByIndex(kManagerGraphicsSettings);
        // Fresh settings name no pipeline asset, which the checks made before or without
        // UsePipelineAsset depend on.
        m_Settings = CreateObjectFromCode<GraphicsSettings>(kMemDefault);
        SetGameManager(kManagerGraphicsSettings, m_Settings);
    }
    void TearDown() override
    {
        // The pipeline goes first, while the settings and the asset it came from still exist.
        OrvexEngine::Experimental::Rendering::RenderPipelineManager::CleanupRenderPipeline();
        // The old settings return to the manager slot before the temporary ones are destroyed, so
        // the slot does not point at a dead object.
        SetGameManager(kManagerGraphicsSettings, m_SavedSettings);
        Object::DestroyObject(m_Settings);
        // Objects go in the reverse of the order they were made.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
        m_Objects.clear();
        PipelineFrames().clear();
    }
    Camera* MakeCamera(const char* name, float depth)
    {
        GameObject* go = CreateGameObject(name, "Transform", "Camera", nullptr);
        m_Objects.push_back(go);
        Camera* camera = go->QueryComponent<Camera>();
        camera->SetDepth(depth);
        return camera;
    }
    // The asset on a game object of its own, named by the settings.
    void UsePipelineAsset()
    {
        GameObject* go = CreateGameObject("Pipeline", "Transform", nullptr);
        m_Objects.push_back(go);
        Ref<GraphicsApiTests::RecordingPipelineAsset> asset =
            Wrap<OrvexEngine::GameObject>(go)->AddComponent<GraphicsApiTests::RecordingPipelineAsset>();
        // A failed ASSERT leaves only this helper and the calling test runs on, so callers still
        // have to check that the pipeline took effect.
        ASSERT_TRUE(asset);
        // The static casts climb to System::Object first, because they adjust the address where a
        // base needs it; the reinterpret_cast after them changes only the type.
        auto* native = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(
            static_cast<System::Object*>(static_cast<OrvexEngine::NovaBehaviour*>(asset.get())))));
        ASSERT_NE(native, nullptr);
        // The settings refer to the asset by ID, not by pointer, so its game object has to live as
        // long as the pipeline is wanted.
        m_Settings->m_CustomRenderPipeline.id = native->GetInstanceID();
    }
    Object* m_SavedSettings = nullptr;
    GraphicsSettings* m_Settings = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(RenderPipelineApi, TheDisplaysCamerasGoToThePipelineInListOrderWithTheContext)
{
    // Made in the opposite order to their depths, so a list in creation order would fail the
    // checks below.
    Camera* second = MakeCamera("Second", 2.0f);
    Camera* first = MakeCamera("First", 1.0f);
    // Its depth of 0 would put this camera at the front of the list if the display were not taken
    // into account.
    Camera* otherDisplay = MakeCamera("Other display", 0.0f);
    otherDisplay->SetTargetDisplay(1);
    EXPECT_FALSE(IsScriptableRenderPipelineActive());
    UsePipelineAsset();
    ASSERT_TRUE(IsScriptableRenderPipelineActive());
    // True means the pipeline took the cameras. The on-screen render on the next line goes the
    // same way, so the two calls leave two recorded frames.
    EXPECT_TRUE(GetCameraManager().RenderCustomPipelineCameras(0));
    GetCameraManager().RenderOnscreenCameras(0);
    ASSERT_EQ(PipelineFrames().size(), 2u) << "one loop per frame";
    for (const auto& frame : PipelineFrames())
    {
        ASSERT_EQ(frame.cameras.size(), 2u) << "display 0's cameras only";
        // Asking again for a camera's wrapper gives the same object, so the pointers can be
        // compared directly.
        EXPECT_EQ(frame.cameras[0], reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(first)))
            << "the lower depth first";
        EXPECT_EQ(frame.cameras[1], reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(second)));
        EXPECT_NE(frame.context, 0) << "the native context's address";
    }
}

TEST_F(RenderPipelineApi, AScriptsRenderOfOneCameraGoesToThePipelineAlone)
{
    // The render needs a device: the plain one does, made by the factory.
    const bool madeDevice = !IsGfxDeviceCreated();
    const GfxDeviceShellHooks savedHooks = GetGfxDeviceShellHooks();
    if (madeDevice)
    {
        // A copy of the current hooks with one replaced, so the others go on working as they were.
        GfxDeviceShellHooks hooks = savedHooks;
        hooks.selectedRenderingAPI = [] { return 1; };
        SetGfxDeviceShellHooks(hooks);
        // The plain device, direct (no client over it).
        SetGfxDeviceFactory([]() -> GfxDevice* { return NewWithLabel(GfxDevice, kMemGfxDevice); });
        SetGfxThreadingMode(0);
        ASSERT_TRUE(CreateGfxDevice());
    }
    // Present only to be left out: a loop over the whole display would hand over two cameras.
    MakeCamera("Other", 0.0f);
    Camera* rendered = MakeCamera("Rendered", 1.0f);
    UsePipelineAsset();
    rendered->ManualRenderDefault(0, nullptr, nullptr);
    ASSERT_EQ(PipelineFrames().size(), 1u);
    ASSERT_EQ(PipelineFrames()[0].cameras.size(), 1u) << "the camera alone";
    EXPECT_EQ(PipelineFrames()[0].cameras[0], reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(rendered)));
    EXPECT_FALSE(rendered->IsRendering()) << "the render is over";
    // A device that existed before the test is left alone. One made here is destroyed before the
    // factory and the hooks are put back.
    if (madeDevice)
    {
        DestroyGfxDevice();
        SetGfxDeviceFactory(nullptr);
        SetGfxDeviceShellHooks(savedHooks);
    }
}

TEST_F(RenderPipelineApi, WithoutAnAssetTheCamerasAreNotHandedOver)
{
    MakeCamera("Only", 0.0f);
    // False tells the caller that no pipeline took the cameras, and the empty list confirms that
    // no loop ran.
    EXPECT_FALSE(GetCameraManager().RenderCustomPipelineCameras(0));
    EXPECT_TRUE(PipelineFrames().empty());
}
} // namespace
