// Procedural materials generated in-process on the real device: a graph of a
// two-colour gradient and a tinted value noise is linked, computed and
// uploaded; texels read back from the device and from the readable copy
// match values worked by hand; an input change recomputes only the output
// it alters; the generated-texture cache serves a second material of the
// same hash and a damaged cache file is refused and computed again; a
// memory budget below an output's size is reported; and the loading
// behaviours decide what is on the device after load and after a request.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/cache/CachingManager.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "engine/textures/procedural/SubstanceSystem.h"
#include "platform/proceduralkit/ProceduralKit.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace
{
namespace pk = proceduralkit;

constexpr uint32_t kSizeInputUID = 30, kTintInputUID = 31;
constexpr uint32_t kGradientUID = 100, kNoiseUID = 200;

// Gradient red -> blue along x; noise (2 cells across, seed 0) blended half
// and half with the "tint" input. The other graph of the same shape makes a
// solid green and the tint alone, so what it computes is told apart from
// what a cache holds for the first.
std::vector<uint8_t> TestAssembly(bool other = false)
{
    pk::Graph g;
    if (other)
        g.nodes.push_back({pk::kOpGradient, {}, {0, 1, 0, 1, 0, 1, 0, 1, 0}});
    else
        g.nodes.push_back({pk::kOpGradient, {}, {1, 0, 0, 1, 0, 0, 1, 1, 0}});
    g.nodes.push_back({pk::kOpValueNoise, {}, {2, 0}});
    g.nodes.push_back({pk::kOpInputValue, {}, {float(kTintInputUID)}});
    g.nodes.push_back({pk::kOpBlend, {1, 2}, {other ? 1.0f : 0.5f}});
    g.outputs.push_back({kGradientUID, 0, "gradient"});
    g.outputs.push_back({kNoiseUID, 3, "noise"});
    pk::GraphInput size{kSizeInputUID, pk::kInputInt2, "$outputsize", {2, 2, 0, 0}, false};
    pk::GraphInput tint{kTintInputUID, pk::kInputFloat4, "tint", {1, 1, 1, 1}, false};
    g.inputs = {size, tint};
    return pk::WriteAssembly(g);
}

SubstanceInput MakeInput(const char* name, int32_t internalType, uint32_t index, uint32_t uid,
                         std::initializer_list<float> value, std::initializer_list<uint32_t> altered)
{
    SubstanceInput in;
    in.name = name;
    in.internalType = internalType;
    in.internalIndex = index;
    in.internalIdentifier = uid;
    std::copy(value.begin(), value.end(), in.value.scalar);
    for (uint32_t a : altered)
        in.alteredTexturesUID.Insert(a);
    return in;
}

// The asset cache over a folder of the test's own.
AssetCache* s_Cache = nullptr;
const SubstanceCacheServices kServices = {
    [](const CoreString& name) { return s_Cache->GetFolderPath(name, true); },
    [](const CoreString& f, uint64_t* t, dynamic_array<CoreString>* p) { return ReadFolderInfoFile(f, t, p); },
    [](const CoreString& f, const dynamic_array<CoreString>& p, uint64_t t) { return WriteFolderInfoFile(f, p, t); },
    [](const CoreString& path, uint64_t size) { s_Cache->AddEntry(path, size); },
    [](const CoreString& folder, uint64_t time) { s_Cache->Touch(folder, time); },
    [](uint64_t size) { return s_Cache->FreeSpace(int64_t(size)); },
    &GetCacheTimeNow,
};

class ProceduralMaterialGL : public GLESEngineDeviceTest
{
protected:
    void SetUp() override
    {
        InitFastPropertyNames();
        ShaderModuleInitialize();
        RegisterAllNativeClasses();
        for (TypeRecord* r : {&Texture::s_TypeRecord, &Texture2D::s_TypeRecord})
            if (!TypeRegistry::FindByClassID(r->classID))
                TypeRegistry::RegisterType({r});
        if (!TypeRegistry::FindByClassID(kClassID_Material))
            RegisterMaterialClass();
        if (!TypeRegistry::FindByClassID(kClassID_ProceduralMaterial))
            RegisterProceduralClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        CreateVirtualFileSystem();
        GLESEngineDeviceTest::SetUp();
    }
    void SetUpDevice() override
    {
        m_Cache = new AssetCache(kMemDefault);
        m_Cache->SetPath(CoreString(m_Dir.path.c_str()));
        m_Cache->SetMaximumSize(int64_t(1) << 30);
        m_Cache->StartReadingIndex(false);
        s_Cache = m_Cache;
        SetSubstanceCacheServices(&kServices);
        m_System = CreateProceduralMaterialManager();
        m_Package = CreateObjectFromCode<SubstanceArchive>();
        m_Package->SetAssembly(TestAssembly());
        m_OtherPackage = CreateObjectFromCode<SubstanceArchive>();
        m_OtherPackage->SetAssembly(TestAssembly(true));
    }
    void TearDownDevice() override
    {
        for (Object* o : m_Objects)
            Object::DestroyObject(o);
        Object::DestroyObject(m_Package);
        Object::DestroyObject(m_OtherPackage);
        DestroyProceduralMaterialManager();
        SetSubstanceCacheServices(nullptr);
        m_Cache->Release();
    }
    void TearDown() override
    {
        if (!m_Device)
            return;
        GLESEngineDeviceTest::TearDown();
        DestroyVirtualFileSystem();
    }

    // A material as loading makes one: textures for the gradient and the
    // noise (RAW outputs with their own alpha), then woken.
    ProceduralMaterial* MakeMaterial(int32_t behavior, uint32_t flags = 0, uint8_t hashByte = 7,
                                     bool bakedGradient = false, SubstanceArchive* package = nullptr)
    {
        return MakeMaterialOf(
            package ? package : m_Package,
            {MakeInput("$outputsize", pk::kInputInt2, 0, kSizeInputUID, {2, 2}, {kGradientUID, kNoiseUID}),
             MakeInput("tint", pk::kInputFloat4, 1, kTintInputUID, {1, 1, 1, 1}, {kNoiseUID})},
            {kGradientUID, kNoiseUID}, behavior, flags, hashByte, bakedGradient);
    }
    ProceduralMaterial* MakeMaterialOf(SubstanceArchive* package, std::vector<SubstanceInput> inputs,
                                       std::vector<uint32_t> outputs, int32_t behavior, uint32_t flags = 0,
                                       uint8_t hashByte = 7, bool bakedGradient = false)
    {
        auto* m = CreateObjectStorage<ProceduralMaterial>(kMemBaseObject, kCreateObjectDefault);
        Object::AssignNewInstanceID(m);
        m->Reset();
        m->SetName("Tiles");
        m->SetPackage(package);
        ProceduralMaterialData& d = m->GetData();
        d.prototypeName = "tiles";
        d.loadingBehavior = behavior;
        d.flags = flags;
        d.hash.hashData.bytes[0] = hashByte;
        d.inputs = std::move(inputs);
        for (uint32_t uid : outputs)
        {
            auto* t = CreateObjectStorage<ProceduralTexture>(kMemBaseObject, kCreateObjectDefault);
            Object::AssignNewInstanceID(t);
            t->Reset();
            t->SetName(uid == kGradientUID ? "Tiles_gradient" : "Tiles_noise");
            TextureOutputRecord& r = t->GetOutputRecordForWrite();
            r.format = 1;
            r.alphaSourceIsGrayscale = false;
            r.substanceTextureUID = uint64_t(uid) << 32;
            r.type = uid == kGradientUID ? 1 : 2;
            if (bakedGradient && uid == kGradientUID)
                t->SetBakedData(std::vector<uint8_t>{10, 20, 30, 255}, TextureParameters{1, 1, 1, 4});
            t->SetOwnerMaterial(m->GetInstanceID());
            t->AwakeAfterLoad(kAwakeDefault);
            m->GetTextures().push_back({t->GetInstanceID()});
            m_Objects.push_back(t);
        }
        m->AwakeAfterLoad(kAwakeDefault);
        m_Objects.push_back(m);
        return m;
    }
    ProceduralTexture* TextureOf(ProceduralMaterial* m, size_t i)
    {
        return dynamic_object_cast<ProceduralTexture>(InstanceIDToObject(m->GetTextures()[i].instanceID));
    }
    // The texture drawn over the whole 64 x 64 target with nearest
    // sampling: texel (x, y) of a 4 x 4 texture covers pixels 16x..16x+15.
    std::array<int, 4> DeviceTexel(ProceduralTexture* t, int x, int y)
    {
        GpuProgram* program = Program(kHighpTexturedShader);
        const float black[4] = {0, 0, 0, 1};
        m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
        TextureSamplerDesc nearest;
        nearest.filterMode = kTexFilterNearest;
        m_Device->SetTextureParams(t->GetTextureID(), kTexDim2D, nearest);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), t->GetTextureID());
        m_Device->SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), &sheet);
        DrawQuad(*m_Device, Quad(-1, -1, 1, 1, 0, black));
        return ReadPixel(*m_Device, 16 * x + 8, 16 * y + 8);
    }
    // Replaces what the device holds for a 4 x 4 output with magenta, so
    // that an output computed again shows.
    void Overwrite(ProceduralTexture* t)
    {
        std::vector<uint8_t> magenta;
        for (int i = 0; i < 16; ++i)
            magenta.insert(magenta.end(), {255, 0, 255, 255});
        m_Device->UploadTexture2D(t->GetTextureID(), 2, magenta.data(), magenta.size(), 4, 4,
                                  GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    }
    uint32_t KitOutputsOfLastRun(ProceduralMaterial* m)
    {
        uint32_t outputs = 0, evaluations = 0;
        if (!m->GetData().linked || pk::GetLastRunCounts(m->GetData().linked->handle, &outputs, &evaluations) != 0)
            return 999;
        return outputs;
    }
    std::string CacheFile(uint8_t hashByte, uint32_t uid)
    {
        // Hash bytes 7, 0, 0 ... name the folder "7000000000000000".
        return m_Dir.path + "/" + std::to_string(hashByte) + "000000000000000/" + std::to_string(uid) + ".cache";
    }

    TempDir m_Dir;
    AssetCache* m_Cache = nullptr;
    SubstanceSystem* m_System = nullptr;
    SubstanceArchive* m_Package = nullptr;
    SubstanceArchive* m_OtherPackage = nullptr;
    std::vector<Object*> m_Objects;
};

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Gradient texel x of 4: t = (x + 0.5) / 4, red = 1 - t, blue = t:
//   x = 0: red 0.875 -> 223.1 -> 223, blue 0.125 -> 31.9 -> 32; x = 3 the reverse.
// Noise, 2 cells over 4 texels: texel x samples u = x / 2; lattice (i, 0)
// holds (7 i mod 16) / 15, so texel 0 is 0, texel 2 is 7/15, and texel 1 is
// halfway (smoothstep of 0.5 is 0.5): 7/30. Blended half with tint 1:
//   texel 0: 0.5 -> 127.5 -> 128; texel 1: (7/30 + 1) / 2 = 0.6167 -> 157.25 -> 157.
// With tint (0, 0, 0, 1): texel 0 grey 0, texel 1: 7/60 -> 29.75 -> 30; alpha stays 1.
TEST_F(ProceduralMaterialGL, GeneratedOutputsHoldTheHandWorkedTexels)
{
    ProceduralMaterial* m = MakeMaterial(kProcLoadGenerate, kProcReadable);
    m_System->WaitForAll();
    EXPECT_EQ(m->GetFlags() & kProcLinkFailed, 0u);
    EXPECT_EQ(m->GetPendingGenerations(), 0);
    ProceduralTexture* gradient = TextureOf(m, 0);
    ProceduralTexture* noise = TextureOf(m, 1);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->GetOutputRecord().uploadState, 4);
    EXPECT_EQ(gradient->GetDataWidth(), 4);
    EXPECT_EQ(gradient->GetDataHeight(), 4);
    EXPECT_TRUE(Near(DeviceTexel(gradient, 0, 1), {223, 0, 32, 255})) << ToString(DeviceTexel(gradient, 0, 1));
    EXPECT_TRUE(Near(DeviceTexel(gradient, 3, 2), {32, 0, 223, 255})) << ToString(DeviceTexel(gradient, 3, 2));
    EXPECT_TRUE(Near(DeviceTexel(noise, 0, 0), {128, 128, 128, 255})) << ToString(DeviceTexel(noise, 0, 0));
    EXPECT_TRUE(Near(DeviceTexel(noise, 1, 0), {157, 157, 157, 255})) << ToString(DeviceTexel(noise, 1, 0));
    // The readable copy gives the exact bytes.
    ColorRGBA32 pixels[16];
    ASSERT_TRUE(noise->GetPixels32(pixels));
    EXPECT_EQ(pixels[0].r, 128);
    EXPECT_EQ(pixels[1].r, 157);
    EXPECT_EQ(pixels[1].a, 255);
    ASSERT_TRUE(gradient->GetPixels32(pixels));
    EXPECT_EQ(pixels[3].r, 32);
    EXPECT_EQ(pixels[3].b, 223);
}

