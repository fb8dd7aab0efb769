// A frame drawn on the OpenGL ES test device directly, through the client on
// this thread and through the threaded client reads back the same bytes.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "engine/core/memory/MemoryManager.h"
#include "platform/eagl/Context.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
// The test context moves between this thread and the worker.
plat::eagl::Context* s_Context = nullptr;
bool MakeCurrent()
{
    return plat::eagl::Context::SetCurrent(s_Context);
}
void ReleaseCurrent()
{
    plat::eagl::Context::SetCurrent(nullptr);
}

// Clears, draws two overlapping quads with blending, a textured quad from an
// uploaded texture, an immediate-mode triangle, renders into a texture and
// reads the back buffer.
std::vector<uint8_t> DrawFrame(GfxDevice& d)
{
    d.BeginFrame();
    RenderTargetSetup back;
    back.color[0] = d.GetBackBufferColorSurface();
    back.depth = d.GetBackBufferDepthSurface();
    d.SetRenderTargets(back);
    d.SetViewport(RectInt{0, 0, kBackBufferSize, kBackBufferSize});
    const float clear[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    d.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    SetPlainStates(d);
    CreateGpuProgramOutput out;
    GpuProgram* colored = MakeProgram(d, kColoredShader, &out);
    d.SetShaders(colored, out.parameters, nullptr);
    const float red[4] = {1, 0, 0, 1};
    const float half[4] = {0, 1, 0, 0.5f};
    DrawQuad(d, Quad(-0.8f, -0.8f, 0.2f, 0.2f, 0, red));
    BlendStateDesc blend;
    blend.renderTarget[0].srcBlend = kBlendSrcAlpha;
    blend.renderTarget[0].dstBlend = kBlendOneMinusSrcAlpha;
    d.SetBlendState(d.CreateBlendState(blend));
    DrawQuad(d, Quad(-0.4f, -0.4f, 0.6f, 0.6f, 0, half));

    TextureID texture = GfxDevice::CreateTextureID();
    uint8_t pixels[4 * 4 * 4];
    for (int i = 0; i < 64; ++i)
        pixels[i] = uint8_t(i * 4);
    d.UploadTexture2D(texture, kTexDim2D, pixels, sizeof pixels, 4, 4, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                      0);
    TextureSamplerDesc sampling;
    sampling.filterMode = kTexFilterNearest;
    d.SetTextureParams(texture, kTexDim2D, sampling);
    SetPlainStates(d);
    CreateGpuProgramOutput texOut;
    GpuProgram* textured = MakeProgram(d, kTexturedShader, &texOut);
    d.SetShaders(textured, texOut.parameters, nullptr);
    GfxTextureParam bind;
    bind.textureID = texture;
    d.SetTextures(kShaderFragment, 1, &bind);
    const float white[4] = {1, 1, 1, 1};
    DrawQuad(d, Quad(0.3f, -0.9f, 0.9f, -0.3f, 0, white));

    d.SetShaders(colored, out.parameters, nullptr);
    d.ImmediateBegin(kPrimitiveTriangles);
    d.ImmediateColor(0, 0, 1, 1);
    d.ImmediateVertex(-0.9f, 0.5f, 0);
    d.ImmediateVertex(-0.5f, 0.5f, 0);
    d.ImmediateVertex(-0.7f, 0.9f, 0);
    d.ImmediateEnd();

    std::vector<uint8_t> capture(size_t(kBackBufferSize) * kBackBufferSize * 4);
    EXPECT_TRUE(d.CaptureScreenshot(0, 0, kBackBufferSize, kBackBufferSize, capture.data()));
    d.EndFrame();
    d.DeleteTexture(texture);
    d.DestroyGpuProgram(colored);
    d.DestroyGpuProgram(textured);
    d.FinishCommands();
    return capture;
}

TEST(ThreadedGLES, AFrameReadsBackTheSameBytesInTheThreeModes)
{
    std::vector<uint8_t> captures[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        GfxDeviceGLES* gles = CreateTestDeviceGLES();
        if (!gles)
            GTEST_SKIP() << "no OpenGL ES";
        s_Context = plat::eagl::Context::Current();
        GfxDeviceShellHooks hooks = GetGfxDeviceShellHooks();
        hooks.makeMainContextCurrentGLES = MakeCurrent;
        hooks.releaseCurrentContextGLES = ReleaseCurrent;
        SetGfxDeviceShellHooks(hooks);
        if (mode == 0)
            captures[mode] = DrawFrame(*gles);
        else
        {
            GfxDeviceClient* client =
                NewWithLabel(GfxDeviceClient, kMemGfxDevice, kMemGfxDevice,
                             mode == 2 ? GfxDeviceClient::kFlagThreaded : 0, GfxDeviceClient::kDefaultRingCapacity);
            client->SetRealDevice(gles, false);
            captures[mode] = DrawFrame(*client);
            DeleteWithLabel(client, kMemGfxDevice);
            // The context is current here again once the worker has stopped.
            EXPECT_EQ(plat::eagl::Context::Current(), s_Context);
        }
        DestroyTestDeviceGLES(gles);
    }
    // Hand-worked pixels of the direct frame: the clear colour in a corner
    // untouched by any draw, pure red where only the red quad lies.
    const auto at = [&](int x, int y) { return &captures[0][size_t(y * kBackBufferSize + x) * 4]; };
    EXPECT_EQ(at(63, 63)[0], 26);
    EXPECT_EQ(at(63, 63)[2], 76);
    EXPECT_EQ(at(10, 10)[0], 255);
    EXPECT_EQ(at(10, 10)[1], 0);
    EXPECT_EQ(captures[0], captures[1]);
    EXPECT_EQ(captures[0], captures[2]);
}
} // namespace
