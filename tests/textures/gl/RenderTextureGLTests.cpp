// Render textures on llvmpipe: drawn and cleared into as targets, read back,
// then sampled by a second draw; mip levels as targets, multisampled
// textures resolved on leave, creation refusals, and the temporary pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/GrabPass.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/support/LogCapture.h"

namespace
{
// The literal joins the shared vertex half, a macro, with a fragment half that outputs the
// interpolated colour unchanged. A pixel read back can therefore be compared directly with the
// colour given to the quad.
const char* kVertexColour = GLESTEST_COLOR_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
#endif
)";

// Holds the two programs the tests draw with and the textures they make through Make. Tests use
// one graphics device and one set of capabilities, so whatever a test changes there it also puts
// back.
class RenderTextureGLTest : public GLESEngineDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        RegisterAllNativeClasses();
        // Looking up the class ID first keeps a record from being registered twice when another
        // suite in the same process, such as RenderTargetClientTest below, has done it already.
        for (TypeRecord* r : {&Texture::s_TypeRecord, &RenderTexture::s_TypeRecord})
            if (!TypeRegistry::FindByClassID(r->classID))
                TypeRegistry::RegisterType({r});
        // Runs after the registrations so that the indices take in the records added by the loop.
        TypeRegistry::BuildRuntimeTypeIndices();
    }
    void SetUpDevice() override
    {
        m_Colour = Program(kVertexColour);
        m_Sample = Program(kLevelZeroShader);
        CreateTempRenderTexturePool();
    }
    void TearDownDevice() override
    {
        // Temporaries belong to the pool and go with it. Textures from Make are unknown to the
        // pool, so the loop below destroys them by hand, while the frame is still open.
        DestroyTempRenderTexturePool();
        for (RenderTexture* t : m_Textures)
            Object::DestroyObject(t);
        m_Device->EndFrame();
    }
    // Returns a texture that has a size but no surfaces yet. Create makes those, or
    // SetActiveTarget on first use, so format, dimension and sample count must be set before
    // either. The fixture owns the result: a test may Release it but must not destroy it.
    RenderTexture* Make(int width, int height)
    {
        RenderTexture* t = CreateObjectFromCode<RenderTexture>(kMemTexture);
        t->SetWidth(width);
        t->SetHeight(height);
        m_Textures.push_back(t);
        return t;
    }
    // Fills a vertical strip of the current target. x0 and x1 are clip-space positions and the
    // height is always -1 to 1, so (-1, 0) is the left half and (-1, 1) the whole viewport. The
    // colour travels in the vertices, hence no property sheet.
    void DrawColour(float x0, float x1, const float colour[4])
    {
        m_Device->SetShaders(m_Colour, &static_cast<GlslGpuProgramGLES*>(m_Colour)->GetParameters(), nullptr);
        DrawQuad(*m_Device, Quad(x0, -1, x1, 1, 0, colour));
    }
    // Stretches the texture over the whole viewport of the current target. The texture must not be
    // that target itself, since OpenGL leaves sampling from a texture that is being drawn into
    // undefined.
    void DrawSampled(TextureID texture)
    {
        ShaderPropertySheet sheet;
        // The program finds its texture by the name _MainTex in the sheet, so the sheet has to be
        // filled before SetShaders is given it.
        sheet.SetTexture(FastPropertyName("_MainTex"), texture);
        m_Device->SetShaders(m_Sample, &static_cast<GlslGpuProgramGLES*>(m_Sample)->GetParameters(), &sheet);
        DrawQuad(*m_Device, Quad(-1, -1, 1, 1, 0, kBlack));
    }

    GpuProgram* m_Colour = nullptr;
    GpuProgram* m_Sample = nullptr;
    std::vector<RenderTexture*> m_Textures;
};

TEST_F(RenderTextureGLTest, DrawnIntoThenSampledByASecondDraw)
{
    // Width and height differ so that a viewport with the two swapped would fail the check below.
    RenderTexture* rt = Make(32, 16);
    // Nothing has called Create yet: making the texture a target creates it, as the next check
    // shows. The second argument is the mip level and the last one holds the flags.
    ASSERT_TRUE(RenderTexture::SetActiveTarget(rt, 0, -1, 0, 0));
    EXPECT_TRUE(rt->IsCreated());
    EXPECT_EQ(RenderTexture::GetActiveTexture(0), rt);
    EXPECT_EQ(m_Device->GetViewport(), (RectInt{0, 0, 32, 16}));
    ClearCurrentTarget(kGfxClearAll, kRed, 1.0f, 0);
    DrawColour(-1, 0, kGreen); // the left half
    // The edge between the halves lies at x = 16, so columns 4 and 28 are both far from it and
    // rounding at the edge can't change the answer.
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 4, 8), {0, 255, 0, 255})) << ToString(ReadPixel(*m_Device, 4, 8));
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 28, 8), {255, 0, 0, 255})) << ToString(ReadPixel(*m_Device, 28, 8));

    // A null texture selects the back buffer. It also takes rt out of use as a target, which has
    // to happen before the draw below samples it.
    ASSERT_TRUE(RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0));
    EXPECT_TRUE(m_Device->IsRenderingToBackBuffer());
    EXPECT_EQ(RenderTexture::GetActiveTexture(0), nullptr);
    EXPECT_EQ(m_Device->GetViewport(), (RectInt{0, 0, kBackBufferSize, kBackBufferSize}));
    ClearCurrentTarget(kGfxClearAll, kBlack, 1.0f, 0);
    DrawSampled(rt->GetTextureID());
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 8, 32), {0, 255, 0, 255})) << ToString(ReadPixel(*m_Device, 8, 32));
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 56, 32), {255, 0, 0, 255})) << ToString(ReadPixel(*m_Device, 56, 32));
    EXPECT_EQ(Texture::FindTextureByID(rt->GetTextureID()), rt);
    // 32 x 16 pixels of 4 colour bytes and 4 depth-and-stencil bytes.
    EXPECT_EQ(rt->GetMemoryEstimate(), 32 * 16 * 8);
}