TEST_F(ProceduralMaterialGL, AnInputChangeRecomputesOnlyTheOutputsItAlters)
{
    ProceduralMaterial* m = MakeMaterial(kProcLoadGenerate);
    m_System->WaitForAll();
    ProceduralTexture* gradient = TextureOf(m, 0);
    ProceduralTexture* noise = TextureOf(m, 1);
    ASSERT_TRUE(Near(DeviceTexel(gradient, 0, 0), {223, 0, 32, 255}));
    Overwrite(gradient);
    SubstanceValue black;
    black.scalar[3] = 1;
    m->SetInputValue("tint", black);
    m->RequestGeneration();
    m_System->WaitForAll();
    EXPECT_EQ(KitOutputsOfLastRun(m), 1u);
    EXPECT_TRUE(Near(DeviceTexel(noise, 0, 0), {0, 0, 0, 255})) << ToString(DeviceTexel(noise, 0, 0));
    EXPECT_TRUE(Near(DeviceTexel(noise, 1, 0), {30, 30, 30, 255})) << ToString(DeviceTexel(noise, 1, 0));
    // The tint alters only the noise: the gradient was not uploaded again.
    EXPECT_TRUE(Near(DeviceTexel(gradient, 0, 0), {255, 0, 255, 255}));
    // Nothing changed: nothing is computed and the request settles.
    Overwrite(noise);
    m->RequestGeneration();
    m_System->WaitForAll();
    EXPECT_TRUE(Near(DeviceTexel(noise, 1, 0), {255, 0, 255, 255}));
    EXPECT_EQ(m->GetPendingGenerations(), 0);
}

