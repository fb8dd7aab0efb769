// Grab passes of the camera's loops: whether a grab can be prepared ahead of
// the draws or must be grabbed by the loop that applies the pass, and what a
// grab of the current camera covers.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/GrabPass.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "tests/camera/CameraTestSupport.h"

namespace cameratest
{
namespace
{
class GrabPassPreparationTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGfxCaps();
        // A device that renders into every colour format at any size.
        GraphicsCaps& caps = GetGfxCaps();
        for (uint32_t& format : caps.renderTextureFormatCaps)
            format |= kFormatUsageRender;
        caps.npotTextureSupport = 2;
    }
    void TearDown() override
    {
        GetGfxCaps() = m_SavedCaps;
        SceneFixture::TearDown();
    }
    GraphicsCaps m_SavedCaps;
};

TEST_F(GrabPassPreparationTest, AGrabThatCanBePreparedNeedsNoGrabByTheLoopAndOneThatCannotDoes)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
    camera->SetHDR(false);
    ShaderLabPass pass;
    pass.kind = kShaderPassGrab;
    pass.grabTextureName = -1; // the default name

    // What a grab of the camera covers: the right half of the bottom half
    // of the 1024 x 768 screen, no stereo, no target.
    GrabPassCamera grab;
    ASSERT_TRUE(FillGrabPassCamera(camera, grab));
    EXPECT_EQ(grab.viewport.x, 512);
    EXPECT_EQ(grab.viewport.y, 0);
    EXPECT_EQ(grab.viewport.width, 512);
    EXPECT_EQ(grab.viewport.height, 384);
    EXPECT_FALSE(grab.renderingStereo);
    EXPECT_EQ(grab.stereoMode, 0);
    EXPECT_EQ(grab.targetWidth, 0);
    EXPECT_EQ(grab.targetHeight, 0);
    EXPECT_FALSE(grab.hdr);
    EXPECT_FALSE(FillGrabPassCamera(nullptr, grab));

    GrabPassCache cache(kMemTempJobAlloc);
    // No camera, or no pool to lend the grab's texture: the loop grabs.
    EXPECT_TRUE(PassNeedsGrab(cache, pass, nullptr));
    ASSERT_EQ(GetTempRenderTexturePool(), nullptr);
    EXPECT_TRUE(PassNeedsGrab(cache, pass, camera));
    CreateTempRenderTexturePool();
    {
        // With a pool the grab is prepared: its entry is in the cache, over
        // the camera's rectangle; asking again finds it there.
        GrabPassCache prepared(kMemTempJobAlloc);
        EXPECT_FALSE(PassNeedsGrab(prepared, pass, camera));
        const int32_t name = FastPropertyName("_GrabTexture").index;
        GrabPassCacheEntry* entry = prepared.Find(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->x, 512);
        EXPECT_EQ(entry->width, 512);
        EXPECT_EQ(entry->height, 384);
        EXPECT_FALSE(PassNeedsGrab(prepared, pass, camera));
        ReleaseGrabPassTextures();
    }
    DestroyTempRenderTexturePool();
}

// The camera module hands the current camera to grabs applied on their own.
TEST_F(GrabPassPreparationTest, TheGrabCameraIsTheCurrentCamera)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    GrabPassCamera grab;
    GetCameraManager().SetCurrentCamera(nullptr);
    EXPECT_FALSE(QueryCurrentGrabPassCamera(&grab));
    GetCameraManager().SetCurrentCamera(camera);
    ASSERT_TRUE(QueryCurrentGrabPassCamera(&grab));
    EXPECT_EQ(grab.viewport.width, kScreenWidth);
    EXPECT_EQ(grab.viewport.height, kScreenHeight);
    // Applied without prepared grabs, a grab pass now grabs into its texture.
    CreateTempRenderTexturePool();
    ShaderPassContext context;
    ApplyGrabPassImmediate(-1, context);
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 1u);
    ReleaseGrabPassTextures();
    GetCameraManager().SetCurrentCamera(nullptr);
    DestroyTempRenderTexturePool();
}
} // namespace
} // namespace cameratest