TEST_F(RenderTextureGLTest, MipLevelsAsTargets)
{
    struct Case
    {
        bool mips;
        int level;
        int expectedSide;
    };
    // A 64-pixel side has levels 0 to 6. Level 5 is 64 >> 5 = 2 pixels wide; level 9 is past the
    // end and is held to the last, 1 pixel; -1 counts as level 0. Without mips there is just one
    // level, so asking for 5 still gives 64.
    const Case cases[] = {{false, 5, 64}, {true, 5, 2}, {true, 9, 1}, {true, -1, 64}};
    for (const Case& c : cases)
    {
        RenderTexture* rt = Make(64, 64);
        rt->SetMipMap(c.mips);
        rt->SetDepthFormat(kDepthFormatNone);
        ASSERT_TRUE(RenderTexture::SetActiveTarget(rt, c.level, -1, 0, 0));
        EXPECT_EQ(m_Device->GetViewport(), (RectInt{0, 0, c.expectedSide, c.expectedSide}))
            << c.mips << " level " << c.level;
    }
    // Leaves the last texture before teardown destroys it, because releasing an active texture
    // logs a message and forces a switch to the back buffer.
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
}

TEST_F(RenderTextureGLTest, AVolumeIsCreatedWithMipsUnlessTheDeviceExcludesThem)
{
    GraphicsCaps& caps = GetGfxCaps();
    if (!caps.has3DTextures || !caps.hasRenderTo3D || !caps.hasMipMappedRenderTextures)
        GTEST_SKIP() << "no mip-mapped volume render targets";
    // caps refers to the live capabilities that creation reads, so the device's own answer is kept
    // here and put back after the loop.
    const bool saved = caps.excludes3DRenderTextureMips;
    for (const bool excluded : {false, true})
    {
        caps.excludes3DRenderTextureMips = excluded;
        // The mip flag is taken while the texture is still 2D: creation decides for the volume.
        RenderTexture* rt = Make(16, 16);
        rt->SetMipMap(true);
        rt->SetDepthFormat(kDepthFormatNone);
        rt->SetDimension(kTexDim3D);
        rt->SetVolumeDepth(4);
        ASSERT_TRUE(rt->Create()) << excluded;
        // The count follows the 16-pixel sides, log2(16) + 1 = 5, and isn't held down by the depth
        // of 4. When the device excludes mips the flag set above is overruled and one level
        // remains.
        EXPECT_EQ(rt->GetMipmapCount(), excluded ? 1 : 5) << excluded; // 16, 8, 4, 2, 1
        rt->Release();
    }
    caps.excludes3DRenderTextureMips = saved;
}

TEST_F(RenderTextureGLTest, MultisampledTextureResolvesWhenLeft)
{
    if (GetGfxCaps().gles.maxSamples < 4)
        GTEST_SKIP() << "no 4-sample render targets";
    RenderTexture* rt = Make(16, 16);
    rt->SetAntiAliasing(64); // more than any device: the largest supported count is taken
    ASSERT_TRUE(rt->Create());
    // A multisampled texture has a second, single-sampled surface. Drawing goes to the colour
    // surface, and sampling reads the resolved one.
    ASSERT_NE(rt->GetResolvedSurface(), nullptr);
    EXPECT_GT(rt->GetColorSurface()->samples, 1);
    EXPECT_EQ(rt->GetMipmapCount(), 1);
    RenderTexture::SetActiveTarget(rt, 0, -1, 0, 0);
    ClearCurrentTarget(kGfxClearAll, kBlue, 1.0f, 0);
    // Leaving the target resolves it: the second draw samples blue.
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    DrawSampled(rt->GetTextureID());
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 32, 32), {0, 0, 255, 255})) << ToString(ReadPixel(*m_Device, 32, 32));
}

// In side-by-side single-pass stereo a new target gives each eye its viewport
// from the VR device's eye rectangle over the target: on a 64 x 32 target the
// left half (0, 0, 0.5, 1) is (0, 0, 32, 32) and a right part (0.51, 0.1,
// 0.49, 0.8) has edges 32.64 -> 33, 3.2 -> 3, 64 and 28.8 -> 29.
TEST_F(RenderTextureGLTest, SideBySideStereoTakesEachEyesViewportFromTheEyeRectangle)
{
    RenderTexture* target = Make(64, 32);
    ASSERT_TRUE(target->Create());
    // The query must be installed, and stereo switched on, before the target is set, because the
    // switch is what works out the two viewports.
    SetVREyeRectangleQuery(
        [](int32_t eye, RectFloat& r)
        {
            r = eye == 0 ? RectFloat{0.0f, 0.0f, 0.5f, 1.0f} : RectFloat{0.51f, 0.1f, 0.49f, 0.8f};
            return true;
        });
    m_Device->SetSinglePassStereo(1);
    RenderTexture::SetActiveTarget(target, 0, -1, 0, 0);
    // Read while stereo is still on and the target still set; the lines below undo both.
    const RectInt left = m_Device->GetStereoViewport(0), right = m_Device->GetStereoViewport(1);
    m_Device->SetSinglePassStereo(0);
    SetVREyeRectangleQuery(nullptr);
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(left.x, 0);
    EXPECT_EQ(left.y, 0);
    EXPECT_EQ(left.width, 32);
    EXPECT_EQ(left.height, 32);
    EXPECT_EQ(right.x, 33);
    EXPECT_EQ(right.y, 3);
    // Sizes are differences of rounded edges: 64 - 33 = 31 across and 29 - 3 = 26 up.
    EXPECT_EQ(right.width, 31);
    EXPECT_EQ(right.height, 26);
}

