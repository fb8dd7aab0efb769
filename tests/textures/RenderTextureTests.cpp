// Render textures without a device: the description a new texture has, its
// setters' refusals, the memory estimate, and the stored form.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/RenderTexture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Reads four bytes in the machine's own byte order. The copy through memcpy works at unaligned
// offsets; the caller must make sure that offset + 4 lies within the vector, as nothing is checked
// here.
int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

TEST(RenderTexture, ANewTextureDescribesA256SquareTarget)
{
    ObjectPtr<RenderTexture> t = MakeObject<RenderTexture>();
    const RenderTextureDesc d = t->GetRenderTextureDesc();
    EXPECT_EQ(d.width, 256);
    EXPECT_EQ(d.height, 256);
    EXPECT_EQ(d.colorFormat, 0);
    EXPECT_EQ(d.depthFormat, 2);
    EXPECT_EQ(d.dimension, kTexDim2D);
    EXPECT_EQ(d.antiAliasing, 1);
    EXPECT_EQ(d.volumeDepth, 1);
    EXPECT_EQ(d.shadowSamplingMode, 2);
    EXPECT_EQ(d.flags, 0x82u);
    EXPECT_FALSE(t->IsCreated());
    // Colour and depth need separate ids, and a new texture has both before any surface has been
    // created.
    EXPECT_NE(t->GetDepthTextureID().m_ID, t->GetTextureID().m_ID);
}

