// A texture whose pixels stay in a resource file: loading queues its upload,
// the device's per-frame upload step reads and uploads it, and it samples as
// the colour the file holds at its offset.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/textures/AsyncTextureUpload.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/CubemapArray.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/Texture2DArray.h"
#include "engine/textures/Texture3D.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/support/SerializeTestUtil.h"
#include "tests/support/TempDir.h"

namespace
{
// Run on the device directly (0), through the client on this thread (2) and
// through the threaded client (1): the threading mode the device is made in.
class StreamedTextureGLTest : public GLESDeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    void StartUsing() override
    {
        if (GetParam() != 0)
        {
            SetGfxClientForAnyRenderer(true);
            SetGfxThreadingMode(GetParam());
        }
        ASSERT_TRUE(MakeCurrentDevice());
    }
    void SetUpDevice() override
    {
        m_Used = &GetGfxDevice();
        CreateVirtualFileSystem();
        if (!AsyncReadManagerExists())
            CreateAsyncReadManager();
        InstallAsyncTextureUploadHooks();
        device().BeginFrame();
        SetPlainStates(device());
    }
    GfxDevice& device() { return *m_Used; }
    void TearDownDevice() override
    {
        DestroyAsyncUploadManager();
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
    }
    void TearDown() override
    {
        if (!m_Device)
            return;
        GLESDeviceTest::TearDown();
        SetGfxClientForAnyRenderer(false);
        SetGfxThreadingMode(3);
    }

    // Runs the device's upload step until the request is done.
    template <class T> void FinishUpload(T& texture)
    {
        AsyncUploadRequest* request = nullptr;
        int32_t ticket = 0;
        for (int frame = 0; frame < 200 && texture.GetPendingAsyncUpload(&request, &ticket); ++frame)
        {
            device().AsyncResourceUpload(2, 1, TextureID());
            device().FinishCommands();
            GetAsyncUploadManager().WaitForOldestRead();
        }
        ASSERT_FALSE(texture.GetPendingAsyncUpload(&request, &ticket));
    }
    // One full-screen draw of `lookup` through a `sampler` uniform bound to
    // the texture; the pixel at the centre.
    std::array<int, 4> Sample(const char* sampler, const char* lookup, TextureID texture, int dimension)
    {
        std::string source = GLESTEST_TEXTURED_VERTEX "#ifdef FRAGMENT\nuniform ";
        source.append(sampler);
        source.append(" _MainTex;\nin vec2 v_uv;\nout vec4 fragColor;\nvoid main() { fragColor = ");
        source.append(lookup);
        source.append("; }\n#endif\n");
        GpuProgram* program = MakeProgram(device(), source.c_str());
        if (!program)
            return {-1, -1, -1, -1};
        device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), texture, dimension);
        device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), &sheet);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
        const std::array<int, 4> pixel = ReadPixel(device(), 32, 32);
        device().DestroyGpuProgram(program);
        return pixel;
    }

    TempDir m_Dir;
    GfxDevice* m_Used = nullptr;
};

std::string Texels(int count, int r, int g, int b)
{
    std::string out;
    for (int i = 0; i < count; ++i)
    {
        out.push_back(char(r));
        out.push_back(char(g));
        out.push_back(char(b));
        out.push_back(char(255));
    }
    return out;
}