// The store hint reaches a multisampled target's colour and depth surfaces
// (4 to keep, 0 not to); a single-sampled target keeps its own.
TEST_F(RenderTextureGLTest, TheStoreHintMarksOnlyMultisampledSurfaces)
{
    if (GetGfxCaps().gles.maxSamples < 4)
        GTEST_SKIP() << "no 4-sample render targets";
    RenderTexture* many = Make(16, 16);
    many->SetAntiAliasing(4);
    RenderTexture* one = Make(16, 16);
    ASSERT_TRUE(many->Create() && one->Create());
    ASSERT_GT(many->GetColorSurface()->samples, 1);
    ASSERT_NE(many->GetDepthSurface(), nullptr);
    // 1 is neither of the values the hint writes, 4 or 0, so a write to this surface would show
    // whichever way the hint went.
    one->GetColorSurface()->storeAction = 1;
    struct Case
    {
        RenderTexture* texture;
        bool store;
        // A depth of -1 stands for a texture without a depth surface and skips that check.
        int32_t color, depth;
    } cases[] = {{many, true, 4, 4}, {many, false, 0, 0}, {one, true, 1, one->GetDepthSurface() ? 0 : -1}};
    for (const Case& c : cases)
    {
        // The order of the cases matters for the first texture: the hint sets 4 and then has to
        // bring the same surfaces back to 0.
        SetTargetStoreAction(c.texture, c.store);
        EXPECT_EQ(c.texture->GetColorSurface()->storeAction, c.color) << c.texture->GetColorSurface()->samples;
        if (c.depth >= 0)
        {
            EXPECT_EQ(c.texture->GetDepthSurface()->storeAction, c.depth) << c.store;
        }
    }
}

// The sample count is lowered until both the colour format's and the depth
// format's counts allow it; the device answers both per format.
TEST_F(RenderTextureGLTest, SamplesFollowTheColourAndDepthFormatsCounts)
{
    if (GetGfxCaps().gles.maxSamples < 4)
        GTEST_SKIP() << "no 4-sample render targets";
    GraphicsCaps& caps = GetGfxCaps();
    // The driver's answers: one sample always, and the maximum for 8-bit colour.
    EXPECT_NE(caps.colorSampleCountMasks[kRTFormatARGB32] & (uint64_t(1) << 1), 0u);
    // Bit n of a mask stands for n samples, so bit 1 means single-sampled and bit maxSamples the
    // largest count the device reports.
    EXPECT_NE(caps.colorSampleCountMasks[kRTFormatARGB32] & (uint64_t(1) << caps.gles.maxSamples), 0u);
    EXPECT_NE(caps.depthSampleCountMasks[kDepthFormatMin24bits_Stencil] & (uint64_t(1) << 1), 0u);
    // The driver's masks are kept here, since the loop overwrites the live ones, and are restored
    // at the end.
    const uint64_t color = caps.colorSampleCountMasks[kRTFormatARGB32];
    const uint64_t depth = caps.depthSampleCountMasks[kDepthFormatMin24bits_Stencil];
    struct Case
    {
        uint64_t color, depth;
        int expected;
    };
    // Each case asks for 4 samples. With colour allowing 1, 2 and 4 but depth just 1 and 2, 4
    // fails the depth mask and 2 passes both. In the last row colour allows 1 alone, so the count
    // goes all the way down.
    const Case cases[] = {
        {(1u << 1) | (1u << 2) | (1u << 4), (1u << 1) | (1u << 2), 2}, // the depth format stops at 2
        {(1u << 1) | (1u << 2), (1u << 1) | (1u << 2) | (1u << 4), 2}, // the colour format does
        {(1u << 1) | (1u << 4), (1u << 1) | (1u << 4), 4},
        {1u << 1, (1u << 1) | (1u << 4), 1},
    };
    for (const Case& c : cases)
    {
        // Make leaves the formats at their defaults, so replacing the entries of those two formats
        // is enough to steer creation.
        caps.colorSampleCountMasks[kRTFormatARGB32] = c.color;
        caps.depthSampleCountMasks[kDepthFormatMin24bits_Stencil] = c.depth;
        RenderTexture* rt = Make(16, 16);
        rt->SetAntiAliasing(4);
        ASSERT_TRUE(rt->Create());
        EXPECT_EQ(rt->GetColorSurface()->samples, c.expected) << c.color << " " << c.depth;
        // The description keeps the 4 that was asked for; the lowered count appears on the surface
        // alone.
        EXPECT_EQ(rt->GetAntiAliasing(), 4);
        rt->Release();
    }
    caps.colorSampleCountMasks[kRTFormatARGB32] = color;
    caps.depthSampleCountMasks[kDepthFormatMin24bits_Stencil] = depth;
}