TEST_F(ProceduralMaterialGL, TheCacheServesASecondRunAndRefusesADamagedFile)
{
    // First run: computed and written, one file per output.
    ProceduralMaterial* first = MakeMaterial(kProcLoadGenerateCached);
    m_System->WaitForAll();
    EXPECT_NE(first->GetFlags() & kProcCacheWritten, 0u);
    for (uint32_t uid : {kGradientUID, kNoiseUID})
    {
        const std::vector<uint8_t> bytes = FileBytes(CacheFile(7, uid));
        ASSERT_GE(bytes.size(), 20u) << CacheFile(7, uid);
        // Magic 01 0D 00 F0, 4 x 4, the kit's RGBA format 0, one level,
        // 64 bytes of pixels in an LZ4 block of the length the header gives.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 11),
                  (std::vector<uint8_t>{0x01, 0x0D, 0x00, 0xF0, 4, 0, 4, 0, 0, 0, 1}));
        uint32_t compressed = 0, size = 0;
        std::memcpy(&compressed, &bytes[12], 4);
        std::memcpy(&size, &bytes[16], 4);
        EXPECT_EQ(size, 64u);
        EXPECT_EQ(bytes.size(), compressed + 20u);
    }
    const std::string list = m_Dir.read("7000000000000000/__info");
    EXPECT_NE(list.find(CacheFile(7, kGradientUID)), std::string::npos) << list;
    EXPECT_NE(list.find(CacheFile(7, kNoiseUID)), std::string::npos) << list;

    // A material of the same hash over the other graph: every output comes
    // from the cache (the other graph would make green and white).
    ProceduralMaterial* second = MakeMaterial(kProcLoadGenerateCached, 0, 7, false, m_OtherPackage);
    m_System->WaitForAll();
    EXPECT_EQ(TextureOf(second, 1)->GetOutputRecord().uploadState, 4);
    EXPECT_TRUE(Near(DeviceTexel(TextureOf(second, 1), 1, 0), {157, 157, 157, 255}));
    EXPECT_TRUE(Near(DeviceTexel(TextureOf(second, 0), 3, 0), {32, 0, 223, 255}));

    // One byte more than the header allows: refused, deleted and computed
    // again (white from the other graph) while the gradient still comes
    // from the cache; the new file is whole.
    {
        std::ofstream out(CacheFile(7, kNoiseUID), std::ios::binary | std::ios::app);
        out.put('\0');
    }
    ProceduralMaterial* third = MakeMaterial(kProcLoadGenerateCached, 0, 7, false, m_OtherPackage);
    m_System->WaitForAll();
    EXPECT_TRUE(Near(DeviceTexel(TextureOf(third, 1), 1, 0), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(DeviceTexel(TextureOf(third, 0), 3, 0), {32, 0, 223, 255}));
    const std::vector<uint8_t> rewritten = FileBytes(CacheFile(7, kNoiseUID));
    uint32_t compressed = 0;
    ASSERT_GE(rewritten.size(), 20u);
    std::memcpy(&compressed, &rewritten[12], 4);
    EXPECT_EQ(rewritten.size(), compressed + 20u);

    // An input change stops reading and writing the cache for that material:
    // both outputs are computed (green now) and the files stay as they were.
    SubstanceValue black;
    black.scalar[3] = 1;
    third->SetInputValue("tint", black);
    EXPECT_NE(third->GetFlags() & kProcInputChanged, 0u);
    third->RequestGeneration();
    m_System->WaitForAll();
    EXPECT_TRUE(Near(DeviceTexel(TextureOf(third, 0), 3, 0), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(DeviceTexel(TextureOf(third, 1), 1, 0), {0, 0, 0, 255}));
    EXPECT_EQ(FileBytes(CacheFile(7, kNoiseUID)), rewritten);
}

TEST_F(ProceduralMaterialGL, ABudgetBelowAnOutputIsReported)
{
    ProceduralMaterial* m = MakeMaterial(kProcLoadGenerate);
    m_System->WaitForAll();
    ASSERT_NE(m->GetData().linked, nullptr);
    // Budget index 3 is no memory at all; a 4 x 4 output needs 64 bytes.
    m->GetData().linked->activeBudgetIndex = 3;
    LogCapture log;
    SubstanceValue grey;
    grey.scalar[0] = grey.scalar[1] = grey.scalar[2] = grey.scalar[3] = 0.5f;
    m->SetInputValue("tint", grey);
    m->RequestGeneration();
    m_System->WaitForAll();
    EXPECT_NE(log.Take().find("Failed to start substance computation Material(Tiles) Error Code (5)"),
              std::string::npos);
    EXPECT_EQ(m->GetPendingGenerations(), 0);
    // The noise kept its previous pixels.
    EXPECT_TRUE(Near(DeviceTexel(TextureOf(m, 1), 1, 0), {157, 157, 157, 255}));
}

// What is on the device after load and after an explicit request, by
// loading behaviour: the gradient has one baked texel (10 20 30 255), the
// noise none, so the noise shows the placeholder until it is generated.
//   0 nothing generated at load, a request generates;  1 generated at load;
//   2 baked at load, a request generates;  3 baked, never generated;
//   4 generated at load (cached);  5 as 0 (cached).
TEST_F(ProceduralMaterialGL, LoadingBehavioursDecideWhatIsGeneratedWhen)
{
    struct Case
    {
        int32_t behavior;
        int32_t gradientAtLoad, noiseAtLoad, afterRequest;
    };
    const Case cases[] = {{0, 3, 1, 4}, {1, 4, 4, 4}, {2, 3, 1, 4}, {3, 3, 1, 3}, {4, 4, 4, 4}, {5, 3, 1, 4}};
    uint8_t hash = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.behavior);
        ProceduralMaterial* m = MakeMaterial(c.behavior, 0, hash++, true);
        m_System->WaitForAll();
        ProceduralTexture* gradient = TextureOf(m, 0);
        ProceduralTexture* noise = TextureOf(m, 1);
        EXPECT_EQ(gradient->GetOutputRecord().uploadState, c.gradientAtLoad);
        EXPECT_EQ(noise->GetOutputRecord().uploadState, c.noiseAtLoad);
        if (c.gradientAtLoad == 3)
        {
            EXPECT_TRUE(Near(DeviceTexel(gradient, 0, 0), {10, 20, 30, 255}));
        }
        if (c.noiseAtLoad == 1)
        {
            // One opaque blue pixel (A8R8G8B8 FF 00 00 FF).
            EXPECT_TRUE(Near(DeviceTexel(noise, 0, 0), {0, 0, 255, 255}));
        }
        m->RequestGeneration();
        m_System->WaitForAll();
        EXPECT_EQ(gradient->GetOutputRecord().uploadState, c.afterRequest);
        if (c.afterRequest == 4)
        {
            EXPECT_TRUE(Near(DeviceTexel(gradient, 0, 0), {223, 0, 32, 255}));
        }
        EXPECT_EQ(m->GetPendingGenerations(), 0);
    }
}
} // namespace