// A refused value is reported and dropped, not clamped. All cases share one texture, so the
// description read after the loop shows that none of them left a trace.
TEST(RenderTexture, SettersRefuseValuesOutsideTheirRange)
{
    ObjectPtr<RenderTexture> t = MakeObject<RenderTexture>();
    struct Case
    {
        void (*change)(RenderTexture&);
        const char* message;
    };
    // The values sit on the edges of the accepted ranges: colour formats stop below 28, depth
    // formats below 3, and dimensions 1 and 7 are refused. The message for a dimension includes
    // the refused number, so the whole text is compared.
    const Case cases[] = {
        {[](RenderTexture& r) { r.SetAntiAliasing(0); }, "Invalid antiAliasing value (must be at least 1)"},
        {[](RenderTexture& r) { r.SetColorFormat(28); }, "Invalid RenderTextureFormat!"},
        {[](RenderTexture& r) { r.SetColorFormat(-1); }, "Invalid RenderTextureFormat!"},
        {[](RenderTexture& r) { r.SetDepthFormat(3); }, "Invalid DepthBufferFormat!"},
        {[](RenderTexture& r) { r.SetDimension(1); },
         "Setting unsupported RenderTexture dimension 1 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)"},
        {[](RenderTexture& r) { r.SetDimension(7); },
         "Setting unsupported RenderTexture dimension 7 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps the count at exactly one message; a shared one would
        // add up earlier refusals.
        LogCapture log;
        c.change(*t);
        ASSERT_EQ(log.messages.size(), 1u) << c.message;
        EXPECT_EQ(log.messages[0], c.message);
    }
    const RenderTextureDesc d = t->GetRenderTextureDesc();
    EXPECT_EQ(d.antiAliasing, 1);
    EXPECT_EQ(d.colorFormat, 0);
    EXPECT_EQ(d.depthFormat, 2);
    EXPECT_EQ(d.dimension, kTexDim2D);

    // The default format is stored resolved; the default HDR format as it is.
    t->SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(t->GetColorFormat(), kRTFormatARGB32);
    t->SetColorFormat(kRTFormatDefaultHDR);
    EXPECT_EQ(t->GetColorFormat(), kRTFormatDefaultHDR);
    // A depth format turns anisotropic filtering off.
    t->GetSettingsForWrite().m_Aniso = 4;
    t->SetColorFormat(kRTFormatDepth);
    EXPECT_EQ(t->GetSettings().m_Aniso, 0);
}

TEST(RenderTexture, MipFlagFollowsTheDeviceAndSetsTheMipCount)
{
    // The caps are shared state reached by reference, so the test changes them in place and resets
    // them at the end for the tests that follow.
    GraphicsCaps& caps = GetGfxCaps();
    ObjectPtr<RenderTexture> t = MakeObject<RenderTexture>();
    t->SetWidth(256);
    t->SetHeight(64);
    caps.hasMipMappedRenderTextures = false;
    t->SetMipMap(true);
    // Without device support the request is dropped quietly: the flag stays clear and the count
    // stays at one level.
    EXPECT_EQ(t->GetFlags() & kRTFlagMipMap, 0u);
    EXPECT_EQ(t->GetMipmapCount(), 1);
    caps.hasMipMappedRenderTextures = true;
    t->SetMipMap(true);
    EXPECT_EQ(t->GetFlags() & kRTFlagMipMap, kRTFlagMipMap);
    // The longer side sets the length of the chain: 256 halves eight times to reach 1, which gives
    // 9 levels, although the height of 64 alone would give only 7.
    EXPECT_EQ(t->GetMipmapCount(), 9); // 256, 128, ..., 1
    EXPECT_FLOAT_EQ(t->GetTexelSize().x, 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(t->GetTexelSize().y, 1.0f / 64.0f);
    ResetGfxCaps();
}

TEST(RenderTexture, AVolumeKeepsItsMipFlagUnlessTheDeviceExcludesVolumeMips)
{
    struct Case
    {
        int dimension;
        bool excluded;
        bool mips;
    };
    // The exclusion applies to volumes alone: 2D textures and 2D arrays keep their mips with the
    // same switch on.
    const Case cases[] = {
        {kTexDim3D, false, true},
        {kTexDim3D, true, false},
        {kTexDim2D, true, true},
        {kTexDim2DArray, true, true},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps& caps = GetGfxCaps();
        caps.hasMipMappedRenderTextures = true;
        caps.excludes3DRenderTextureMips = c.excluded;
        ObjectPtr<RenderTexture> t = MakeObject<RenderTexture>();
        t->SetWidth(32);
        t->SetHeight(32);
        // The dimension is set before the mip flag so that SetMipMap already sees a volume when it
        // decides whether to accept the request.
        t->SetDimension(c.dimension);
        t->SetMipMap(true);
        EXPECT_EQ((t->GetFlags() & kRTFlagMipMap) != 0, c.mips) << c.dimension << " excluded " << c.excluded;
        EXPECT_EQ(t->GetMipmapCount(), c.mips ? 6 : 1) << c.dimension << " excluded " << c.excluded; // 32 .. 1
        ResetGfxCaps();
    }
}

// Slices and faces as elements: volumes and arrays count their volume depth,
// a cube six, a cube array six per cube of its volume depth, a plain target
// one. The depth and shadow-map
// colour formats make depth textures.
TEST(RenderTexture, ElementsFollowTheDimensionAndDepthFormatsAreDepthTextures)
{
    struct Case
    {
        int32_t dimension, volumeDepth, elements;
    } cases[] = {
        {kTexDim2D, 4, 1}, {kTexDimCUBE, 4, 6}, {kTexDim3D, 4, 4}, {kTexDim2DArray, 4, 4}, {kTexDimCubeArray, 2, 12}};
    // The plain 2D case also has a volume depth of 4, which must not be counted; the cube has it
    // too and still gives six.
    for (const Case& c : cases)
    {
        ObjectPtr<RenderTexture> t = MakeObject<RenderTexture>();
        t->SetDimension(c.dimension);
        t->SetVolumeDepth(c.volumeDepth);
        EXPECT_EQ(t->GetElementCount(), c.elements) << c.dimension;
    }
    struct DepthCase
    {
        int32_t colorFormat;
        bool depth;
    } formats[] = {{0, false}, {1, true}, {2, false}, {3, true}};
    for (const DepthCase& c : formats)
    {
        ObjectPtr<RenderTexture> t = MakeObject<RenderTexture>();
        t->SetColorFormat(c.colorFormat);
        EXPECT_EQ(t->IsDepthTexture(), c.depth) << c.colorFormat;
    }
}

// An id registered a second time keeps the texture it was first given.
TEST(RenderTexture, ATextureIdKeepsItsFirstOwner)
{
    ObjectPtr<RenderTexture> first = MakeObject<RenderTexture>();
    ObjectPtr<RenderTexture> second = MakeObject<RenderTexture>();
    TextureID id;
    // An id made up by hand is enough, because the registry maps ids to textures without a device
    // being involved.
    id.m_ID = 0x7F00AB;
    Texture::RegisterTextureIDOwner(id, first.get());
    Texture::RegisterTextureIDOwner(id, second.get());
    EXPECT_EQ(Texture::FindTextureByID(id), first.get());
    // Unregistering empties the entry. The second texture is not promoted to owner, so the lookup
    // gives null. Leaving the entry would keep a pointer to a texture that is destroyed when the
    // test ends.
    Texture::UnregisterTextureIDOwner(id);
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
}

TEST(RenderTexture, MemoryEstimate)
{
    struct Case
    {
        int w, h, colorFormat, depthFormat, dimension, volumeDepth;
        uint32_t flags;
        bool nativeDepth;
        int64_t bytes;
    };
    // Worked totals: the first case is 262144 bytes of colour plus 262144 of depth, 524288 in all.
    // The cube is 393216 of colour plus 16384 of depth. The third and fourth cases differ only in
    // dimension: volume depth 4 multiplies the 3D one to 1024 bytes, while the 2D one stays at
    // 256. With mips, 16384 gains 5461, as the third is rounded down.
    const Case cases[] = {
        {256, 256, 0, 2, kTexDim2D, 1, 0, false, 256 * 256 * 4 + 256 * 256 * 4},
        // Cubes count six faces of colour, depth once.
        {128, 64, 2, 1, kTexDimCUBE, 1, 0, false, 128 * 64 * 8 * 6 + 128 * 64 * 2},
        {16, 16, 16, 0, kTexDim3D, 4, 0, false, 16 * 16 * 1 * 4},
        {16, 16, 16, 0, kTexDim2D, 4, 0, false, 16 * 16},
        // A third more for the mip chain.
        {64, 64, 0, 0, kTexDim2D, 1, kRTFlagMipMap, false, 64 * 64 * 4 + 64 * 64 * 4 / 3},
        // A depth texture made without colour storage.
        {64, 64, 1, 1, kTexDim2D, 1, 0, true, 64 * 64 * 2},
        {64, 64, 1, 1, kTexDim2D, 1, 0, false, 64 * 64 * 4 + 64 * 64 * 2},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps& caps = GetGfxCaps();
        caps.hasMipMappedRenderTextures = true;
        // With native depth textures, a depth colour format costs only its depth storage, 64 * 64
        // * 2 = 8192 bytes. Without them a four-byte colour surface is added, giving 24576.
        caps.hasNativeDepthTexture = c.nativeDepth;
        RenderTextureDesc d;
        d.width = c.w;
        d.height = c.h;
        d.colorFormat = c.colorFormat;
        d.depthFormat = c.depthFormat;
        d.dimension = c.dimension;
        d.volumeDepth = c.volumeDepth;
        d.flags = c.flags;
        // The estimate needs only a description and the caps, so no texture or surface is made
        // here.
        EXPECT_EQ(EstimateRenderTextureMemory(d), c.bytes) << c.w << "x" << c.h << " format " << c.colorFormat;
        ResetGfxCaps();
    }
}

TEST(RenderTexture, StoredForm)
{
    ObjectPtr<RenderTexture> written = MakeObject<RenderTexture>();
    written->SetWidth(640);
    written->SetHeight(480);
    written->SetAntiAliasing(2);
    written->SetColorFormat(kRTFormatARGBHalf);
    written->SetDepthFormat(kDepthFormatMin16bits_NoStencil);
    written->SetDimension(kTexDim2DArray);
    written->SetVolumeDepth(3);
    written->SetFlags(kRTFlagSRGB | kRTFlagAllowVerticalFlip); // mips off, generate mips off, sRGB on
    written->GetSettingsForWrite().m_FilterMode = 2;
    // The layout is fixed by data files, so offsets are checked by hand: ints from 4 to 23, bools
    // at 24 to 26, the pad at 27, the sampler from 28 to 51, dimension at 52 and volume depth at
    // 56, 60 bytes in all.
    const std::vector<uint8_t> bytes = WriteObject(*written);
    // Empty name (a 4-byte length), five ints, three bools and one pad byte,
    // the 24-byte sampler record, then dimension and volume depth.
    ASSERT_EQ(bytes.size(), 4u + 20u + 4u + 24u + 8u);
    EXPECT_EQ(IntAt(bytes, 4), 640);
    EXPECT_EQ(IntAt(bytes, 8), 480);
    EXPECT_EQ(IntAt(bytes, 12), 2);
    EXPECT_EQ(IntAt(bytes, 16), kDepthFormatMin16bits_NoStencil) << "depth before colour";
    EXPECT_EQ(IntAt(bytes, 20), kRTFormatARGBHalf);
    EXPECT_EQ(bytes[24], 0);        // m_MipMap
    EXPECT_EQ(bytes[25], 0);        // m_GenerateMips
    EXPECT_EQ(bytes[26], 1);        // m_SRGB
    EXPECT_EQ(bytes[27], 0);        // padding
    EXPECT_EQ(IntAt(bytes, 28), 2); // m_FilterMode
    EXPECT_EQ(IntAt(bytes, 52), kTexDim2DArray);
    EXPECT_EQ(IntAt(bytes, 56), 3);

    const std::string tree = DescribeTree(BuildTree(*written));
    EXPECT_NE(tree.find("m_SRGB bool 1 4000"), std::string::npos) << tree;
    // The tree must name the fields in the order in which the bytes hold them, or a reader that
    // follows it would swap depth and colour.
    EXPECT_LT(tree.find("m_DepthFormat"), tree.find("m_ColorFormat"));
    EXPECT_LT(tree.find("m_Dimension"), tree.find("m_VolumeDepth"));

    // Only the three stored switches come from the data: the other flag bits stay.
    ObjectPtr<RenderTexture> read = MakeObject<RenderTexture>();
    // The reader starts with both mip switches on and sRGB not asked for, the opposite of the
    // stored data. Reading must therefore clear bits as well as set them, while 0x300 passes
    // through untouched.
    read->SetFlags(0x300 | kRTFlagMipMap | kRTFlagGenerateMips);
    ReadObject(*read, bytes);
    EXPECT_EQ(read->GetFlags(), 0x300u | kRTFlagSRGB);
    EXPECT_EQ(read->GetWidth(), 640);
    EXPECT_EQ(read->GetVolumeDepth(), 3);
    EXPECT_EQ(read->GetSettings().m_FilterMode, 2);
}

TEST(RenderTexture, AwakeningRepairsAStoredDescription)
{
    ObjectPtr<RenderTexture> t = MakeObject<RenderTexture>();
    t->SetWidth(0);
    t->SetHeight(128);
    t->SetVolumeDepth(0);
    t->SetDimension(kTexDimCUBE);
    t->SetColorFormat(kRTFormatShadowMap);
    // The bit is put straight into the flags rather than through SetMipMap, which can refuse it
    // depending on the device caps.
    t->SetFlags(t->GetFlags() | kRTFlagMipMap);
    t->AwakeAfterLoad(kAwakeLoadedFromFile);
    // The width is repaired from 0 to 1 first, and the cube's height then follows the repaired
    // width, so 128 becomes 1 as well.
    EXPECT_EQ(t->GetWidth(), 1);
    EXPECT_EQ(t->GetHeight(), 1) << "a cube is as high as it is wide";
    EXPECT_EQ(t->GetVolumeDepth(), 1);
    // A shadow map loses its mip flag and is clamped at its edges, whatever the stored settings
    // asked for.
    EXPECT_EQ(t->GetFlags() & kRTFlagMipMap, 0u);
    EXPECT_EQ(t->GetSettings().m_WrapU, kTexWrapClamp);
    // Awakening puts the texture at the head of the list of render textures.
    EXPECT_EQ(RenderTexture::GetFirstInList(), t.get());
    // The cleanup takes the texture out of the list again; without it the list would still point
    // to the object after its owner lets it go.
    t->CleanupBeforeDestroy();
    EXPECT_NE(RenderTexture::GetFirstInList(), t.get());
}
// Multisampled surfaces: a 2D array takes samples only where the device
// multisamples arrays, and a texture shaders can read with its samples keeps
// its own id on the colour surface and gets no resolved surface.
GfxDevice* MakePlainDevice()
{
    // Makes a base GfxDevice under the device memory label. The factory hook calls this during
    // CreateGfxDevice, and DestroyGfxDevice ends the device's life.
    return NewWithLabel(GfxDevice, kMemGfxDevice);
}

TEST(RenderTexture, MultisampledArraysAndDirectlySampledTexturesFollowTheDevice)
{
    // Hooks, threading mode and factory must all be in place before CreateGfxDevice, which draws
    // on them to build the device.
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = [] { return 3; };
    SetGfxDeviceShellHooks(hooks);
    SetGfxThreadingMode(0);
    SetGfxDeviceFactory(&MakePlainDevice);
    ASSERT_TRUE(CreateGfxDevice());
    struct Case
    {
        const char* what;
        int32_t dimension;
        bool arraysMultisample, sampled2D, sampledArrays;
        int expectedSamples;
        bool resolved;
    };
    // Each case asks for 4 samples. Direct sampling is looked up per dimension: the fourth case
    // has it for 2D only, so its array is still resolved. In the third the array falls back to 1
    // sample, which leaves nothing to resolve.
    const Case cases[] = {
        {"2D, resolved", kTexDim2D, false, false, false, 4, true},
        {"2D, sampled directly", kTexDim2D, false, true, false, 4, false},
        {"array on a device without multisampled arrays", kTexDim2DArray, false, false, true, 1, false},
        {"multisampled array, resolved", kTexDim2DArray, true, true, false, 4, true},
        {"multisampled array, sampled directly", kTexDim2DArray, true, false, true, 4, false},
    };
    for (const Case& c : cases)
    {
        // The caps are filled in anew for each case because the loop resets them at its end. The
        // limits lie well above the request, 8 samples against 4 and 1024 texels against 16, so
        // only the multisampling switches decide the outcome.
        GraphicsCaps& caps = GetGfxCaps();
        caps.gles.maxSamples = 8;
        caps.has2DArrayTextures = true;
        caps.maxRenderTextureSize = 1024;
        // The usage bit is added to those already present, so the format becomes renderable
        // without losing its other uses.
        caps.renderTextureFormatCaps[kRTFormatARGB32] |= kFormatUsageRender;
        caps.hasMultisampled2DArrayRenderTextures = c.arraysMultisample;
        caps.samplesMultisampled2DTextures = c.sampled2D;
        caps.samplesMultisampled2DArrayTextures = c.sampledArrays;
        ObjectPtr<RenderTexture> t = MakeObject<RenderTexture>();
        t->SetWidth(16);
        t->SetHeight(16);
        t->SetColorFormat(kRTFormatARGB32);
        // Leaving out depth keeps the case about the colour surface and its resolved partner.
        t->SetDepthFormat(kDepthFormatNone);
        t->SetDimension(c.dimension);
        t->SetVolumeDepth(2);
        t->SetAntiAliasing(4);
        // This must stop the test on failure, since the checks below read through the surfaces
        // that Create makes.
        ASSERT_TRUE(t->Create()) << c.what;
        ASSERT_NE(t->GetColorSurface(), nullptr) << c.what;
        EXPECT_EQ(t->GetColorSurface()->samples, c.expectedSamples) << c.what;
        EXPECT_EQ(t->GetResolvedSurface() != nullptr, c.resolved) << c.what;
        // The texture's own id sits on the surface shaders read.
        const RenderSurfaceBase* read = c.resolved ? t->GetResolvedSurface() : t->GetColorSurface();
        EXPECT_EQ(read->textureID, t->GetTextureID().m_ID) << c.what;
        if (c.resolved)
        {
            // With a resolved surface present, the multisampled one carries id 0, so the texture's
            // id names just one of the two.
            EXPECT_EQ(t->GetColorSurface()->textureID, 0) << c.what;
        }
        // The surfaces are released while the device that made them still exists; it is destroyed
        // only after the loop.
        t->Release();
        ResetGfxCaps();
    }
    // The device goes first, then the factory, threading mode and hooks it was built with are
    // replaced, so that later tests in the same process do not inherit this setup.
    DestroyGfxDevice();
    SetGfxDeviceFactory(nullptr);
    SetGfxThreadingMode(3);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
}
} // namespace
