// Clears, draw-buffer selection, blits and the framebuffer description on
// llvmpipe: what reaches the driver (counted through the resolver) and the
// pixels that come out.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
// One recorded glBlitFramebuffer call. Both rectangles keep the argument order x0, y0, x1, y1, so
// they hold corners, not a width and height.
struct Blit
{
    GLint source[4], destination[4];
    GLenum filter;
};
// The member initialisers matter: assigning Calls{} zeroes the counters and empties the vectors,
// which is how the tests start a fresh count just before the call they examine.
struct Calls
{
    int clears = 0, clearColors = 0, drawBuffers = 0;
    std::vector<std::array<bool, 4>> colorMasks;
    std::vector<Blit> blits;
    std::vector<GLenum> readBuffers;
};
// Lives at namespace scope because the GL entry points are plain function pointers and carry no
// context argument through which a fixture could be reached.
Calls g_Calls;

// The entry points that the counting functions forward to. They are template arguments of the
// hooks below and must be filled in before a counting function runs.
PFNGLCLEARPROC g_Clear;
PFNGLCLEARCOLORPROC g_ClearColor;
PFNGLCOLORMASKPROC g_ColorMask;
PFNGLBLITFRAMEBUFFERPROC g_BlitFramebuffer;
PFNGLREADBUFFERPROC g_ReadBuffer;
PFNGLDRAWBUFFERSPROC g_DrawBuffers;

// Records first, then forwards with unchanged arguments, so a test can check both the number of
// calls and the pixels they produce. The other counting functions follow the same pattern.
void GL_APIENTRY CountClear(GLbitfield m)
{
    ++g_Calls.clears;
    g_Clear(m);
}
void GL_APIENTRY CountClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    ++g_Calls.clearColors;
    g_ClearColor(r, g, b, a);
}
void GL_APIENTRY CountColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
{
    // GLboolean is an integer type; comparing with zero turns a nonzero value into true and avoids
    // a narrowing conversion inside the braces.
    g_Calls.colorMasks.push_back({r != 0, g != 0, b != 0, a != 0});
    g_ColorMask(r, g, b, a);
}
void GL_APIENTRY CountBlitFramebuffer(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1,
                                      GLint dy1, GLbitfield mask, GLenum filter)
{
    // The buffer mask is forwarded but not recorded, so the tests can't tell from this record
    // which buffers were copied.
    g_Calls.blits.push_back({{sx0, sy0, sx1, sy1}, {dx0, dy0, dx1, dy1}, filter});
    g_BlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
}
void GL_APIENTRY CountReadBuffer(GLenum b)
{
    // Values are kept in call order, which lets a test tell the selection before a blit from the
    // restore after it.
    g_Calls.readBuffers.push_back(b);
    g_ReadBuffer(b);
}
void GL_APIENTRY CountDrawBuffers(GLsizei n, const GLenum* b)
{
    ++g_Calls.drawBuffers;
    g_DrawBuffers(n, b);
}

// The entry points the suite counts (or fakes).
const GlProcHook kCounted[] = {
    {"glClear", WrapInto<g_Clear, &CountClear>},
    {"glClearColor", WrapInto<g_ClearColor, &CountClearColor>},
    {"glColorMask", WrapInto<g_ColorMask, &CountColorMask>},
    {"glBlitFramebuffer", WrapInto<g_BlitFramebuffer, &CountBlitFramebuffer>},
    {"glReadBuffer", WrapInto<g_ReadBuffer, &CountReadBuffer>},
    {"glDrawBuffers", WrapInto<g_DrawBuffers, &CountDrawBuffers>},
};

class ClearsBlitsGLESTest : public GLESDeviceTest
{
protected:
    GLProcResolver Resolver() override { return HookedResolver<kCounted>; }
    void SetUpDevice() override
    {
        SetPlainStates(*m_Device);
        // Comes after the plain states are set, so the GL calls that step makes don't show up in a
        // test's counts.
        g_Calls = Calls{};
    }
};

TEST_F(ClearsBlitsGLESTest, AnEmptyClearSendsNothingAndAnAlphaClearWritesAlphaAlone)
{
    GLESApi& api = m_Device->GetApi();
    const float base[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    api.Clear(0, base, false, 0, 1.0f);
    api.Clear(0, base, true, 0, 1.0f);
    EXPECT_EQ(g_Calls.clears, 0);
    EXPECT_EQ(g_Calls.clearColors, 0);
    EXPECT_TRUE(g_Calls.colorMasks.empty());

    // Fills the target with known values, 51, 102, 153 and 204 in bytes, so that the later clear
    // can be seen to change alpha from 204 to about 26 and nothing else.
    api.Clear(GL_COLOR_BUFFER_BIT, base, false, 0, 1.0f);
    // A mask of red alone beforehand: the alpha clear still leaves every channel writable.
    api.SetColorMask(kColorWriteR);
    g_Calls = Calls{};
    const float white[4] = {1.0f, 1.0f, 1.0f, 0.1f};
    api.Clear(GL_COLOR_BUFFER_BIT, white, true, 0, 1.0f);
    // Exactly two mask calls in this order: alpha alone for the clear, then all channels. The red
    // mask set earlier is not put back.
    const std::vector<std::array<bool, 4>> masks = {{false, false, false, true}, {true, true, true, true}};
    EXPECT_EQ(g_Calls.colorMasks, masks);
    EXPECT_EQ(g_Calls.clears, 1);
    // 0.2, 0.4, 0.6 kept; alpha 0.1 written.
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 10, 10), {51, 102, 153, 26})) << ToString(ReadPixel(*m_Device, 10, 10));
}