TEST_F(RenderTextureGLTest, CreationRefusalsAndShrinking)
{
    GraphicsCaps& caps = GetGfxCaps();
    const int savedMax = caps.maxRenderTextureSize;
    // A low limit of 1024 makes the oversized cases behave the same on any driver, and keeps the
    // textures small.
    caps.maxRenderTextureSize = 1024;
    struct Case
    {
        int width, height, dimension;
        bool ok;
        int createdWidth, createdHeight;
        const char* message;
    };
    // 4096 x 2048 is halved on both sides until it fits: 2048 x 1024, then 1024 x 512. 3000 x 2000
    // is over the limit too, but its sides aren't powers of two and it is refused. The cube case
    // fails because 256 and 128 differ.
    const Case cases[] = {
        {0, 16, kTexDim2D, false, 0, 0, "RenderTexture.Create failed: width & height must be larger than 0"},
        {256, 128, kTexDimCUBE, false, 0, 0,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {4096, 2048, kTexDim2D, true, 1024, 512, nullptr},
        {3000, 2000, kTexDim2D, false, 0, 0, "RenderTexture.Create failed: requested size is too large."},
    };
    for (const Case& c : cases)
    {
        RenderTexture* rt = Make(c.width, c.height);
        rt->SetDepthFormat(kDepthFormatNone);
        rt->SetDimension(c.dimension);
        // Capturing starts after the setters and afresh for each case, so the first message is the
        // one Create logged.
        LogCapture log;
        EXPECT_EQ(rt->Create(), c.ok) << c.width << "x" << c.height;
        EXPECT_EQ(rt->IsCreated(), c.ok);
        if (c.ok)
        {
            // Shrinking rewrites the texture's own size, so callers who need the dimensions must
            // read them again after Create.
            EXPECT_EQ(rt->GetWidth(), c.createdWidth);
            EXPECT_EQ(rt->GetHeight(), c.createdHeight);
        }
        else
        {
            ASSERT_FALSE(log.messages.empty());
            EXPECT_EQ(log.messages[0], c.message);
        }
        rt->Release();
    }
    caps.maxRenderTextureSize = savedMax;
}

TEST_F(RenderTextureGLTest, ACreatedTextureKeepsItsDescription)
{
    RenderTexture* rt = Make(32, 32);
    rt->SetAntiAliasing(4);
    ASSERT_TRUE(rt->Create());
    // Captureless lambdas convert to plain function pointers, which lets each row carry its own
    // setter call.
    struct Case
    {
        void (*change)(RenderTexture&);
        const char* message; // null: silent
    };
    // The range check comes first: 0 samples gets the "Invalid" message although the texture is
    // already created. Repeating the current sample count or depth format is silent. The rows
    // share one texture, so each refused change must leave it as it was for the rows after it.
    const Case cases[] = {
        {[](RenderTexture& t) { t.SetWidth(64); }, "Setting width of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetHeight(64); },
         "Setting height of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetAntiAliasing(0); }, "Invalid antiAliasing value (must be at least 1)"},
        {[](RenderTexture& t) { t.SetAntiAliasing(4); }, nullptr},
        {[](RenderTexture& t) { t.SetAntiAliasing(2); },
         "Setting anti-aliasing of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetColorFormat(kRTFormatARGB32); },
         "Setting color format of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetDepthFormat(kDepthFormatMin24bits_Stencil); }, nullptr},
        {[](RenderTexture& t) { t.SetDepthFormat(kDepthFormatNone); },
         "Setting depth format of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetMipMap(false); },
         "Setting mipmap mode of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetSRGB(false); }, nullptr},
        {[](RenderTexture& t) { t.SetRenderTextureDesc(RenderTextureDesc()); },
         "Setting render texture desc of already created render texture is not supported!"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.change(*rt);
        if (c.message)
        {
            // Exactly one message is expected, so a setter that complained twice or passed the
            // change on to another complaining setter would fail.
            ASSERT_EQ(log.messages.size(), 1u) << c.message;
            EXPECT_EQ(log.messages[0], c.message);
        }
        else
            EXPECT_TRUE(log.messages.empty()) << log.Take();
    }
    // The refused setters must not have written their values before complaining.
    EXPECT_EQ(rt->GetWidth(), 32);
    EXPECT_EQ(rt->GetAntiAliasing(), 4);
    EXPECT_EQ(rt->GetDepthFormat(), kDepthFormatMin24bits_Stencil);
    // Release drops the surfaces but keeps the object and its description, so the size can be
    // changed and the texture created again.
    rt->Release();
    rt->SetWidth(64);
    EXPECT_EQ(rt->GetWidth(), 64) << "editable again once released";
}

TEST_F(RenderTextureGLTest, ReleasingTheActiveTextureFallsBackToTheBackBuffer)
{
    RenderTexture* rt = Make(8, 8);
    RenderTexture::SetActiveTarget(rt, 0, -1, 0, 0);
    // Capturing starts after the switch, so the single message counted below comes from Release.
    LogCapture log;
    rt->Release();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Releasing render texture that is set to be RenderTexture.active!");
    // Release itself moves the device to the back buffer; the test makes no switch of its own, and
    // no freed surface stays bound.
    EXPECT_TRUE(m_Device->IsRenderingToBackBuffer());
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_EQ(rt->GetMemoryEstimate(), 0);
}

TEST_F(RenderTextureGLTest, TemporariesAreReusedAndAgeOut)
{
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    RenderTexture* first =
        pool.GetTempBufferWithDefaults(32, 32, kDepthFormatMin24bits_Stencil, kRTFormatARGB32, 0, 1, 1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(first->GetHideFlags(), 61u);
    // The ID outlives the object. Once the pool has destroyed the texture its pointer can't be
    // used, but looking up the ID simply gives null.
    const InstanceID firstID = first->GetInstanceID();
    // Used as a target, then handed back and asked for again: the same texture.
    RenderTexture::SetActiveTarget(first, 0, -1, 0, 0);
    ClearCurrentTarget(kGfxClearAll, kGreen, 1.0f, 0);
    // The texture is left before it is handed back, so the pool never holds a free texture that is
    // still the current target.
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    pool.ReleaseTempBuffer(first);
    RenderTexture* again =
        pool.GetTempBufferWithDefaults(32, 32, kDepthFormatMin24bits_Stencil, kRTFormatARGB32, 0, 1, 1, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->GetSettings().m_WrapU, kTexWrapClamp);
    EXPECT_EQ(again->GetSettings().m_Aniso, 0);
    // Without a release in between: a second texture, numbered by the pool.
    RenderTexture* second =
        pool.GetTempBufferWithDefaults(32, 32, kDepthFormatMin24bits_Stencil, kRTFormatARGB32, 0, 1, 1, 0);
    ASSERT_NE(second, first);
    // Read after the request, so the count already includes the second texture and matches the
    // number in its name.
    const int secondNumber = pool.GetCreatedCount();
    EXPECT_EQ(std::string(second->GetName()), "TempBuffer " + std::to_string(secondNumber) + " 32x32");
    // Differing only in the mip flag still matches; differing in a compared bit does not.
    pool.ReleaseTempBuffer(second);
    // A handed-back texture stays alive in the pool's free list, so its description can still be
    // read here and serve as the pattern for the next request.
    RenderTextureDesc mips = second->GetRenderTextureDesc();
    mips.flags |= kRTFlagMipMap;
    EXPECT_EQ(pool.GetTempBufferByDesc(mips), second);
    pool.ReleaseTempBuffer(second);
    RenderTextureDesc randomWrite = second->GetRenderTextureDesc();
    randomWrite.flags |= kRTFlagRandomWrite;
    // The second texture is free at this point, yet it lacks the random-write flag, so the pool
    // has to make a new one.
    RenderTexture* third = pool.GetTempBufferByDesc(randomWrite);
    EXPECT_NE(third, second);
    pool.ReleaseTempBuffer(third);

    {
        LogCapture log;
        // The third texture was handed back just above and is no longer lent out, so this second
        // release is refused with a message rather than putting it in the free list twice.
        pool.ReleaseTempBuffer(third);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0], "Attempting to release RenderTexture that were not gotten as a temp buffer");
    }
    // A handed-back texture survives 15 ticks and is destroyed on the 16th;
    // a lent-out one never ages.
    for (int tick = 1; tick <= 15; ++tick)
        pool.ReleaseUnused(15);
    EXPECT_NE(InstanceIDToObject(second->GetInstanceID()), nullptr);
    pool.ReleaseUnused(15);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    EXPECT_EQ(pool.GetInUseCount(), 1u);
    EXPECT_EQ(InstanceIDToObject(firstID), first);
    pool.ReleaseTempBuffer(first);
    // The argument is the number of ticks a free texture may outlive. With 0 the first tick
    // already exceeds it, so the texture handed back one line earlier goes at once.
    pool.ReleaseUnused(0);
    EXPECT_EQ(InstanceIDToObject(firstID), nullptr) << "a scene load destroys every free texture";
}

// Sizes below 1 come from the current camera's pixel viewport: 0 takes it
// whole, -n divides it by n, and either below 1 replaces both.
TEST_F(RenderTextureGLTest, CameraRelativeSizesComeFromTheViewport)
{
    SetTempRenderTextureCameraViewportQuery(
        [](RectInt* viewport)
        {
            *viewport = RectInt{0, 0, 1024, 768};
            return true;
        });
    struct Case
    {
        int32_t width, height;
        int32_t expectedWidth, expectedHeight;
    };
    // With a 1024 x 768 viewport, -2 gives 1024 / 2 = 512 or 768 / 2 = 384, and 0 gives the full
    // side. In {100, 0} the 0 makes the whole size camera-relative, so the 100 is dropped and the
    // width is 1024.
    const Case cases[] = {{-2, 0, 512, 768}, {-2, -2, 512, 384}, {100, 0, 1024, 768}, {0, 0, 1024, 768}};
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        RenderTexture* rt =
            pool.GetTempBufferWithDefaults(c.width, c.height, kDepthFormatNone, kRTFormatARGB32, 0, 1, 1, 0);
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(rt->GetWidth(), c.expectedWidth);
        EXPECT_EQ(rt->GetHeight(), c.expectedHeight);
        // Handing each texture back before the next case lets the last two cases, which both come
        // to 1024 x 768, share one.
        pool.ReleaseTempBuffer(rt);
    }
    // With the query gone there is no viewport to measure by, so the request below returns null
    // and callers have to be ready for that.
    SetTempRenderTextureCameraViewportQuery(nullptr);
    EXPECT_EQ(pool.GetTempBufferWithDefaults(0, 32, kDepthFormatNone, kRTFormatARGB32, 0, 1, 1, 0), nullptr)
        << "no camera: no camera-relative size";
}

TEST_F(RenderTextureGLTest, StereoPairsComeFromThePool)
{
    RenderTextureDesc desc;
    desc.width = desc.height = 16;
    StereoRenderTexture single;
    single.Allocate(desc);
    ASSERT_FALSE(single.IsEmpty());
    // Without a VR usage in the description both eyes share a single texture, which therefore
    // counts once in the pool.
    EXPECT_EQ(single.GetEye(1), single.GetEye(0));
    {
        LogCapture log;
        RenderTexture* kept = single.GetEye(0);
        // A second Allocate is refused and the first texture kept. Replacing it would lose the
        // pointer needed to hand it back to the pool.
        single.Allocate(desc);
        EXPECT_EQ(log.messages, std::vector<std::string>({"StereoRenderTexture already allocated."}));
        EXPECT_EQ(single.GetEye(0), kept);
    }
    desc.vrUsage = 1;
    StereoRenderTexture pair;
    pair.Allocate(desc);
    EXPECT_NE(pair.GetEye(0), pair.GetEye(1));
    // One texture from single and two from pair. After both releases the count must be back at 0,
    // so a shared texture is returned once and not once per eye.
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 3u);
    pair.Release();
    single.Release();
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
    LogCapture log;
    StereoRenderTexture never;
    never.Release();
    EXPECT_EQ(log.messages,
              std::vector<std::string>({"Can't release a temp StereoRenderTexture that is not allocated."}));
}

// The camera query is a plain function without a context argument, so the camera it reports lives
// in this variable and is filled in by the test beforehand.
GrabPassCamera s_Camera;
bool TestCamera(GrabPassCamera* camera)
{
    *camera = s_Camera;
    return true;
}

// Reads what a grab published in the context's properties. A missing name fails the test but
// doesn't stop it, and the caller then gets a default TextureID.
TextureID GrabbedTexture(const ShaderPassContext& context, const char* name)
{
    TextureID id;
    int32_t dimension = 0;
    EXPECT_TRUE(context.properties.GetTexture(FastPropertyName(name), &id, &dimension)) << name;
    return id;
}

TEST_F(RenderTextureGLTest, GrabPassesCopyTheScreenBehind)
{
    s_Camera = GrabPassCamera();
    s_Camera.viewport = RectInt{0, 0, kBackBufferSize, kBackBufferSize};
    // The camera query and the apply function are hooks that must be installed before ApplyPass
    // runs a grab: one reports the viewport, the other does the copying.
    SetGrabPassCameraQuery(&TestCamera);
    SetGrabPassApplyFunction(&ApplyGrabPass);
    InitGrabPassStatics();
    SerializedPass unnamed, named;
    unnamed.m_Type = named.m_Type = kSerializedPassGrab;
    // The name decides both where the result is published and how often it is copied. The pass
    // without one publishes as _GrabTexture and copies each time it is applied.
    named.m_TextureName = "_Behind";
    ShaderLabPass* defaultGrab = ShaderLabPass::CreateGrab(unnamed);
    ShaderLabPass* namedGrab = ShaderLabPass::CreateGrab(named);
    ShaderPassContext context;
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);

    // Red left half, green right half, grabbed, then sampled over a black screen.
    DrawColour(-1, 0, kRed);
    DrawColour(0, 1, kGreen);
    defaultGrab->ApplyPass(0, nullptr, context, nullptr, nullptr, nullptr);
    const TextureID first = GrabbedTexture(context, "_GrabTexture");
    // The screen is wiped before sampling, so the red and green read below can only have come from
    // the grabbed copy.
    ClearCurrentTarget(kGfxClearAll, kBlack, 1.0f, 0);
    DrawSampled(first);
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 8, 32), {255, 0, 0, 255})) << ToString(ReadPixel(*m_Device, 8, 32));
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 56, 32), {0, 255, 0, 255})) << ToString(ReadPixel(*m_Device, 56, 32));

    // A second default grab copies again.
    DrawColour(-1, 1, kBlue);
    defaultGrab->ApplyPass(0, nullptr, context, nullptr, nullptr, nullptr);
    DrawColour(-1, 1, kBlack);
    DrawSampled(GrabbedTexture(context, "_GrabTexture"));
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 32, 32), {0, 0, 255, 255})) << ToString(ReadPixel(*m_Device, 32, 32));

    // Two grabs of one name copy once and share the texture.
    DrawColour(-1, 1, kGreen);
    namedGrab->ApplyPass(0, nullptr, context, nullptr, nullptr, nullptr);
    const TextureID behind = GrabbedTexture(context, "_Behind");
    // The screen is now red, but _Behind was already grabbed while it was green. Applying the pass
    // again must neither copy nor change the texture, so sampling it still gives green.
    DrawColour(-1, 1, kRed);
    namedGrab->ApplyPass(0, nullptr, context, nullptr, nullptr, nullptr);
    EXPECT_EQ(GrabbedTexture(context, "_Behind").m_ID, behind.m_ID);
    DrawSampled(behind);
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 32, 32), {0, 255, 0, 255})) << ToString(ReadPixel(*m_Device, 32, 32));

    // Grabbed textures are temporaries that stay lent out until this call, which is why the pool's
    // count returns to 0 after it.
    ReleaseGrabPassTextures();
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
    DeleteWithLabel(defaultGrab, kMemShader);
    DeleteWithLabel(namedGrab, kMemShader);
    SetGrabPassApplyFunction(nullptr);
    ResetGrabPassState();
}