TEST_P(StreamedTextureGLTest, LoadedTextureUploadsItsFileBytesThroughTheFrameStep)
{
    // 16 bytes of something else, then a 4x4 RGBA32 image of one colour.
    std::string file(16, char(0x11));
    for (int i = 0; i < 16; ++i)
        file += std::string{char(200), char(40), char(90), char(255)};
    m_Dir.write("sharedassets0.resource", file);
    const std::string path = m_Dir.path + "/sharedassets0.resource";

    ObjectPtr<Texture2D> stored = MakeObject<Texture2D>();
    stored->Reset();
    ASSERT_TRUE(stored->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    stored->SetIsReadable(false);
    stored->SetStreamData(16, 64, path.c_str());
    const std::vector<uint8_t> bytes = WriteObject(*stored);

    ObjectPtr<Texture2D> loaded = MakeObject<Texture2D>();
    ASSERT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->GetStreamData().offset, 16u);
    EXPECT_EQ(loaded->GetStreamData().size, 64u);
    EXPECT_EQ(loaded->GetSharedData(), nullptr);
    loaded->GetSettingsForWrite().m_FilterMode = kTexFilterNearest;
    loaded->GetSettingsForWrite().m_MipBias = 0.25f;
    loaded->SetStoredColorSpaceNoApply(1);
    loaded->SetName("Flat");
    // The loading thread queues the stream's upload.
    loaded->AwakeFromLoadOnLoadingThread();

    AsyncUploadRequest* request = nullptr;
    int32_t ticket = 0;
    ASSERT_TRUE(loaded->GetPendingAsyncUpload(&request, &ticket));
    // What the texture puts in for a 2D kind: its id, name, size, the kind
    // flag 1 and count 0, the mip bias, the colour space and itself.
    EXPECT_EQ(request->textureID.m_ID, loaded->GetTextureID().m_ID);
    EXPECT_STREQ(request->name.c_str(), "Flat");
    EXPECT_EQ(request->width, 4);
    EXPECT_EQ(request->height, 4);
    EXPECT_EQ(request->kind, 1);
    EXPECT_EQ(request->count, 0);
    EXPECT_EQ(request->mipBias, 0.25f);
    EXPECT_EQ(request->colorSpace, 1);
    EXPECT_EQ(request->texture, loaded.get());
    // No slice: read, not uploaded.
    device().AsyncResourceUpload(0, 1, TextureID());
    device().FinishCommands();
    EXPECT_TRUE(loaded->GetPendingAsyncUpload(&request, &ticket));
    for (int frame = 0; frame < 200 && loaded->GetPendingAsyncUpload(&request, &ticket); ++frame)
    {
        device().AsyncResourceUpload(2, 1, TextureID());
        // The slice has run (on the worker when threaded) before the next read is waited for.
        device().FinishCommands();
        GetAsyncUploadManager().WaitForOldestRead();
    }
    ASSERT_FALSE(loaded->GetPendingAsyncUpload(&request, &ticket));
    // Awake on the main thread: the upload has finished.
    loaded->AwakeAfterLoad(kAwakeAfterFileLoad);

    GpuProgram* program = MakeProgram(device(), kHighpTexturedShader);
    ASSERT_NE(program, nullptr);
    device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
    ShaderPropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_MainTex"), loaded->GetTextureID());
    device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), &sheet);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    const std::array<int, 4> pixel = ReadPixel(device(), 32, 32);
    EXPECT_TRUE(Near(pixel, {200, 40, 90, 255})) << ToString(pixel);
    device().DestroyGpuProgram(program);
}

TEST_P(StreamedTextureGLTest, AStreamedCubemapUploadsItsSixFacesAsOneClampedCube)
{
    // Six 4x4 RGBA32 faces after 16 other bytes, face i of colour (40 i, 200, 255 - 40 i).
    std::string file(16, char(0x11));
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 16; ++i)
            file += std::string{char(40 * face), char(200), char(255 - 40 * face), char(255)};
    m_Dir.write("sharedassets0.resource", file);
    const std::string path = m_Dir.path + "/sharedassets0.resource";

    ObjectPtr<Cubemap> stored = MakeObject<Cubemap>();
    stored->Reset();
    ASSERT_TRUE(stored->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    stored->SetIsReadable(false);
    stored->SetStreamData(16, 6 * 64, path.c_str());
    const std::vector<uint8_t> bytes = WriteObject(*stored);

    ObjectPtr<Cubemap> loaded = MakeObject<Cubemap>();
    ASSERT_EQ(ReadObject(*loaded, bytes), bytes.size());
    loaded->GetSettingsForWrite().m_FilterMode = kTexFilterNearest;
    loaded->GetSettingsForWrite().m_WrapU = 2; // mirror: a cube clamps whatever it was given
    // The loading thread queues the stream's upload.
    loaded->AwakeFromLoadOnLoadingThread();

    AsyncUploadRequest* request = nullptr;
    int32_t ticket = 0;
    ASSERT_TRUE(loaded->GetPendingAsyncUpload(&request, &ticket));
    // Packed: mips in bits 0-7, dimension 8-11, wrap U, V, W at 18, 20, 22.
    EXPECT_EQ((request->packedDescription >> 8) & 15, uint32_t(kTexDimCUBE));
    EXPECT_EQ((request->packedDescription >> 18) & 63, 1u | 1u << 2 | 1u << 4);
    EXPECT_EQ(loaded->GetSettings().m_WrapU, 1);
    EXPECT_EQ(loaded->GetSettings().m_WrapV, 1);
    EXPECT_EQ(loaded->GetSettings().m_WrapW, 1);
    for (int frame = 0; frame < 200 && loaded->GetPendingAsyncUpload(&request, &ticket); ++frame)
    {
        device().AsyncResourceUpload(2, 1, TextureID());
        device().FinishCommands();
        GetAsyncUploadManager().WaitForOldestRead();
    }
    ASSERT_FALSE(loaded->GetPendingAsyncUpload(&request, &ticket));
    // Awake on the main thread: the upload has finished.
    loaded->AwakeAfterLoad(kAwakeAfterFileLoad);

    // Looked up towards -Y, the cube shows face 3.
    static const char* const kCubeShader = GLESTEST_TEXTURED_VERTEX GLESTEST_SAMPLING_FRAGMENT(
        "highp samplerCube", "texture(_MainTex, vec3(0.0, -1.0, 0.0))");
    GpuProgram* program = MakeProgram(device(), kCubeShader);
    ASSERT_NE(program, nullptr);
    device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
    ShaderPropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_MainTex"), loaded->GetTextureID(), kTexDimCUBE);
    device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), &sheet);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    const std::array<int, 4> pixel = ReadPixel(device(), 32, 32);
    EXPECT_TRUE(Near(pixel, {120, 200, 135, 255})) << ToString(pixel);
    device().DestroyGpuProgram(program);
}