// The alpha-only clear sends its colour masks itself: whatever the cache
// believes and whatever outside code left, it writes alpha alone and leaves
// every channel writable.
TEST_F(ClearsBlitsGLESTest, TheAlphaClearSendsItsMasksWhateverTheCacheBelieves)
{
    GLESApi& api = m_Device->GetApi();
    struct Row
    {
        const char* name;
        uint8_t cached;              // what the cache was told
        std::array<bool, 4> outside; // what outside code then set directly
    };
    const Row rows[] = {
        {"cache alpha alone, driver all", kColorWriteA, {true, true, true, true}},
        {"cache all, driver none", kColorWriteAll, {false, false, false, false}},
        {"cache red, driver green", kColorWriteR, {false, true, false, false}},
    };
    const float base[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    const float clear[4] = {1.0f, 1.0f, 1.0f, 0.1f};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The previous row ended with a green clear, so the base colour must reach all four
        // channels again before this row's pixels mean anything.
        api.SetColorMask(kColorWriteAll);
        api.Clear(GL_COLOR_BUFFER_BIT, base, false, 0, 1.0f);
        // The cache is told first and the driver changed directly afterwards, bypassing
        // SetColorMask, so the two disagree. In the first row, trusting the cache would skip the
        // alpha mask and the clear would write 255 to red, green and blue.
        api.SetColorMask(row.cached);
        api.glColorMask(row.outside[0], row.outside[1], row.outside[2], row.outside[3]);
        g_Calls = Calls{};
        api.Clear(GL_COLOR_BUFFER_BIT, clear, true, 0, 1.0f);
        const std::vector<std::array<bool, 4>> masks = {{false, false, false, true}, {true, true, true, true}};
        EXPECT_EQ(g_Calls.colorMasks, masks);
        EXPECT_TRUE(Near(ReadPixel(*m_Device, 10, 10), {51, 102, 153, 26})) << ToString(ReadPixel(*m_Device, 10, 10));
        // Every channel writable afterwards: a plain clear changes them all.
        const float green[4] = {0, 1, 0, 1};
        api.Clear(GL_COLOR_BUFFER_BIT, green, false, 0, 1.0f);
        EXPECT_TRUE(Near(ReadPixel(*m_Device, 10, 10), {0, 255, 0, 255})) << ToString(ReadPixel(*m_Device, 10, 10));
    }
}

TEST_F(ClearsBlitsGLESTest, AScaledResolveWithoutScaledBlitsGoesThroughTheIntermediate)
{
    // Checked before any surface is created, so a skipped run leaves nothing to destroy.
    if (GetGfxCaps().gles.maxSamples < 4 || GetGfxCaps().gles.hasScaledMultisampleBlit)
        GTEST_SKIP() << "needs 4x multisampling without scaled resolves";
    // The surfaces differ in both sample count and size, 32x32 with 4 samples against 16x16 with
    // one, so the resolve has to average samples and scale as well.
    RenderSurfaceBase* msaa =
        m_Device->CreateRenderColorSurface(TextureID(), 32, 32, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* half =
        m_Device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderTargetSetup rt;
    rt.color[0] = msaa;
    m_Device->SetRenderTargets(rt);
    const float black[4] = {0, 0, 0, 1};
    m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
    GpuProgram* colored = MakeProgram(*m_Device, kColoredShader);
    m_Device->SetShaders(colored, &static_cast<GlslGpuProgramGLES*>(colored)->GetParameters(), nullptr);
    // Red covers the left half and green the right, so a mirrored or misplaced copy would show in
    // the two pixels read at the end.
    DrawQuad(*m_Device, Quad(-1, -1, 0, 1, 0, kRed));
    DrawQuad(*m_Device, Quad(0, -1, 1, 1, 0, kGreen));
    g_Calls = Calls{};
    m_Device->ResolveColorSurface(msaa, half);
    // A fatal check, because the references below index both entries.
    ASSERT_EQ(g_Calls.blits.size(), 2u);
    const Blit& first = g_Calls.blits[0];
    const Blit& second = g_Calls.blits[1];
    // OpenGL ES wants matching rectangles when the source is multisampled, so the first blit
    // resolves at full size with nearest filtering. The second then shrinks the single-sample
    // result from 32 to 16 with linear filtering.
    EXPECT_EQ(std::vector<GLint>(first.source, first.source + 4), (std::vector<GLint>{0, 0, 32, 32}));
    EXPECT_EQ(std::vector<GLint>(first.destination, first.destination + 4), (std::vector<GLint>{0, 0, 32, 32}));
    EXPECT_EQ(first.filter, GLenum(GL_NEAREST));
    EXPECT_EQ(std::vector<GLint>(second.source, second.source + 4), (std::vector<GLint>{0, 0, 32, 32}));
    EXPECT_EQ(std::vector<GLint>(second.destination, second.destination + 4), (std::vector<GLint>{0, 0, 16, 16}));
    EXPECT_EQ(second.filter, GLenum(GL_LINEAR));
    RenderTargetSetup read;
    read.color[0] = half;
    m_Device->SetRenderTargets(read);
    // Column 3 of the half-size surface comes from source columns 6 and 7, inside red; column 12
    // comes from 24 and 25, inside green. Both stay clear of the blended edge at column 8.
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 3, 8), {255, 0, 0, 255})) << ToString(ReadPixel(*m_Device, 3, 8));
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 12, 8), {0, 255, 0, 255})) << ToString(ReadPixel(*m_Device, 12, 8));
    m_Device->DestroyGpuProgram(colored);
    m_Device->DestroyRenderSurface(msaa);
    m_Device->DestroyRenderSurface(half);
}

