// Two API devices made one after the other in one process: the OpenGL ES
// device over the test's context and the Metal device over the stand-in's
// own GL context, in both orders. Each must start from a clean state and
// leave none of its own behind for the next.
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/core/memory/MemoryManager.h"
#include "platform/eagl/Context.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/Device.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tools/datagen/MetalShaderSlice.h"

namespace mtl = plat::mtl;

namespace
{
const char* kColoredMetal = R"(
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
varying vec4 v_color;
void main() { gl_Position = _glesVertex; v_color = _glesColor; }
#endif
#ifdef FRAGMENT
precision mediump float;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
#endif
)";

// One OpenGL ES device's life: made, a quad drawn and read back, destroyed.
void DrawWithGLES(const char* when)
{
    SCOPED_TRACE(when);
    GfxDeviceGLES* device = CreateTestDeviceGLES();
    ASSERT_TRUE(device) << "llvmpipe gives the test its context";
    EXPECT_FALSE(GetGfxCaps().usesReverseZ) << "no depth convention of an earlier device";
    EXPECT_TRUE(GetGfxCaps().usesOpenGLDepthRange);
    device->BeginFrame();
    SetPlainStates(*device);
    CreateGpuProgramOutput output;
    GpuProgram* program = MakeProgram(*device, kColoredShader, &output);
    ASSERT_TRUE(program && output.parameters) << "the program compiles on this device's context";
    device->Clear(kGfxClearAll, kBlack, 1.0f, 0);
    device->SetShaders(program, output.parameters, nullptr);
    DrawQuad(*device, Quad(-1, -1, 0, 1, 0, kRed));
    EXPECT_TRUE(Near(ReadPixel(*device, 16, 32), {255, 0, 0, 255})) << ToString(ReadPixel(*device, 16, 32));
    EXPECT_TRUE(Near(ReadPixel(*device, 48, 32), {0, 0, 0, 255}));
    device->DestroyGpuProgram(program);
    // The device alone, as a back-end switch deletes it: no reset of the
    // capabilities record by the test.
    DeleteWithLabel(device, kMemGfxDevice);
}

struct MetalBackBuffer
{
    std::shared_ptr<mtl::Texture> color, depth;
    RenderSurfaceBase colorSurface, depthSurface;
};
MetalBackBuffer* s_MetalBackBuffer = nullptr;

bool MetalTestBackBuffer(RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    *color = &s_MetalBackBuffer->colorSurface;
    *depth = &s_MetalBackBuffer->depthSurface;
    return true;
}

int MetalTestApi()
{
    return 4;
}

GpuProgramMetal* MetalStage(GfxDeviceMetal& device, int type, const std::string& entry, const std::string& library)
{
    const std::vector<uint8_t> blob = MakeMetalProgramBlob(entry, library);
    CoreString source(kMemShader);
    source.assign(reinterpret_cast<const char*>(blob.data()), blob.size());
    CreateGpuProgramOutput out;
    return static_cast<GpuProgramMetal*>(device.CreateGpuProgram(type, source, out));
}

// One Metal device's life, the same quad in green.
void DrawWithMetal(const char* when)
{
    SCOPED_TRACE(when);
    plat::frameworks::SetPresent({"Metal"});
    ASSERT_TRUE(plat::frameworks::Load("Metal"));
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = MetalTestApi;
    hooks.getBackBufferMetal = MetalTestBackBuffer;
    SetGfxDeviceShellHooks(hooks);
    auto* device = static_cast<GfxDeviceMetal*>(CreateMetalGfxDevice());
    ASSERT_TRUE(device) << "llvmpipe gives the stand-in its GL";
    EXPECT_TRUE(GetGfxCaps().usesReverseZ);
    EXPECT_EQ(GetGfxCaps().gles.apiLevel, 0) << "no OpenGL ES block of an earlier device";
    s_MetalBackBuffer = new MetalBackBuffer();
    mtl::TextureDescriptor c = mtl::TextureDescriptor::Texture2D(mtl::kPixelFormatBGRA8Unorm, 64, 64, false);
    c.usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
    mtl::TextureDescriptor d = mtl::TextureDescriptor::Texture2D(mtl::kPixelFormatDepth32Float_Stencil8, 64, 64, false);
    d.usage = mtl::kTextureUsageRenderTarget;
    s_MetalBackBuffer->color = device->GetMetalDevice().newTexture(c);
    s_MetalBackBuffer->depth = device->GetMetalDevice().newTexture(d);
    for (RenderSurfaceBase* s : {&s_MetalBackBuffer->colorSurface, &s_MetalBackBuffer->depthSurface})
    {
        s->width = s->height = 64;
        s->api = 4;
    }
    s_MetalBackBuffer->colorSurface.metalTexture = s_MetalBackBuffer->color.get();
    s_MetalBackBuffer->depthSurface.colorSurface = false;
    s_MetalBackBuffer->depthSurface.metalTexture = s_MetalBackBuffer->depth.get();
    device->BeginFrame();
    RenderTargetSetup setup;
    setup.color[0] = device->GetBackBufferColorSurface();
    setup.depth = device->GetBackBufferDepthSurface();
    device->SetRenderTargets(setup);
    device->SetViewport(RectInt{0, 0, 64, 64});
    SetPlainStates(*device);

    MetalStageTranslation t;
    std::string error;
    ASSERT_TRUE(TranslateToMetal(kColoredMetal, "test.shader", &t, &error)) << error;
    GpuProgramMetal* vertex = MetalStage(*device, kShaderGpuProgramMetalVS, "vs_main", t.vertexLibrary);
    GpuProgramMetal* fragment = MetalStage(*device, kShaderGpuProgramMetalFS, "fs_main", t.fragmentLibrary);
    ASSERT_TRUE(vertex && fragment && vertex->IsSupported() && fragment->IsSupported());
    device->Clear(kGfxClearAll, kBlack, 1.0f, 0);
    device->SetShaders(vertex, &vertex->Parameters(), nullptr);
    device->SetShaders(fragment, &fragment->Parameters(), nullptr);
    DrawQuad(*device, Quad(-1, -1, 0, 1, 0, kGreen));
    EXPECT_TRUE(Near(ReadPixel(*device, 16, 32), {0, 255, 0, 255})) << ToString(ReadPixel(*device, 16, 32));
    EXPECT_TRUE(Near(ReadPixel(*device, 48, 32), {0, 0, 0, 255}));
    device->DestroyGpuProgram(vertex);
    device->DestroyGpuProgram(fragment);
    device->FinishCommands();
    DeleteWithLabel(device, kMemGfxDevice);
    delete s_MetalBackBuffer;
    s_MetalBackBuffer = nullptr;
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    plat::frameworks::SetPresent({"GameKit", "GameController"});
}
} // namespace

TEST(DeviceSuccession, OpenGLESThenMetalThenOpenGLES)
{
    DrawWithGLES("the first OpenGL ES device");
    DrawWithMetal("the Metal device after it");
    DrawWithGLES("the OpenGL ES device after the Metal one");
}

TEST(DeviceSuccession, MetalThenOpenGLESThenMetal)
{
    DrawWithMetal("the first Metal device");
    DrawWithGLES("the OpenGL ES device after it");
    DrawWithMetal("the Metal device after the OpenGL ES one");
}