// Two cubes of 2x2 RGBA32 faces after 8 other bytes; face f of cube c is
// (20 f, 100 c, 0, 255). Stored without its pixels, the array reads back with
// its faces' size from the description, queues its upload when woken, and
// samples face 3 of cube 1 looking towards -Y in layer 1.
TEST_P(StreamedTextureGLTest, AStreamedCubeArrayUploadsEveryFaceOfEveryCube)
{
    if (!GetGfxCaps().hasCubeArrayTextures)
        GTEST_SKIP() << "no cube-map arrays on this device";
    std::string file(8, char(0x11));
    for (int layer = 0; layer < 12; ++layer)
        for (int texel = 0; texel < 4; ++texel)
            file += std::string{char(20 * (layer % 6)), char(100 * (layer / 6)), char(0), char(255)};
    m_Dir.write("sharedassets0.resource", file);
    const std::string path = m_Dir.path + "/sharedassets0.resource";

    ObjectPtr<CubemapArray> stored = MakeObject<CubemapArray>();
    stored->Reset();
    ASSERT_TRUE(stored->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    stored->SetIsReadable(false);
    stored->SetStreamData(8, 12 * 16, path.c_str());
    const std::vector<uint8_t> bytes = WriteObject(*stored);

    ObjectPtr<CubemapArray> loaded = MakeObject<CubemapArray>();
    ASSERT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->GetData(), nullptr);
    EXPECT_EQ(loaded->GetImageSize(), 16u);
    EXPECT_EQ(loaded->GetStreamData().offset, 8u);
    // The loading thread queues the stream's upload.
    loaded->AwakeFromLoadOnLoadingThread();

    AsyncUploadRequest* request = nullptr;
    int32_t ticket = 0;
    ASSERT_TRUE(loaded->GetPendingAsyncUpload(&request, &ticket));
    EXPECT_EQ(request->imageCount, 12);
    EXPECT_EQ((request->packedDescription >> 8) & 15, uint32_t(kTexDimCubeArray));
    for (int frame = 0; frame < 200 && loaded->GetPendingAsyncUpload(&request, &ticket); ++frame)
    {
        device().AsyncResourceUpload(2, 1, TextureID());
        device().FinishCommands();
        GetAsyncUploadManager().WaitForOldestRead();
    }
    ASSERT_FALSE(loaded->GetPendingAsyncUpload(&request, &ticket));
    // Awake on the main thread: the upload has finished.
    loaded->AwakeAfterLoad(kAwakeAfterFileLoad);

    static const char* const kCubeArrayShader = R"(#version 320 es
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform highp samplerCubeArray _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, vec4(0.0, -1.0, 0.0, 1.0)); }
#endif
)";
    GpuProgram* program = MakeProgram(device(), kCubeArrayShader);
    ASSERT_NE(program, nullptr);
    device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
    ShaderPropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_MainTex"), loaded->GetTextureID(), kTexDimCubeArray);
    device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), &sheet);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    const std::array<int, 4> pixel = ReadPixel(device(), 32, 32);
    EXPECT_TRUE(Near(pixel, {60, 100, 0, 255})) << ToString(pixel);

    // Unloaded from the device, the cube array reads its file again.
    loaded->UnloadFromGfxDevice(false);
    EXPECT_FALSE(loaded->IsUploaded());
    loaded->UploadToGfxDevice();
    ASSERT_TRUE(loaded->GetPendingAsyncUpload(&request, &ticket)) << "the reload queues the stream";
    FinishUpload(*loaded);
    EXPECT_TRUE(loaded->IsUploaded());
    device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
    sheet.SetTexture(FastPropertyName("_MainTex"), loaded->GetTextureID(), kTexDimCubeArray);
    device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), &sheet);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    const std::array<int, 4> again = ReadPixel(device(), 32, 32);
    EXPECT_TRUE(Near(again, {60, 100, 0, 255})) << ToString(again);
    device().DestroyGpuProgram(program);
}