TEST_F(ClearsBlitsGLESTest, BlitsSelectTheReadBufferAndRestoreIt)
{
    GLESApi& api = m_Device->GetApi();
    const GLuint back = api.GetFramebufferBinding(0);
    GLuint target = 0, color = 0;
    color = api.CreateRenderbuffer(1, kFormatR8G8B8A8_UNorm, 8, 8);
    api.glGenFramebuffers(1, &target);
    api.BindFramebuffer(0, target);
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    // The read buffer is state of the bound framebuffer, so the original one is bound again before
    // its value is queried.
    api.BindFramebuffer(0, back);
    const GLint before = api.GetInteger(GL_READ_BUFFER);
    g_Calls = Calls{};
    // Selection 3 is colour attachment 0; from the default framebuffer it reads the back buffer.
    api.BlitFramebuffer(back, 3, target, 0, 0, 0, 8, 8, 0, 0, 8, 8, 0);
    ASSERT_EQ(g_Calls.readBuffers.size(), 2u);
    // Framebuffer 0 has no colour attachments and names its colour buffer GL_BACK; a framebuffer
    // object needs GL_COLOR_ATTACHMENT0. The expectation covers a test device of either kind.
    EXPECT_EQ(g_Calls.readBuffers[0], back == 0 ? GLenum(GL_BACK) : GLenum(GL_COLOR_ATTACHMENT0));
    EXPECT_EQ(g_Calls.readBuffers[1], GLenum(before));
    EXPECT_EQ(api.GetFramebufferBinding(0), back);
    // Selection 1 keeps the read buffer as it is.
    g_Calls = Calls{};
    api.BlitFramebuffer(back, 1, target, 0, 0, 0, 8, 8, 0, 0, 8, 8, 0);
    EXPECT_TRUE(g_Calls.readBuffers.empty());
    EXPECT_EQ(g_Calls.blits.size(), 1u);
    // One draw buffer at an OpenGL ES level still goes through the array call.
    g_Calls = Calls{};
    const GLenum attachment = GL_COLOR_ATTACHMENT0;
    // Draw buffers also belong to the bound framebuffer, and GL_COLOR_ATTACHMENT0 is valid for a
    // framebuffer object but not for framebuffer 0.
    api.BindFramebuffer(0, target);
    api.SetDrawBuffers(1, &attachment);
    EXPECT_EQ(g_Calls.drawBuffers, 1);
    api.BindFramebuffer(0, back);
    api.DeleteFramebuffer(&target, back);
    api.DeleteRenderbuffer(&color);
    // Deleting overwrites the caller's variable with -1 rather than 0, so the old name can't be
    // reused by accident.
    EXPECT_EQ(color, GLuint(-1));
    EXPECT_TRUE(CheckGLError(api, "blit test", __FILE__, __LINE__));
}

TEST_F(ClearsBlitsGLESTest, TheFramebufferDescriptionReadsTheBoundTarget)
{
    // The test back buffer: RGBA8 colour with 24-bit depth and 8-bit stencil, one sample.
    const GLESFramebufferInfo info = m_Device->GetApi().GetFramebufferInfo(GetGfxCaps());
    EXPECT_EQ(info.redBits, 8);
    EXPECT_EQ(info.greenBits, 8);
    EXPECT_EQ(info.blueBits, 8);
    EXPECT_EQ(info.alphaBits, 8);
    EXPECT_EQ(info.depthBits, 24);
    EXPECT_EQ(info.stencilBits, 8);
    // GL reports zero samples, not one, for a target without multisampling.
    EXPECT_EQ(info.samples, 0);
    EXPECT_EQ(info.coverageSamples, 0);
}
} // namespace
