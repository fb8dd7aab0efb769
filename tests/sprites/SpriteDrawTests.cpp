// A sprite's mesh uploaded through the OpenGL ES device on llvmpipe, held the
// way a render node holds it, and drawn; pixels read back.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/meshes/MeshBuffers.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/sprites/SpriteTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Shows the texture coordinate as red and green.
const char* kUvShader = GLESTEST_TEXTURED_VERTEX R"(#ifdef FRAGMENT
precision highp float;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = vec4(v_uv, 0.0, 1.0); }
#endif
)";

GfxDevice* MakeTestDevice()
{
    return CreateTestDeviceGLES();
}

int Expected(float coordinate)
{
    return int(std::lround(coordinate * 255.0f));
}
} // namespace

TEST(SpriteDraw, UploadedMeshDrawsWithItsTextureCoordinates)
{
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = [] { return 3; };
    SetGfxDeviceShellHooks(hooks);
    SetGfxDeviceFactory(&MakeTestDevice);
    if (!CreateGfxDevice())
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    SetPlainStates(device);
    GpuProgram* program = MakeProgram(device, kUvShader);
    ASSERT_TRUE(program && program->IsSupported());
    device.SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);

    {
        // Texels 0..32 x 0..64 of a 64x64 texture, 32 texels per unit, pivot at
        // the right edge: the mesh spans x -1..0 and y -1..1 (the left half of
        // the screen), u 0..0.5 and v 0..1.
        auto texture = MakeTexture(64, 64);
        auto sprite = MakeObject<Sprite>();
        sprite->Initialize(texture.get(), Rectf(0, 0, 32, 64), Vector2f(1, 0.5f), 0, 0, Vector4f(), false, 32, -1,
                           nullptr, nullptr);
        ASSERT_TRUE(sprite->PrepareRenderData(true));
        EXPECT_TRUE(sprite->IsRenderDataReady());
        SpriteRenderData& rd = sprite->GetRenderData();
        const MeshGPUBuffers* uploaded = rd.GetMeshBuffers();
        ASSERT_NE(uploaded->indexBuffer, nullptr);
        ASSERT_NE(uploaded->streams[0].buffer, nullptr);
        rd.UploadToGPU();
        EXPECT_EQ(rd.GetMeshBuffers(), uploaded) << "a second upload without change does nothing";

        // What a render node holds while it draws.
        MeshBuffers node;
        node.sharedMeshData = rd.AcquireMeshData();
        node.gpuBuffers = rd.AcquireMeshBuffers();
        // Rebuilding meanwhile makes new buffers; the node keeps drawing its own.
        rd.InvalidateGPUBuffers();
        sprite->PrepareRenderData(true);
        EXPECT_NE(rd.GetMeshBuffers(), node.gpuBuffers);

        MeshVertexStreams streams;
        DrawBuffersRange range;
        ASSERT_TRUE(MeshBuffers::GetSubMeshDrawRange(
            node, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), 0, streams, range));
        device.DrawBuffers(streams.indexBuffer, streams.streams, streams.streamCount, &range, 1, streams.declaration);
        for (int x : {4, 20})
            for (int y : {8, 40})
            {
                // Pixel centres: u = (x + 0.5) / 64 of the half-width quad's 0..0.5, v = (y + 0.5) / 64.
                const float u = (x + 0.5f) / 32.0f * 0.5f, v = (y + 0.5f) / 64.0f;
                EXPECT_TRUE(Near(ReadPixel(device, x, y), {Expected(u), Expected(v), 0, 255}))
                    << x << "," << y << " " << ToString(ReadPixel(device, x, y));
            }
        EXPECT_TRUE(Near(ReadPixel(device, 48, 32), {0, 0, 0, 255})) << "the right half stays clear";
        // The node is the last holder of the old buffers: it frees them.
        node.gpuBuffers->ReleaseAll(&device);
        MeshBuffers::Release(node);
    }

    device.DestroyGpuProgram(program);
    device.EndFrame();
    GetMeshVertexFormatManager().ForgetDeclarations();
    DestroyGfxDevice();
    SetGfxDeviceFactory(nullptr);
}