// A 4x4x3 RGBA32 volume with its three levels after 8 other bytes: level 0
// (48 texels) of (10, 20, 30), level 1 (2x2x1) of (100, 110, 120), level 2
// (1x1x1) of (200, 210, 220). The chain is 53 texels, 212 bytes: not a
// multiple of the depth, so the last level's bytes lie past depth x 70.
TEST_P(StreamedTextureGLTest, AStreamedVolumeUploadsItsWholeChainFromTheFile)
{
    if (!GetGfxCaps().has3DTextures)
        GTEST_SKIP() << "no volume textures on this device";
    std::string file(8, char(0x11));
    file.append(Texels(48, 10, 20, 30));
    file.append(Texels(4, 100, 110, 120));
    file.append(Texels(1, 200, 210, 220));
    m_Dir.write("sharedassets0.resource", file);
    const std::string path = m_Dir.path + "/sharedassets0.resource";

    ObjectPtr<Texture3D> stored = MakeObject<Texture3D>();
    stored->Reset();
    ASSERT_TRUE(stored->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    stored->SetIsReadable(false);
    stored->SetStreamData(8, 212, path.c_str());
    const std::vector<uint8_t> bytes = WriteObject(*stored);

    ObjectPtr<Texture3D> loaded = MakeObject<Texture3D>();
    ASSERT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->GetData(), nullptr);
    EXPECT_EQ(loaded->GetStreamData().offset, 8u);
    EXPECT_EQ(loaded->GetStreamData().size, 212u);
    EXPECT_TRUE(loaded->HasDataOnDiskOrInMemory());
    loaded->GetSettingsForWrite().m_FilterMode = kTexFilterNearest;
    // The loading thread queues the stream's upload.
    loaded->AwakeFromLoadOnLoadingThread();

    AsyncUploadRequest* request = nullptr;
    int32_t ticket = 0;
    ASSERT_TRUE(loaded->GetPendingAsyncUpload(&request, &ticket));
    EXPECT_EQ(request->imageCount, 3);
    // A volume: kind flag 0 and its mip count (4, 2, 1: three levels).
    EXPECT_EQ(request->kind, 0);
    EXPECT_EQ(request->count, 3);
    EXPECT_EQ(request->texture, loaded.get());
    EXPECT_EQ((request->packedDescription >> 8) & 15, uint32_t(kTexDim3D));
    EXPECT_EQ(request->packedDescription & 255, 3u);
    FinishUpload(*loaded);
    // Awake on the main thread: the upload has finished.
    loaded->AwakeAfterLoad(kAwakeAfterFileLoad);
    EXPECT_TRUE(loaded->IsUploaded());

    const struct
    {
        const char* lookup;
        std::array<int, 4> expected;
    } cases[] = {
        {"textureLod(_MainTex, vec3(0.4, 0.6, 0.5), 0.0)", {10, 20, 30, 255}},
        {"textureLod(_MainTex, vec3(0.4, 0.6, 0.5), 1.0)", {100, 110, 120, 255}},
        {"textureLod(_MainTex, vec3(0.4, 0.6, 0.5), 2.0)", {200, 210, 220, 255}},
    };
    for (const auto& c : cases)
    {
        const std::array<int, 4> pixel = Sample("highp sampler3D", c.lookup, loaded->GetTextureID(), kTexDim3D);
        EXPECT_TRUE(Near(pixel, c.expected)) << c.lookup << ": " << ToString(pixel);
    }
}