namespace
{
// A texture-quality change goes through the procedural materials: a
// generated output is released and generated again.
TEST_F(ProceduralMaterialGL, ATextureQualityChangeGeneratesTheOutputsAgain)
{
    ProceduralMaterial* m = MakeMaterial(kProcLoadGenerate, 0, 40);
    m_System->WaitForAll();
    ProceduralTexture* gradient = TextureOf(m, 0);
    Overwrite(gradient);
    Texture::SetTextureQuality(1, true);
    EXPECT_NE(m->GetFlags() & kProcQualityReload, 0u);
    EXPECT_EQ(gradient->GetOutputRecord().uploadState, 4);
    EXPECT_TRUE(Near(DeviceTexel(gradient, 0, 0), {223, 0, 32, 255})) << ToString(DeviceTexel(gradient, 0, 0));
    Texture::SetTextureQuality(0, false);
}
} // namespace

namespace
{
constexpr uint32_t kPhotoInputUID = 32, kWordsInputUID = 33;
constexpr uint32_t kPhotoUID = 300, kWordsUID = 400;

// The "photo" image input as it is, and value noise (2 cells across)
// seeded by the bytes of the "words" string input.
std::vector<uint8_t> ImageAndTextAssembly()
{
    pk::Graph g;
    g.nodes.push_back({pk::kOpInputImage, {}, {float(kPhotoInputUID)}});
    g.nodes.push_back({pk::kOpValueNoise, {}, {2, 0, float(kWordsInputUID)}});
    g.outputs.push_back({kPhotoUID, 0, "photo"});
    g.outputs.push_back({kWordsUID, 1, "words"});
    pk::GraphInput size{kSizeInputUID, pk::kInputInt2, "$outputsize", {2, 2, 0, 0}, false};
    pk::GraphInput photo{kPhotoInputUID, pk::kInputImage, "photo", {0, 0, 0, 0}, false};
    pk::GraphInput words{kWordsInputUID, pk::kInputString, "words", {0, 0, 0, 0}, false};
    g.inputs = {size, photo, words};
    return pk::WriteAssembly(g);
}

// The source texture keeps its rows bottom-up: row 0 blue then white, row 1
// red then green. The kit takes images top row first, so the read-back is
// turned upside down, and the 4 x 4 output (rows bottom-up again) shows the
// picture as it is: texel x takes column floor((x + 0.5) / 2), row y row
// floor((y + 0.5) / 2). Texel 0 (bottom left) blue, 3 white, 12 (top left)
// red, 15 green.
// The words "ab" add 97 + 98 = 195 to the seed: lattice (i, 0) holds ((7 i
// + 975) mod 16) / 15, so texel 0 is 15/15 -> 255 and texel 2 (lattice 1)
// 6/15 -> 102. The empty string leaves seed 0: texels 0 and 2 are 0 and
// 7/15 -> 119.
TEST_F(ProceduralMaterialGL, ImageAndStringInputsReachTheirOutputs)
{
    SubstanceArchive* package = CreateObjectFromCode<SubstanceArchive>();
    package->SetAssembly(ImageAndTextAssembly());
    m_Objects.push_back(package);
    Texture2D* picture = CreateObjectFromCode<Texture2D>();
    m_Objects.push_back(picture);
    ASSERT_TRUE(picture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
    const ColorRGBA32 texels[4] = {{0, 0, 255, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}};
    ASSERT_TRUE(picture->SetPixels32(0, texels, 4));

    SubstanceInput photo = MakeInput("photo", pk::kInputImage, 1, kPhotoInputUID, {}, {kPhotoUID});
    photo.type = 8;
    photo.value.texture.instanceID = picture->GetInstanceID();
    SubstanceInput words = MakeInput("words", pk::kInputString, 2, kWordsInputUID, {}, {kWordsUID});
    words.type = 9;
    words.value.stringvalue = "ab";
    ProceduralMaterial* m = MakeMaterialOf(
        package,
        {MakeInput("$outputsize", pk::kInputInt2, 0, kSizeInputUID, {2, 2}, {kPhotoUID, kWordsUID}), photo, words},
        {kPhotoUID, kWordsUID}, kProcLoadGenerate, kProcReadable);
    m_System->WaitForAll();
    ASSERT_EQ(m->GetFlags() & kProcLinkFailed, 0u);
    ColorRGBA32 pixels[16];
    ASSERT_TRUE(TextureOf(m, 0)->GetPixels32(pixels));
    struct Case
    {
        int index;
        std::array<int, 4> rgba;
    } cases[] = {{0, {0, 0, 255, 255}}, {3, {255, 255, 255, 255}}, {12, {255, 0, 0, 255}}, {15, {0, 255, 0, 255}}};
    for (const Case& c : cases)
        EXPECT_EQ((std::array<int, 4>{pixels[c.index].r, pixels[c.index].g, pixels[c.index].b, pixels[c.index].a}),
                  c.rgba)
            << c.index;
    ASSERT_TRUE(TextureOf(m, 1)->GetPixels32(pixels));
    EXPECT_EQ(pixels[0].r, 255);
    EXPECT_EQ(pixels[2].r, 102);
    // The pixels read from the texture came back with the material's data.
    ASSERT_EQ(m->GetData().imageInputs.size(), 1u);
    EXPECT_EQ(m->GetData().imageInputs[0].texture, picture->GetInstanceID());
    EXPECT_EQ(m->GetData().imageInputs[0].width, 2);

    SubstanceValue empty;
    m->SetInputValue("words", empty);
    m->RequestGeneration();
    m_System->WaitForAll();
    ASSERT_TRUE(TextureOf(m, 1)->GetPixels32(pixels));
    EXPECT_EQ(pixels[0].r, 0);
    EXPECT_EQ(pixels[2].r, 119);
    EXPECT_EQ(m->GetData().inputs[2].stringBuffer, (std::vector<uint8_t>{0}));

    // A texture that keeps no pixels is reported and read as solid red; so is
    // no texture at all, without a report.
    Texture2D* blank = CreateObjectFromCode<Texture2D>();
    m_Objects.push_back(blank);
    struct Source
    {
        InstanceID texture;
        const char* report;
    } sources[] = {{blank->GetInstanceID(), "ProceduralMaterial(Tiles): Unexpected error (Texture input is not in "
                                            "RAM), try a reimport"},
                   {0, nullptr}};
    for (const Source& source : sources)
    {
        LogCapture log;
        SubstanceValue value;
        value.texture.instanceID = source.texture;
        m->SetInputValue("photo", value);
        m->RequestGeneration();
        m_System->WaitForAll();
        ASSERT_TRUE(TextureOf(m, 0)->GetPixels32(pixels));
        EXPECT_EQ((std::array<int, 4>{pixels[5].r, pixels[5].g, pixels[5].b, pixels[5].a}),
                  (std::array<int, 4>{255, 0, 0, 255}));
        const std::string text = log.Take();
        if (source.report)
            EXPECT_NE(text.find(source.report), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("ProceduralMaterial("), std::string::npos) << text;
    }
}
} // namespace