TEST_F(RenderTextureGLTest, PreparedGrabsCopyWhenTheirPassIsApplied)
{
    InitGrabPassStatics();
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    GrabPassCamera camera;
    // The viewport starts 10 pixels left of the screen. Clipping moves its left edge to 0 and
    // takes those 10 pixels off the width, as the entry checks below show.
    camera.viewport = RectInt{-10, 0, kBackBufferSize, kBackBufferSize};
    ShaderPassContext context;
    {
        // The cache sits in its own block so that it is gone before the grab textures are released
        // at the end of the test.
        GrabPassCache cache(kMemShader);
        DrawColour(-1, 1, kRed);
        EXPECT_EQ(PrepareGrabPass(cache, -1, camera), 1);
        const GrabPassCacheEntry* entry = cache.Find(FastPropertyName("_GrabTexture").index);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->x, 0) << "a viewport left of the screen starts at 0";
        EXPECT_EQ(entry->width, kBackBufferSize - 10);
        // Drawn after preparing, copied when the pass is applied.
        DrawColour(-1, 1, kGreen);
        // Preparing recorded the rectangle while the screen was red; the copy is made here, after
        // green was drawn, so green is what must come back.
        ApplyGrabPassPrepared(-1, context, cache);
        DrawColour(-1, 1, kBlack);
        DrawSampled(GrabbedTexture(context, "_GrabTexture"));
        EXPECT_TRUE(Near(ReadPixel(*m_Device, 4, 32), {0, 255, 0, 255})) << ToString(ReadPixel(*m_Device, 4, 32));
    }
    // Into a render texture 801 wide, side-by-side stereo grabs half of it.
    RenderTexture* wide = Make(801, 8);
    RenderTexture::SetActiveTarget(wide, 0, -1, 0, 0);
    camera.stereoMode = 1;
    // The rectangle is measured on the current target, not on the camera's viewport, so wide has
    // to be active. Half of the odd width is rounded up: (801 + 1) / 2 = 401.
    EXPECT_EQ(GetGrabPassRect(camera), (RectInt{0, 0, 401, 8}));
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    ReleaseGrabPassTextures();
    ResetGrabPassState();
}

