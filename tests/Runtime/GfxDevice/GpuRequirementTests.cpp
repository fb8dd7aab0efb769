// The start-up check of the device against what the player needs, and the
// deferred-path flags derived from the capabilities.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/registration/GlobalCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <string>

namespace
{
// One row of the check: what goes into the record, what goes in as arguments, and the complete
// refusal text, so a change of wording fails the test as well as a change of verdict.
struct RequirementCase
{
    int renderer;
    // Goes into the record as gles.apiLevel, while renderer is an argument of the check, so a row
    // sets the two independently.
    int level;
    int major, minor;
    bool srgb;
    // 1 is linear and 0 is gamma; srgb decides the outcome only in the linear rows.
    int colorSpace;
    const char* expected;
};

TEST(GpuRequirements, TheCheckAnswersPerRendererLevelAndVersion)
{
    // The level picks the minimum version. Renderer 11 reporting 3.0 passes at level 2 but is
    // refused at level 3, which wants 3.1. The row with renderer 11 in linear space has a
    // sufficient version, so its refusal can come only from the missing sRGB support.
    const RequirementCase cases[] = {
        // OpenGL ES 2 level: 2.0 passes, 1.9 is refused.
        {8, 1, 2, 0, true, 0, ""},
        {8, 1, 1, 9, true, 0,
         "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        // OpenGL ES 3.0 level: no version at all, 3.0 passes, 2.9 refused.
        {11, 2, 0, 0, true, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {11, 2, 3, 0, true, 0, ""},
        {11, 2, 2, 9, true, 0,
         "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.9"},
        // OpenGL ES 3.1 levels need above 3.0.
        {11, 3, 3, 0, true, 0,
         "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {11, 4, 3, 1, true, 0, ""},
        // Desktop OpenGL: 3.1 fails, 3.2 passes.
        {17, 5, 3, 1, true, 0,
         "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {17, 5, 3, 2, true, 0, ""},
        // Linear colour space without sRGB: refused on every real device,
        // Metal included; gamma passes; the null device is exempt.
        {16, 0, 0, 0, false, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {11, 2, 3, 0, false, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {16, 0, 0, 0, false, 0, ""},
        {0, 0, 0, 0, false, 1, ""},
        {4, 0, 0, 0, false, 1, ""},
        // Levels the table does not name pass.
        {11, 7, 0, 0, true, 0, ""},
    };
    for (const RequirementCase& c : cases)
    {
        // A new record for each row keeps one row's level, version or sRGB flag from reaching the
        // next.
        GraphicsCaps caps;
        caps.rendererString = "Test GPU";
        caps.gles.apiLevel = c.level;
        caps.gles.glMajorVersion = c.major;
        caps.gles.glMinorVersion = c.minor;
        caps.hasSRGBTextures = c.srgb;
        // Wrapping the result in std::string makes the comparison go by content; two char pointers
        // would be compared by address.
        EXPECT_EQ(std::string(caps.CheckGPURequirements(c.renderer, c.colorSpace).c_str()), c.expected)
            << "renderer " << c.renderer << " level " << c.level << " version " << c.major << "." << c.minor;
    }
}

// The callback takes no arguments, so it reaches the record under test and reports back through
// these three variables.
int s_ReadyCalls = 0;
bool s_ReadySawShading = false;
GraphicsCaps* s_ReadyCaps = nullptr;
void OnCapsReady()
{
    ++s_ReadyCalls;
    // Copied during the callback, not after it. A new record starts with the flag false, so the
    // rows that expect shading are the ones that would expose callbacks run before the flag is
    // written.
    s_ReadySawShading = s_ReadyCaps->renderPath3Supported;
}

struct DeferredCase
{
    int renderer;
    int memoryMB;
    bool depth;
    bool bit7;
    int renderTargets;
    bool metalFeatureSet1;
    bool lighting, shading;
};

TEST(GpuRequirements, DeferredPathsFollowMemoryDepthTargetsAndFeatureSet)
{
    // Each later row for renderer 11 changes one input of the first, so a changed result points to
    // that input. Three targets instead of four lose shading but keep lighting. Memory of 449 MB
    // loses both and 450 keeps both, while 0 does not count as too little.
    const DeferredCase cases[] = {
        {11, 512, true, true, 4, false, true, true},
        {11, 512, true, true, 3, false, true, false},
        {11, 449, true, true, 4, false, false, false},
        {11, 450, true, true, 4, false, true, true},
        {11, 0, true, true, 4, false, true, true}, // memory unknown
        {11, 512, false, true, 4, false, false, false},
        {11, 512, true, false, 4, false, false, false},
        // Metal's deferred shading also needs feature set 1.
        {16, 512, true, true, 4, false, true, false},
        {16, 512, true, true, 4, true, true, true},
    };
    GetGlobalCallbacks().graphicsCapsReady.Register(OnCapsReady);
    int calls = 0;
    for (const DeferredCase& c : cases)
    {
        GraphicsCaps caps;
        // Must be set before InitDeferredPathSupport, which runs the callback that dereferences
        // it.
        s_ReadyCaps = &caps;
        // 0x80 is bit 7 alone and 0x7F is every bit below it, so the false case still has shader
        // bits set.
        caps.shaderCaps = c.bit7 ? 0x80u : 0x7Fu;
        // Depth counts as available when the depth render-texture format can be rendered to.
        caps.renderTextureFormatCaps[kRTFormatDepth] = c.depth ? kFormatUsageRender : 0;
        caps.maxMRTs = c.renderTargets;
        caps.hasMetalFeatureSet1 = c.metalFeatureSet1;
        caps.InitDeferredPathSupport(c.renderer, c.memoryMB);
        EXPECT_EQ(caps.renderPath2Supported, c.lighting) << c.renderer << " " << c.memoryMB;
        EXPECT_EQ(caps.renderPath3Supported, c.shading) << c.renderer << " " << c.memoryMB;
        ++calls;
        EXPECT_EQ(s_ReadyCalls, calls) << "the ready callbacks run once per derivation";
        EXPECT_EQ(s_ReadySawShading, c.shading) << "callbacks read the final record";
    }
    // Later tests call InitDeferredPathSupport too. A callback left registered would then read
    // s_ReadyCaps, which points at a loop record that no longer exists.
    GetGlobalCallbacks().graphicsCapsReady.Unregister(OnCapsReady);
}

TEST(GpuRequirements, FormatSupportFlagsFollowTheUsageTables)
{
    // Texture format 4 samples, 5 renders only; render-texture format 0
    // renders, 2 samples only, 27 (the last value) renders.
    GraphicsCaps caps;
    EXPECT_EQ(caps.reservedValue, 0u);
    EXPECT_EQ(caps.reservedLimit, 1);
    caps.textureFormatCaps[4] = kFormatUsageSample;
    // Render usage alone must not mark a texture format as supported; entry 2 below is the reverse
    // for render textures, where sampling alone is not enough.
    caps.textureFormatCaps[5] = kFormatUsageRender;
    caps.renderTextureFormatCaps[0] = kFormatUsageRender;
    caps.renderTextureFormatCaps[2] = kFormatUsageSample;
    caps.renderTextureFormatCaps[27] = kFormatUsageRender | kFormatUsageSample;
    // The same call derives the two support arrays from the usage tables, so the tables have to be
    // filled first.
    caps.InitDeferredPathSupport(11, 0);
    // The whole array is checked, so a flag set for a format with no usage also fails.
    for (int f = 0; f < 64; ++f)
        EXPECT_EQ(caps.supportsTextureFormat[f], f == 4) << f;
    for (int f = 0; f < 28; ++f)
        EXPECT_EQ(caps.supportsRenderTextureFormat[f], f == 0 || f == 27) << f;
}

// Any requirement bit from 0x80 upward is enough for the deferred paths'
// shader side; the seven low bits alone are not.
TEST(GpuRequirements, DeferredPathsTakeAnyShaderBitFrom0x80Up)
{
    const struct
    {
        uint32_t shaderCaps;
        bool lighting;
    } cases[] = {{0x7Fu, false}, {0x80u, true}, {0x100u, true}, {0x4000u, true}, {0x200000u, true}, {0u, false}};
    for (const auto& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderCaps = c.shaderCaps;
        caps.renderTextureFormatCaps[kRTFormatDepth] = kFormatUsageRender;
        // The default of one target would hold shading back. With four targets, renderable depth
        // and 512 MB, the shader bits alone decide, and both flags must agree.
        caps.maxMRTs = 4;
        caps.InitDeferredPathSupport(11, 512);
        EXPECT_EQ(caps.renderPath2Supported, c.lighting) << std::hex << c.shaderCaps;
        EXPECT_EQ(caps.renderPath3Supported, c.lighting) << std::hex << c.shaderCaps;
    }
}

// A record before any device filled it.
TEST(GraphicsCapsDefaults, ANewRecordHoldsTheBuiltInDefaults)
{
    const GraphicsCaps caps;
    const struct
    {
        const char* field;
        // A common wide type lets flags, counters and string lengths share one table; a bool
        // arrives as 0 or 1.
        int64_t value;
        int64_t expected;
    } cases[] = {
        {"shaderCaps", caps.shaderCaps, 1},
        {"maxTextureUnits", caps.maxTextureUnits, 8},
        {"maxRandomWriteTargets", caps.maxRandomWriteTargets, 0},
        {"activeTier", caps.activeTier, 2},
        {"maxMRTs", caps.maxMRTs, 1},
        {"hasSRGBTextures", caps.hasSRGBTextures, 0},
        {"renderPath2Supported", caps.renderPath2Supported, 0},
        {"renderPath3Supported", caps.renderPath3Supported, 0},
        {"gles.apiLevel", caps.gles.apiLevel, 0},
        {"gles.glMajorVersion", caps.gles.glMajorVersion, 0},
        {"gles.glMinorVersion", caps.gles.glMinorVersion, 0},
        {"hasMetalFeatureSet1", caps.hasMetalFeatureSet1, 0},
        {"rendererString length", int64_t(caps.rendererString.size()), 0},
        {"driverLibraryString length", int64_t(caps.driverLibraryString.size()), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.field;
    for (int f = 0; f < int(kGraphicsFormatCount); ++f)
        EXPECT_EQ(caps.formatUsage[f], 0u) << f;
    for (int f = 0; f < GraphicsCaps::kRenderTextureFormatValues; ++f)
        EXPECT_FALSE(caps.supportsRenderTextureFormat[f]) << f;
}

TEST(GraphicsCapsDefaults, ResettingTheDeviceStringsEmptiesTheFiveAndNothingElse)
{
    GraphicsCaps caps;
    // At 48 characters the text does not fit in the string's inline storage, which gives the
    // capacity check below something to detect.
    const char* text = "a device description longer than the inline room";
    caps.rendererString = text;
    caps.vendorString = text;
    caps.driverVersionString = text;
    caps.fixedVersionString = text;
    caps.driverLibraryString = text;
    // Neither this value nor the shader bits below match the defaults of 2 and 1, so a reset of
    // the whole record would show.
    caps.activeTier = 1;
    caps.shaderCaps = 0xCFF7;
    caps.ResetDeviceStrings();
    for (const CoreString* s : {&caps.rendererString, &caps.vendorString, &caps.driverVersionString,
                                &caps.fixedVersionString, &caps.driverLibraryString})
    {
        EXPECT_TRUE(s->empty());
        // Clearing the text without freeing it would leave a capacity of at least 48.
        EXPECT_LT(s->capacity(), std::strlen(text)) << "the storage is released";
    }
    EXPECT_EQ(caps.activeTier, 1);
    EXPECT_EQ(caps.shaderCaps, 0xCFF7u);

    // The device's destruction empties them on the process's record and
    // brings every other field back to its default.
    GraphicsCaps& global = GetGfxCaps();
    global.rendererString = text;
    // The default tier is 2, so starting from 0 tells restoring the default apart from zeroing the
    // field.
    global.activeTier = 0;
    // The checks below read through the reference taken earlier, so the process's record has to be
    // reset in place.
    ResetGfxCaps();
    EXPECT_TRUE(global.rendererString.empty());
    EXPECT_EQ(global.activeTier, 2);
    EXPECT_EQ(global.shaderCaps, 1u);
}
} // namespace