// Three 2x2 RGBA32 slices with two levels each, stored slice by slice after
// 4 other bytes: slice s has level 0 of (60 s, 10, 0) and level 1 of
// (60 s, 200, 0). The device takes level by level, so the file's order must
// be regathered before the upload.
TEST_P(StreamedTextureGLTest, AStreamedArrayTakesEachSlicesChainFromTheFile)
{
    if (!GetGfxCaps().has2DArrayTextures)
        GTEST_SKIP() << "no array textures on this device";
    std::string file(4, char(0x11));
    for (int slice = 0; slice < 3; ++slice)
    {
        file.append(Texels(4, 60 * slice, 10, 0));
        file.append(Texels(1, 60 * slice, 200, 0));
    }
    m_Dir.write("sharedassets0.resource", file);
    const std::string path = m_Dir.path + "/sharedassets0.resource";

    ObjectPtr<Texture2DArray> stored = MakeObject<Texture2DArray>();
    stored->Reset();
    ASSERT_TRUE(stored->InitTexture(2, 2, 3, kTexFormatRGBA32, true));
    stored->SetIsReadable(false);
    stored->SetStreamData(4, 60, path.c_str());
    const std::vector<uint8_t> bytes = WriteObject(*stored);

    ObjectPtr<Texture2DArray> loaded = MakeObject<Texture2DArray>();
    ASSERT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->GetData(), nullptr);
    EXPECT_EQ(loaded->GetStreamData().size, 60u);
    loaded->GetSettingsForWrite().m_FilterMode = kTexFilterNearest;
    // The loading thread queues the stream's upload.
    loaded->AwakeFromLoadOnLoadingThread();

    AsyncUploadRequest* request = nullptr;
    int32_t ticket = 0;
    ASSERT_TRUE(loaded->GetPendingAsyncUpload(&request, &ticket));
    EXPECT_EQ(request->imageCount, 3);
    EXPECT_EQ(request->imageSize, 20u);
    EXPECT_EQ((request->packedDescription >> 8) & 15, uint32_t(kTexDim2DArray));
    FinishUpload(*loaded);
    // Awake on the main thread: the upload has finished.
    loaded->AwakeAfterLoad(kAwakeAfterFileLoad);

    const struct
    {
        const char* lookup;
        std::array<int, 4> expected;
    } cases[] = {
        {"textureLod(_MainTex, vec3(0.5, 0.5, 0.0), 0.0)", {0, 10, 0, 255}},
        {"textureLod(_MainTex, vec3(0.5, 0.5, 1.0), 0.0)", {60, 10, 0, 255}},
        {"textureLod(_MainTex, vec3(0.5, 0.5, 2.0), 1.0)", {120, 200, 0, 255}},
        {"textureLod(_MainTex, vec3(0.5, 0.5, 1.0), 1.0)", {60, 200, 0, 255}},
    };
    for (const auto& c : cases)
    {
        const std::array<int, 4> pixel =
            Sample("highp sampler2DArray", c.lookup, loaded->GetTextureID(), kTexDim2DArray);
        EXPECT_TRUE(Near(pixel, c.expected)) << c.lookup << ": " << ToString(pixel);
    }

    // Unloaded from the device, the texture reads its file again.
    loaded->UnloadFromGfxDevice(false);
    EXPECT_FALSE(loaded->IsUploaded());
    loaded->UploadToGfxDevice();
    ASSERT_TRUE(loaded->GetPendingAsyncUpload(&request, &ticket));
    FinishUpload(*loaded);
    const std::array<int, 4> again =
        Sample("highp sampler2DArray", cases[2].lookup, loaded->GetTextureID(), kTexDim2DArray);
    EXPECT_TRUE(Near(again, cases[2].expected)) << ToString(again);
}

INSTANTIATE_TEST_SUITE_P(ThreadingModes, StreamedTextureGLTest, ::testing::Values(0, 2, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? "direct" : info.param == 2 ? "client" : "threaded";
                         });
} // namespace