TEST_F(RenderTextureGLTest, ClearsUseTheDeviceOnlyWhenTheViewportCoversTheTarget)
{
    RenderTexture* big = Make(256, 256);
    big->SetMipMap(true);
    RenderTexture* small = Make(128, 128);
    struct Case
    {
        RenderTexture* target;
        int mip;
        bool covers;
    };
    // A 128-pixel viewport falls short of the 256-pixel level 0, fills the 128-pixel texture, and
    // fills level 1 of the big one, as 256 >> 1 = 128. The test is against the bound level, not
    // the texture's full size.
    const Case cases[] = {{big, 0, false}, {small, 0, true}, {big, 1, true}};
    for (const Case& c : cases)
    {
        RenderTexture::SetActiveTarget(c.target, c.mip, -1, 0, 0);
        // Has to follow the switch, because SetActiveTarget sets the viewport to the whole level.
        m_Device->SetViewport(RectInt{0, 0, 128, 128});
        EXPECT_EQ(ViewportCoversCurrentTarget(), c.covers) << c.target->GetWidth() << " mip " << c.mip;
    }
    // Without a clear shader a partial clear draws nothing: the old pixels stay.
    RenderTexture::SetActiveTarget(big, 0, -1, 0, 0);
    // The switch above restored the full viewport, so this clear covers the target and turns all
    // of it green before the partial one is tried.
    ClearCurrentTarget(kGfxClearAll, kGreen, 1.0f, 0);
    m_Device->SetViewport(RectInt{0, 0, 128, 128});
    ClearCurrentTarget(kGfxClearAll, kRed, 1.0f, 0);
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 4, 4), {0, 255, 0, 255})) << ToString(ReadPixel(*m_Device, 4, 4));
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
}

