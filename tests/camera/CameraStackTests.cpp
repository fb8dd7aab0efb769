// Camera stacks: consecutive enabled cameras with the same target and
// viewport share a stack; each stack's state picks whether it draws into its
// target texture, the back buffer or an intermediate texture, and in which
// colour format; the built-in temporary of index 1 is the active target and
// is never borrowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/objects/GameManager.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "tests/camera/CameraTestSupport.h"

namespace
{
using namespace cameratest;

// Checks how cameras are grouped into stacks, which kind of target and colour format a stack gets,
// how numbered temporaries are looked up, and how a camera changes lists with its target. The
// fixture carries the shared state: a settings object registered on first use, the textures handed
// to tests, and a copy of the device capabilities. Two tests are tables whose rows overwrite that
// state or build a new stack, then compare one result. Global state changed through the helpers
// stays changed until TearDown puts it back.
class CameraStackTest : public SceneFixture
{
protected:
    void TearDown() override
    {
        // Unregistered before it is destroyed, so the manager table never holds a pointer to a
        // dead object. The settings stay null in tests that never call UseTierHDR.
        SetGameManager(kManagerGraphicsSettings, nullptr);
        if (m_Settings)
            Object::DestroyObject(m_Settings);
        for (RenderTexture* t : m_Textures)
            Object::DestroyObject(t);
        // RenderableFormats writes into the global capabilities; without this copy back, later
        // tests would run with its reduced format table.
        GetGfxCaps() = m_SavedCaps;
        SceneFixture::TearDown();
    }
    // Project settings whose first tier has HDR on (mode 1 or 2) or off.
    void UseTierHDR(bool on, int32_t mode = 1)
    {
        // Created once and kept: further calls only rewrite the tier's two fields, which lets a
        // table switch HDR from row to row.
        if (!m_Settings)
        {
            m_Settings = CreateObjectFromCode<GraphicsSettings>(kMemDefault);
            SetGameManager(kManagerGraphicsSettings, m_Settings);
        }
        m_Settings->m_TierSettings[0].useHDR = on;
        m_Settings->m_TierSettings[0].hdrMode = mode;
    }
    // Replaces the whole table instead of adding to it: after {2, 8, 22}, a call with {2, 8}
    // leaves 22 unrenderable. Each format is used as an index, so it must lie below
    // kRTFormatCount.
    void RenderableFormats(std::initializer_list<int32_t> formats)
    {
        for (int32_t f = 0; f < kRTFormatCount; ++f)
            GetGfxCaps().renderTextureFormatCaps[f] = 0;
        for (int32_t f : formats)
            GetGfxCaps().renderTextureFormatCaps[f] = kFormatUsageRender;
    }
    // The fixture keeps the texture and destroys it in TearDown, so a test must not destroy it
    // itself.
    RenderTexture* NewTexture(int32_t colorFormat, int32_t antiAliasing = 1)
    {
        RenderTexture* t = CreateObjectFromCode<RenderTexture>(kMemTexture);
        t->SetColorFormat(colorFormat);
        t->SetAntiAliasing(antiAliasing);
        m_Textures.push_back(t);
        return t;
    }
    GraphicsSettings* m_Settings = nullptr;
    std::vector<RenderTexture*> m_Textures;
    // Copied while the fixture is being constructed, thus before a test body can change the
    // capabilities.
    GraphicsCaps m_SavedCaps = GetGfxCaps();
};

// Copies the IDs into plain nested vectors, keeping the order of stacks and of cameras within
// them, so one comparison covers both grouping and order.
std::vector<std::vector<InstanceID>> StackIds(const dynamic_array<CameraStack>& stacks)
{
    std::vector<std::vector<InstanceID>> out;
    for (const CameraStack& s : stacks)
        out.emplace_back(s.cameras.begin(), s.cameras.end());
    return out;
}

TEST_F(CameraStackTest, ConsecutiveCamerasWithTheSameViewportAndTargetShareAStack)
{
    Camera* a = MakeOrthographicCamera("A");
    Camera* b = MakeOrthographicCamera("B");
    Camera* off = MakeOrthographicCamera("Off");
    off->SetEnabled(false);
    Camera* c = MakeOrthographicCamera("C");
    c->SetNormalizedViewportRect({0, 0, 0.5f, 1});
    Camera* d = MakeOrthographicCamera("D");
    // Forcing a texture is not part of the key; it shows up as needsIntermediate on the stack that
    // holds D.
    d->SetForceIntoRT(true);
    dynamic_array<InstanceID> order(kMemTempAlloc);
    for (Camera* cam : {a, b, off, c, d})
        order.push_back(cam->GetInstanceID());
    dynamic_array<CameraStack> stacks(kMemTempAlloc);
    BuildCameraStacks(order, stacks);
    // The disabled camera is left out; D matches A's key but follows C, so it
    // starts a stack of its own.
    const InstanceID A = a->GetInstanceID(), B = b->GetInstanceID(), C = c->GetInstanceID(), D = d->GetInstanceID();
    EXPECT_EQ(StackIds(stacks), (std::vector<std::vector<InstanceID>>{{A, B}, {C}, {D}}));
    ASSERT_EQ(stacks.size(), 3u);
    EXPECT_EQ(stacks[0].needsIntermediate, 0);
    EXPECT_EQ(stacks[2].needsIntermediate, 1);
    // Cameras want HDR by default; without the tier's HDR no stack keeps it.
    EXPECT_EQ(stacks[0].hdr, 0);
    UseTierHDR(true);
    // The same array is passed again; the check on index 0 holds only if the build replaces the
    // earlier stacks, whose hdr was 0, instead of appending to them.
    BuildCameraStacks(order, stacks);
    EXPECT_EQ(stacks[0].hdr, 1);
}

TEST_F(CameraStackTest, TheStackStatePicksItsTargetKind)
{
    RenderTexture* ldr = NewTexture(kRTFormatARGB32);
    RenderTexture* hdr = NewTexture(kRTFormatARGBHalf);
    RenderTexture* depth = NewTexture(kRTFormatDepth);
    RenderTexture* multisampled = NewTexture(kRTFormatARGB32, 4);
    // Serves only as a non-null address for the key, and is declared outside the loop so it
    // outlives each state that sees it.
    RenderSurfaceBase explicitSurface;
    struct Case
    {
        const char* what;
        RenderTexture* target;
        int32_t explicitColors;
        bool intermediate, hdr, deferred;
        StackTargetKind kind;
    };
    // The forced flag matters only when drawing to the screen: with no target it gives an
    // intermediate, but with the 8-bit texture or explicit buffers the stack still draws straight
    // into them. HDR needs an intermediate for the 8-bit texture, but not for the half-float or
    // depth one.
    const Case cases[] = {
        {"forward to the screen", nullptr, 0, false, false, false, kStackTargetBackBuffer},
        {"forced into a texture", nullptr, 0, true, false, false, kStackTargetIntermediate},
        {"HDR to the screen", nullptr, 0, false, true, false, kStackTargetIntermediate},
        {"deferred to the screen", nullptr, 0, false, false, true, kStackTargetIntermediate},
        {"forward into explicit buffers", nullptr, 1, true, false, false, kStackTargetTexture},
        {"deferred into explicit buffers", nullptr, 1, false, false, true, kStackTargetIntermediate},
        {"into a texture", ldr, 0, true, false, false, kStackTargetTexture},
        {"HDR into an 8-bit texture", ldr, 0, false, true, false, kStackTargetIntermediate},
        {"HDR into a half-float texture", hdr, 0, false, true, false, kStackTargetTexture},
        {"HDR into a depth texture", depth, 0, false, true, false, kStackTargetTexture},
        {"deferred into a multisampled texture", multisampled, 0, false, false, true, kStackTargetIntermediate},
        {"forward into a multisampled texture", multisampled, 0, false, false, false, kStackTargetTexture},
    };
    for (const Case& c : cases)
    {
        // Stack and state are new for each row, and no camera is added, so the kind has to follow
        // from the key and the three flags alone.
        CameraStack stack;
        stack.key.targetTexture = c.target;
        stack.key.explicitColorCount = c.explicitColors;
        stack.key.colorSurfaces[0] = c.explicitColors ? &explicitSurface : nullptr;
        stack.needsIntermediate = c.intermediate;
        stack.hdr = c.hdr;
        stack.deferred = c.deferred;
        CameraStackRenderingState state;
        state.Begin(stack, true);
        EXPECT_EQ(state.GetTargetKind(), c.kind) << c.what;
    }
}

TEST_F(CameraStackTest, TheIntermediateColourFormatFollowsTheTiersHDRMode)
{
    struct Case
    {
        const char* what;
        bool tierHDR;
        int32_t mode;
        // The lists' backing arrays live as long as the table, because they are initialised
        // directly inside its braces. A Case copied somewhere longer-lived would be left with a
        // dangling list.
        std::initializer_list<int32_t> renderable;
        bool hdr;
        uint32_t flags;
        int32_t format;
    };
    // Traced fallbacks: mode 2 wants 22, takes 2 when 22 is not renderable, and with neither
    // available ends at 8. With the tier's HDR off, 8 is chosen although 2 is renderable. The last
    // row gets 7 although 7 is not in its list, so that default does not depend on the table.
    const Case cases[] = {
        {"HDR, mode 1", true, 1, {2, 8, 22}, true, 1, 2},
        {"HDR, mode 2", true, 2, {2, 8, 22}, true, 1, 22},
        {"HDR, mode 2 without its format", true, 2, {2, 8}, true, 1, 2},
        {"HDR without any float format", true, 1, {8}, true, 0, 8},
        {"camera HDR, tier HDR off", false, 1, {2, 8}, true, 0, 8},
        {"no HDR, 10-bit format allowed", true, 1, {2, 8}, false, 0, 8},
        {"no HDR, flag bit 0 asks for the default", true, 1, {2, 8}, false, 1, 7},
        {"no HDR, no 10-bit format", true, 1, {2}, false, 0, 7},
    };
    for (const Case& c : cases)
    {
        // Both are set for every row, since the previous row's tier and format table would
        // otherwise still apply.
        UseTierHDR(c.tierHDR, c.mode);
        RenderableFormats(c.renderable);
        EXPECT_EQ(ChooseStackColorFormat(c.hdr, false, c.flags), c.format) << c.what;
    }
}

TEST_F(CameraStackTest, BuiltinTemporaryOneIsTheActiveTargetAndNeverBorrowed)
{
    CreateTempRenderTexturePool();
    {
        // The inner block ends the state's life before the pool is destroyed.
        CameraStackRenderingState state;
        EXPECT_EQ(state.GetTemporary(1, 16, 16, 0, 0, 0, 0, 1), RenderTexture::GetActiveTexture(0));
        // A count of zero shows that index 1 was answered without the pool creating a texture.
        EXPECT_EQ(GetTempRenderTexturePool()->GetCreatedCount(), 0);
        // The two indices just outside the range, -1 and kTemporaryCount, give null.
        EXPECT_EQ(state.GetTemporary(-1, 16, 16, 0, 0, 0, 0, 1), nullptr);
        EXPECT_EQ(state.GetTemporary(CameraStackRenderingState::kTemporaryCount, 16, 16, 0, 0, 0, 0, 1), nullptr);
    }
    DestroyTempRenderTexturePool();
}

// A camera given a target texture moves to the off-screen list, and back
// to the on-screen list when the target is taken away.
TEST_F(CameraStackTest, SettingATargetMovesTheCameraBetweenTheLists)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    RenderTexture* target = NewTexture(kRTFormatARGB32);
    const InstanceID id = camera->GetInstanceID();
    // Searches by instance ID. Both lists are checked after each change, which catches a camera
    // added to one but not removed from the other.
    auto listed = [id](const dynamic_array<InstanceID>& list)
    { return std::find(list.begin(), list.end(), id) != list.end(); };
    camera->SetTargetBuffersFromTexture(target);
    EXPECT_TRUE(listed(GetCameraManager().GetOffscreenCameras()));
    EXPECT_FALSE(listed(GetCameraManager().GetOnscreenCameras()));
    EXPECT_EQ(camera->GetTargetBufferTexture(0), target);
    EXPECT_EQ(camera->GetTargetTextureID(), target->GetInstanceID());
    // Also leaves the camera without a reference to the texture by the time TearDown destroys it.
    camera->SetTargetBuffersFromTexture(nullptr);
    EXPECT_FALSE(listed(GetCameraManager().GetOffscreenCameras()));
    EXPECT_TRUE(listed(GetCameraManager().GetOnscreenCameras()));
    EXPECT_EQ(camera->GetTargetBufferTexture(0), nullptr);
    // An ID of 0 means no target.
    EXPECT_EQ(camera->GetTargetTextureID(), 0);
}
} // namespace
