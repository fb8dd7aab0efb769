#pragma once
// The camera drawing suites' layer over the frame fixture: a camera looking
// at the z = 0 plane over 10 units, flat-coloured meshes, and render
// textures as camera targets with the temporary pool around each test.
#include "engine/camera/ImageEffects.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/MotionVectors.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/RenderTargets.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/FrameTestFixture.h"
#include "tests/support/LogCapture.h"

#include <atomic>
#include <iterator>
#include <mutex>

namespace cameradraw
{
using namespace frametest;

// One flat colour in world space; the depth test is left out so that the
// order of the draws decides what shows where meshes overlap.
inline const char* kFlatColour = R"(#! shader "CameraTest/FlatColour"
#! property _Color color 1 1 1 1
#! pass "MAIN"
#! ztest always
)" FRAMETEST_WORLD_VERTEX FRAMETEST_COLOUR_FRAGMENT;

class CameraDrawTest : public FrameTest
{
protected:
    // Suites that name the source tree read the shipped clear shader from it.
#ifdef ORVEX_SOURCE_DIR
    static void SetUpTestSuite()
    {
        StartEngine({.sourceDir = ORVEX_SOURCE_DIR});
    }
#else
    static void SetUpTestSuite()
    {
        StartEngine({});
    }
#endif
    static void TearDownTestSuite()
    {
        StopEngine();
    }
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!s_Device)
            return;
        m_Shader = LoadShader(kFlatColour);
        ASSERT_TRUE(m_Shader && m_Shader->IsSupported());
        m_Quad = NewMesh("quad", 2.0f);
        m_Disc = NewMesh("disc", 2.0f);
        m_Camera = MakeOrthographicCamera("Eye", {0, 0, -10});
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        GetForwardRenderLoopSettings() = ForwardRenderLoopSettings();
    }

    Material* NewMaterial(float r, float g, float b, int32_t renderQueue = -1, float a = 1.0f, Shader* shader = nullptr)
    {
        Material* m = MakeMaterial(shader ? shader : m_Shader);
        m->SetColor(FastPropertyName("_Color"), ColorRGBAf(r, g, b, a));
        m->SetCustomRenderQueue(renderQueue);
        return m;
    }
    Shader* m_Shader = nullptr;
    Mesh* m_Quad = nullptr;
    Mesh* m_Disc = nullptr;
    Camera* m_Camera = nullptr;
};

// ---------------------------------------------------------------- targets, stacks, depth

class CameraTargetTest : public CameraDrawTest
{
protected:
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        if (!s_Device)
            return;
        CreateTempRenderTexturePool();
        m_SavedResolver = GetTextureBindingResolver();
        SetTextureBindingResolver(&ResolveTextureBindingForMaterials);
    }
    void TearDown() override
    {
        if (s_Device)
        {
            for (RenderTexture* t : m_Textures)
                Object::DestroyObject(t);
            m_Textures.clear();
            SetShaderByNameFinder(nullptr);
            ForgetBlitMaterials();
            DestroyTempRenderTexturePool();
            SetTextureBindingResolver(m_SavedResolver);
        }
        CameraDrawTest::TearDown();
    }
    RenderTexture* NewRenderTexture(int32_t size)
    {
        RenderTexture* t = CreateObjectFromCode<RenderTexture>(kMemTexture);
        t->SetWidth(size);
        t->SetHeight(size);
        m_Textures.push_back(t);
        return t;
    }
    Camera* NewCamera(const char* name, float depth, uint32_t cullingMask, const ColorRGBAf& clear)
    {
        Camera* camera = MakeOrthographicCamera(name, {0, 0, -10});
        camera->SetBackgroundColor(clear);
        camera->SetCullingMask(cullingMask);
        camera->SetDepth(depth);
        return camera;
    }
    // A frame of the player: off-screen cameras, then display 0's.
    void RenderFrameWithTargets()
    {
        PrepareSceneForRender();
        GetCameraManager().RenderOffscreenCameras();
        GetCameraManager().RenderOnscreenCameras(0);
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    }
    std::vector<RenderTexture*> m_Textures;
    TextureBindingResolver m_SavedResolver = nullptr;
};

} // namespace cameradraw