// A device whose clears touch only the viewport counts any viewport as
// covering; one that must draw its clears never uses the device clear (here,
// without a clear shader, nothing is drawn and the old pixels stay).
TEST_F(RenderTextureGLTest, TheDevicesClearFactsDecideBetweenTheDeviceClearAndADrawnOne)
{
    RenderTexture* big = Make(256, 256);
    RenderTexture::SetActiveTarget(big, 0, -1, 0, 0);
    m_Device->SetViewport(RectInt{0, 0, 128, 128});
    GetGfxCaps().clearsOnlyViewport = true;
    EXPECT_TRUE(ViewportCoversCurrentTarget());
    GetGfxCaps().clearsOnlyViewport = false;
    EXPECT_FALSE(ViewportCoversCurrentTarget());

    // A full viewport rules out the partial-clear case, so the flag set below is the one thing
    // that can stop the red clear.
    m_Device->SetViewport(RectInt{0, 0, 256, 256});
    ClearCurrentTarget(kGfxClearAll, kGreen, 1.0f, 0);
    GetGfxCaps().needsDrawnClears = true;
    ClearCurrentTarget(kGfxClearAll, kRed, 1.0f, 0);
    GetGfxCaps().needsDrawnClears = false;
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 4, 4), {0, 255, 0, 255})) << ToString(ReadPixel(*m_Device, 4, 4));
    // The same clear now goes through, which shows that the flag held it back before and not the
    // target or the viewport.
    ClearCurrentTarget(kGfxClearAll, kRed, 1.0f, 0);
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 4, 4), {255, 0, 0, 255})) << ToString(ReadPixel(*m_Device, 4, 4));
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
}

namespace
{
RenderTargetCameraState s_FakeCamera;
bool FakeCameraQuery(RenderTargetCameraState* state)
{
    *state = s_FakeCamera;
    return true;
}
} // namespace

TEST_F(RenderTextureGLTest, TheBackBufferAndStereoTexturesStartWithTheCamerasViewport)
{
    RenderTexture* texture = Make(64, 32);
    // Taken before the camera query is installed, so this is the plain back-buffer viewport that
    // the last checks expect to get back.
    const RectInt backBuffer = [&]
    {
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        return m_Device->GetViewport();
    }();
    struct Case
    {
        const char* name;
        bool toTexture;
        int32_t stereoMode;
        bool rendering;
        RectInt expected;
    };
    // The camera: normalized (0.25, 0.5, 0.5, 0.5), screen rectangle (10, 20, 30, 40), screen 100 x 50.
    // On the 64 x 32 texture the normalized rectangle is (16, 16, 32, 16).
    const Case cases[] = {
        {"texture, no stereo, camera drawing", true, 0, true, {0, 0, 64, 32}},
        {"texture, stereo, camera drawing", true, 1, true, {16, 16, 32, 16}},
        {"texture, stereo, no camera drawing", true, 2, false, {0, 0, 64, 32}},
        {"back buffer, camera drawing", false, 0, true, {10, 20, 30, 40}},
        {"back buffer, stereo camera drawing", false, 1, true, {10, 20, 30, 40}},
        {"back buffer, no camera drawing", false, 0, false, {0, 0, 100, 50}},
    };
    SetRenderTargetCameraQuery(&FakeCameraQuery);
    for (const Case& c : cases)
    {
        s_FakeCamera = RenderTargetCameraState();
        s_FakeCamera.stereoMode = c.stereoMode;
        s_FakeCamera.rendering = c.rendering;
        s_FakeCamera.normalizedRect = RectFloat{0.25f, 0.5f, 0.5f, 0.5f};
        s_FakeCamera.screenRect = RectInt{10, 20, 30, 40};
        s_FakeCamera.screenWidth = 100;
        s_FakeCamera.screenHeight = 50;
        // No case expects this viewport, so a switch that left the old one in place would fail.
        m_Device->SetViewport(RectInt{1, 1, 1, 1});
        RenderTexture::SetActiveTarget(c.toTexture ? texture : nullptr, 0, -1, 0, 0);
        const RectInt v = m_Device->GetViewport();
        EXPECT_TRUE(v.x == c.expected.x && v.y == c.expected.y && v.width == c.expected.width &&
                    v.height == c.expected.height)
            << c.name << ": " << v.x << "," << v.y << "," << v.width << "," << v.height;
    }
    // Keeping the viewport (flag bit 0) keeps it whatever the camera says.
    m_Device->SetViewport(RectInt{3, 4, 5, 6});
    // The last argument is the flags, here bit 0. The fake camera is still installed, so the kept
    // viewport shows that the flag outranks it.
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 1);
    EXPECT_EQ(m_Device->GetViewport().x, 3);
    EXPECT_EQ(m_Device->GetViewport().width, 5);
    // Without the camera module the back buffer starts whole.
    SetRenderTargetCameraQuery(nullptr);
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(m_Device->GetViewport().width, backBuffer.width);
    EXPECT_EQ(m_Device->GetViewport().height, backBuffer.height);
}

// Edges are rounded and the size is their difference, so neighbouring rectangles meet without a
// gap. In the first case the width is 3 - 0 = 3, where rounding 2.2 by itself would give 2. Halves
// go up, not away from zero: -1.5 becomes -1, where std::round would give -2.
TEST(RoundRectToViewportTest, EdgesRoundHalfUpFromTheFarEdge)
{
    struct Case
    {
        RectFloat in;
        RectInt out;
    };
    // (0.4, 0.5, 2.2, 2.0): x edges 0.4 -> 0 and 2.6 -> 3; y edges 0.5 -> 1 and 2.5 -> 3.
    // (-1.5, 0, 1, 0.49): x edges -1.5 -> -1 and -0.5 -> 0; y edges 0 -> 0 and 0.49 -> 0.
    const Case cases[] = {{{0.4f, 0.5f, 2.2f, 2.0f}, {0, 1, 3, 2}},
                          {{16.0f, 16.0f, 32.0f, 16.0f}, {16, 16, 32, 16}},
                          {{-1.5f, 0.0f, 1.0f, 0.49f}, {-1, 0, 1, 0}}};
    for (const Case& c : cases)
    {
        const RectInt r = RoundRectToViewport(c.in);
        EXPECT_TRUE(r.x == c.out.x && r.y == c.out.y && r.width == c.out.width && r.height == c.out.height)
            << r.x << "," << r.y << "," << r.width << "," << r.height;
    }
}

TEST_F(RenderTextureGLTest, BlitQuadCoversTheUnitSquareWithTheSourceRectangle)
{
    // The program writes the texture coordinate as colour, u in red and v in green, and passes
    // positions through unchanged. Reading a pixel thus shows which part of the source rectangle
    // the quad put there.
    GpuProgram* uv = MakeProgram(*m_Device, R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
out vec2 v_uv;
void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); v_uv = in_TEXCOORD0; }
#endif
#ifdef FRAGMENT
precision highp float;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = vec4(v_uv, 0.0, 1.0); }
#endif
)");
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    for (bool flip : {false, true})
    {
        ClearCurrentTarget(kGfxClearAll, kBlack, 1.0f, 0);
        m_Device->SetShaders(uv, &static_cast<GlslGpuProgramGLES*>(uv)->GetParameters(), nullptr);
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(FillBlitQuad(*m_Device, flip, RectFloat{0, 0, 1, 1}, chunk));
        // The mask names the position and first texture coordinate channels, the two inputs the
        // program above declares.
        DrawBlitQuad(*m_Device, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), chunk);
        // The quad spans clip space 0..1, the top-right quarter of the target.
        const std::array<int, 4> nearCorner = ReadPixel(*m_Device, 33, 33);
        // On a target 64 pixels a side the quad starts at pixel 32. Pixel 33 has its centre at
        // (33.5 - 32) / 32 = 0.047, about 12 of 255, and pixel 62 at 30.5 / 32 = 0.953, about 243.
        // The limits of 16 and 239 leave a little room around these.
        const std::array<int, 4> farCorner = ReadPixel(*m_Device, 62, 62);
        EXPECT_LT(nearCorner[0], 16);
        EXPECT_GT(farCorner[0], 239);
        if (flip)
        {
            // Flipping reverses v alone. Red is checked before this branch and must run the same
            // way in both passes.
            EXPECT_GT(nearCorner[1], 239) << "v runs 1 to 0";
            EXPECT_LT(farCorner[1], 16);
        }
        else
        {
            EXPECT_LT(nearCorner[1], 16);
            EXPECT_GT(farCorner[1], 239);
        }
        EXPECT_EQ(ReadPixel(*m_Device, 8, 8), (std::array<int, 4>{0, 0, 0, 255})) << "outside the quad";
    }
    m_Device->DestroyGpuProgram(uv);
}
// The same switches through the device's client on this thread (2) and the
// threaded client (1), which bind their own copies of the surfaces: what a
// switch says about the old contents must travel with the setup.
class RenderTargetClientTest : public GLESDeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    static void SetUpTestSuite()
    {
        RegisterAllNativeClasses();
        for (TypeRecord* r : {&Texture::s_TypeRecord, &RenderTexture::s_TypeRecord})
            if (!TypeRegistry::FindByClassID(r->classID))
                TypeRegistry::RegisterType({r});
        TypeRegistry::BuildRuntimeTypeIndices();
    }
    void StartUsing() override
    {
        // The client switch and the threading mode are read when the device is made, so both must
        // be set before MakeCurrentDevice.
        SetGfxClientForAnyRenderer(true);
        SetGfxThreadingMode(GetParam());
        ASSERT_TRUE(MakeCurrentDevice());
    }
    void SetUpDevice() override
    {
        // Goes through GetGfxDevice, the current device, so that the commands pass through the
        // client under test.
        GetGfxDevice().BeginFrame();
        SetPlainStates(GetGfxDevice());
    }
    void TearDownDevice() override
    {
        for (RenderTexture* t : m_Textures)
            Object::DestroyObject(t);
        GetGfxCaps().gles.clearDontCareAttachments = false;
    }
    void TearDown() override
    {
        // Without a device there is nothing to take down, so the base teardown and the resets are
        // skipped.
        if (!m_Device)
            return;
        // The base class takes the device down while its client and threading settings still hold;
        // they change back for later suites only afterwards.
        GLESDeviceTest::TearDown();
        SetGfxClientForAnyRenderer(false);
        SetGfxThreadingMode(3);
    }
    std::vector<RenderTexture*> m_Textures;
};

TEST_P(RenderTargetClientTest, ContentsThatNeedNotBeLoadedReachTheDevice)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* target = CreateObjectFromCode<RenderTexture>(kMemTexture);
    m_Textures.push_back(target);
    target->SetWidth(16);
    target->SetHeight(16);
    // The device clears what need not be loaded, as a tiling GPU's driver would.
    GetGfxCaps().gles.clearDontCareAttachments = true;
    struct Case
    {
        const char* what;
        uint32_t flags;
        std::array<int, 4> pixel;
    };
    // With no flags the red cleared on the first visit must still be there on the second. Flag 0x4
    // says the colour need not be loaded, so the device clears it and opaque black is read.
    const Case cases[] = {
        {"contents kept", 0, {255, 0, 0, 255}},
        {"colour need not be loaded", 0x4, {0, 0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        RenderTexture::SetActiveTarget(target, 0, -1, 0, 0);
        device.Clear(kGfxClearColor, kRed, 1.0f, 0);
        // Leaving and coming back makes the second visit a real switch, whose flags decide what
        // becomes of the red. Each case clears to red first, so neither depends on what the other
        // left.
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        RenderTexture::SetActiveTarget(target, 0, -1, 0, c.flags);
        const std::array<int, 4> pixel = ReadPixel(device, 8, 8);
        EXPECT_TRUE(Near(pixel, c.pixel)) << c.what << ": " << ToString(pixel);
    }
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
}

// Runs the test once per threading mode, 2 and then 1, and names the runs so that a failure tells
// which client it came from.
INSTANTIATE_TEST_SUITE_P(ThreadingModes, RenderTargetClientTest, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return info.param == 2 ? "client" : "threaded"; });
} // namespace
