// The capabilities record filled from recorded driver answers fed through the
// resolver: version, renderer, vendor, extension strings and limits.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CapsGLES.h"
#include "engine/core/time/CommandLine.h"

namespace
{
// Holds the answers one driver gives to the GL queries a test needs. Fill points g_Driver at a
// record, the Fake functions answer from it, and FakeResolver hands those functions to
// LoadEntryPoints, so the caps fill runs on this data with no GL context. The tests below then
// compare the resulting caps, or the loaded entry points, with what such a driver should give.
struct RecordedDriver
{
    // An empty text stands for a driver with nothing to say: FakeGetString still returns a valid
    // pointer to "", not null.
    std::string vendor, renderer, version;
    // The one source for all three ways of asking: the joined GL_EXTENSIONS text, the
    // GL_NUM_EXTENSIONS count and the indexed names. Order matters only for the index
    // FakeGetStringi takes.
    std::vector<std::string> extensions;
    // Answers for glGetIntegerv by enum. A name left out is not answered with zero, it is not
    // answered at all, so a case lists just the limits it depends on.
    std::map<GLenum, int> integers;
    // glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT): range, precision.
    int highFloat[3] = {0, 0, 0};
};
// Borrowed, not owned. The fakes dereference it without a check, so it must point at a live record
// before any of them can be called.
const RecordedDriver* g_Driver = nullptr;
// The extension names joined with single spaces, as GL_EXTENSIONS reports them. It has static
// storage because FakeGetString returns a pointer into it, which stays valid only until the text
// is next rebuilt.
std::string g_ExtensionString;

// The GL entry points are plain function pointers and carry no context, which is why the fakes
// read the driver from globals. A name other than these four gets null.
const GLubyte* GL_APIENTRY FakeGetString(GLenum name)
{
    const std::string* s = name == GL_VENDOR       ? &g_Driver->vendor
                           : name == GL_RENDERER   ? &g_Driver->renderer
                           : name == GL_VERSION    ? &g_Driver->version
                           : name == GL_EXTENSIONS ? &g_ExtensionString
                                                   : nullptr;
    // The pointer aims into the record or the joined text, so the caller may use it only while
    // these live unchanged.
    return s ? reinterpret_cast<const GLubyte*>(s->c_str()) : nullptr;
}

// Gives one extension by index, the way OpenGL ES 3 and desktop core contexts list them.
const GLubyte* GL_APIENTRY FakeGetStringi(GLenum name, GLuint index)
{
    // With three extensions the indices 0 to 2 answer and 3 gives null, so a loop that runs too
    // far gets no stray read past the vector.
    if (name != GL_EXTENSIONS || index >= g_Driver->extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(g_Driver->extensions[index].c_str());
}

// Answers integer queries from the record, except for the extension count, which is derived.
void GL_APIENTRY FakeGetIntegerv(GLenum name, GLint* value)
{
    // Taken from the list itself so the count cannot disagree with the range FakeGetStringi
    // accepts. It is tested before the map, so an entry for this name in integers would have no
    // effect.
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = GLint(g_Driver->extensions.size());
        return;
    }
    // An unlisted name leaves the caller's variable as it was, as GL does when it rejects an enum.
    // The outcome for a missing limit therefore rests on the value the caller put there first.
    auto it = g_Driver->integers.find(name);
    if (it != g_Driver->integers.end())
        *value = it->second;
}

// Reports a float format for the fragment shader's high precision only. A record that leaves
// highFloat at its zeros describes a driver without high precision in fragment shaders.
void GL_APIENTRY FakeGetShaderPrecisionFormat(GLenum shader, GLenum precisionType, GLint* range, GLint* precision)
{
    // Both parts must match: a vertex shader query, or one for medium precision, gets zeros even
    // when the record has a high-precision format.
    const bool highFragment = shader == GL_FRAGMENT_SHADER && precisionType == GL_HIGH_FLOAT;
    // The three numbers of highFloat go out in the order low range, high range, precision. A
    // record of 127, 127, 23 gives the range {127, 127} and the precision 23.
    range[0] = highFragment ? g_Driver->highFloat[0] : 0;
    range[1] = highFragment ? g_Driver->highFloat[1] : 0;
    *precision = highFragment ? g_Driver->highFloat[2] : 0;
}

// Stands in for the platform's lookup of GL functions by name. It resolves just the four queries
// the fakes implement and ignores the level; other names give null, as on a driver that lacks
// them.
void* FakeResolver(const char* name, int)
{
    // Copied into a string so that the comparisons below look at the characters and not at the
    // addresses of two C strings.
    const std::string n = name;
    if (n == "glGetShaderPrecisionFormat")
        return reinterpret_cast<void*>(&FakeGetShaderPrecisionFormat);
    if (n == "glGetString")
        return reinterpret_cast<void*>(&FakeGetString);
    if (n == "glGetStringi")
        return reinterpret_cast<void*>(&FakeGetStringi);
    if (n == "glGetIntegerv")
        return reinterpret_cast<void*>(&FakeGetIntegerv);
    // Null is a normal answer here: features whose functions are looked up through this resolver
    // find no function behind them.
    return nullptr;
}

// The caps together with the level that was settled on, since filling can lower the level that was
// asked for and the tests check both.
struct Filled
{
    GraphicsCaps caps;
    // Starts as the requested level and is overwritten by FillGraphicsCapsGLES when the driver
    // cannot reach it.
    int level;
};

// Runs the whole path for one recorded driver: publish the record to the fakes, load the entry
// points, fill the caps, then take the resolver away again. Command line switches that are active
// at the time of the call take part in the result.
Filled Fill(const RecordedDriver& driver, int requested)
{
    // Both globals must be ready before LoadEntryPoints, because loading already asks the driver
    // for its extensions to choose among the fallback names.
    g_Driver = &driver;
    g_ExtensionString.clear();
    // Puts a space before each name but the first: {"A", "B"} becomes "A B". The clear above keeps
    // names of the driver used before out of this one's text.
    for (const std::string& e : driver.extensions)
        g_ExtensionString += (g_ExtensionString.empty() ? "" : " ") + e;
    // Must be installed before loading, which looks up the names through it.
    SetGLProcResolver(FakeResolver);
    GLESApi api;
    api.LoadEntryPoints(requested);
    Filled f;
    f.level = requested;
    // The level is passed by address and can come back lower: a request for 4 on a driver that
    // reports version 3.0 returns 2.
    FillGraphicsCapsGLES(api, &f.level, f.caps);
    // Removes the fakes so that code running after this does not look up its functions through
    // them.
    SetGLProcResolver(nullptr);
    return f;
}

// A capable OpenGL ES 3.2 driver with limits mostly above what the engine uses, which makes each
// clamp visible.
TEST(CapsGLES, MesaOpenGLES32KeepsTheRequestedLevelAndReportsItsLimits)
{
    const RecordedDriver mesa{"Mesa/X.org",
                              "llvmpipe (LLVM 15.0.6, 256 bits)",
                              "OpenGL ES 3.2 Mesa 22.3.6",
                              {"GL_EXT_color_buffer_float", "GL_EXT_texture_norm16", "GL_EXT_shadow_samplers"},
                              {{GL_MAJOR_VERSION, 3},
                               {GL_MINOR_VERSION, 2},
                               {GL_MAX_SAMPLES, 4},
                               {GL_MAX_COLOR_ATTACHMENTS, 8},
                               {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 96},
                               {GL_MAX_VERTEX_ATTRIBS, 32},
                               {GL_MAX_TEXTURE_SIZE, 16384},
                               {GL_MAX_RENDERBUFFER_SIZE, 16384},
                               {GL_MAX_UNIFORM_BUFFER_BINDINGS, 84}}};
    // The driver reports 3.2, which is enough for level 4, so the request must come back unchanged
    // both in f.level and in the caps.
    const Filled f = Fill(mesa, 4);
    const GraphicsCaps& c = f.caps;
    EXPECT_EQ(f.level, 4);
    EXPECT_EQ(c.gles.apiLevel, 4);
    // Only the major number is kept: "OpenGL ES 3.2" gives 3.
    EXPECT_EQ(c.gles.glesVersionFromString, 3);
    // What follows the version number in the version string: "OpenGL ES 3.2 Mesa 22.3.6" leaves
    // "Mesa 22.3.6".
    EXPECT_EQ(c.driverLibraryString, "Mesa 22.3.6");
    EXPECT_EQ(c.fixedVersionString, "OpenGL ES 3.2 Mesa 22.3.6");
    EXPECT_TRUE(c.gles.isPowerVR) << "every device is treated as PowerVR";
    // This pair is opposite here: attachments whose contents do not matter are cleared and not
    // invalidated. The next test expects invalidation exactly for the Adreno renderer.
    EXPECT_TRUE(c.gles.clearDontCareAttachments);
    EXPECT_FALSE(c.gles.invalidateDontCareAttachments);
    EXPECT_EQ(c.gles.maxSamples, 4);
    EXPECT_TRUE(c.gles.hasMultisampleBlit);
    EXPECT_EQ(c.maxMRTs, 8);
    // Masks first, so the check demands that both bits are set and says nothing about the other
    // shader capability bits.
    EXPECT_EQ(c.shaderCaps & 0x200010u, 0x200010u);
    // The driver reports 96 units, 32 vertex attributes and 84 uniform buffer bindings. Each is
    // above its ceiling, so the three checks here see the ceiling and not the driver's number.
    EXPECT_EQ(c.maxTextureUnits, 32) << "clamped to 32";
    EXPECT_EQ(c.gles.maxVertexAttributes, 15) << "clamped to 15";
    EXPECT_EQ(c.gles.maxUniformBufferBindings, 64) << "clamped to 64";
    // An assert and not an expectation, since the indexed reads below have a meaning only if the
    // count covers them.
    ASSERT_EQ(c.gles.supportedProgramTypeCount, 3);
    EXPECT_EQ(c.gles.supportedProgramTypes[0], 4);
    EXPECT_EQ(c.gles.supportedProgramTypes[1], 3);
    EXPECT_EQ(c.gles.supportedProgramTypes[2], 2);
    EXPECT_TRUE(c.hasInstancing);
    // Follows from GL_EXT_shadow_samplers in the recorded list.
    EXPECT_TRUE(c.hasShadowSamplers);
    // Level 4 has compute: four-channel half floats are also image targets.
    EXPECT_EQ(c.textureFormatCaps[kTexFormatRGBAHalf],
              kFormatUsageSample | kFormatUsageRender | kFormatUsageRandomWrite);
}

// Checks how the level, the version texts and the GPU family flags are derived from what a driver
// says about itself. Each row requests level 4, so the level that comes back shows how far the
// driver lowers it.
TEST(CapsGLES, VersionsAndFamiliesFromRecordedStrings)
{
    // Rows are initialised by position, so a field added or moved here must be matched in each row
    // below.
    struct Case
    {
        RecordedDriver driver;
        int requested;
        int level;
        // Major version read from the text, or 0 if the text does not name OpenGL ES. The row with
        // "3.0 Mali-T628" expects 0 although its integer queries still report 3.0 and give level
        // 2.
        int glesVersion;
        const char* fixedVersion;
        // The driver part of the version text, or "n/a" as in the second row, whose text lacks the
        // usual "OpenGL ES" start.
        const char* library;
        bool adreno, mali;
        // The row that reports four colour attachments expects 4. The other two do not list that
        // limit and expect 1.
        int maxMRTs;
        // Compared with the first supported program type only; the rest of the list is left open.
        int programType;
    };
    const std::vector<Case> cases = {
        // An OpenGL ES 3.0 driver lowers a request for 3.1 AEP to level 2.
        {{"Qualcomm",
          "Adreno (TM) 330",
          "OpenGL ES 3.0 V@53.0 AU@ (CL@)",
          {"GL_EXT_color_buffer_float"},
          {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}, {GL_MAX_COLOR_ATTACHMENTS, 4}}},
         4,
         2,
         3,
         "OpenGL ES 3.0 V@53.0 AU@ (CL@)",
         "V@53.0 AU@ (CL@)",
         true,
         false,
         4,
         4},
        // A version string starting with a digit is prefixed.
        {{"ARM", "Mali-T628", "3.0 Mali-T628", {}, {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}}},
         4,
         2,
         0,
         "OpenGL 3.0 Mali-T628",
         "n/a",
         false,
         true,
         1,
         4},
        // An OpenGL ES 2.0 driver gives level 1 and the GLSL ES 1.00 program type.
        {{"Imagination Technologies", "PowerVR SGX 543", "OpenGL ES 2.0 IMGSGX543-124.1", {}, {{GL_MAJOR_VERSION, 2}}},
         4,
         1,
         2,
         "OpenGL ES 2.0 IMGSGX543-124.1",
         "IMGSGX543-124.1",
         false,
         false,
         1,
         5},
    };
    for (const Case& c : cases)
    {
        const Filled f = Fill(c.driver, c.requested);
        // Adds the renderer to a failure message, because the expectations below share the same
        // source lines for all rows.
        SCOPED_TRACE(c.driver.renderer);
        EXPECT_EQ(f.level, c.level);
        EXPECT_EQ(f.caps.gles.glesVersionFromString, c.glesVersion);
        EXPECT_EQ(f.caps.fixedVersionString, c.fixedVersion);
        EXPECT_EQ(f.caps.driverLibraryString, c.library);
        EXPECT_EQ(f.caps.gles.isAdreno, c.adreno);
        // Uses the same expected value as isAdreno on purpose: invalidating instead of clearing is
        // tied to that family.
        EXPECT_EQ(f.caps.gles.invalidateDontCareAttachments, c.adreno);
        EXPECT_EQ(f.caps.gles.isMali, c.mali);
        // Likewise tied to the Mali flag, so no row needs a field of its own for it.
        EXPECT_EQ(f.caps.gles.useRequestedUploadTarget, c.mali);
        EXPECT_EQ(f.caps.maxMRTs, c.maxMRTs);
        EXPECT_EQ(f.caps.gles.supportedProgramTypes[0], c.programType);
    }
}

// Follows one feature at a time through small changes of the driver: a family workaround, a set of
// extensions, the same driver without them, and a sample limit of zero.
TEST(CapsGLES, WorkaroundsAndExtensionDrivenFeatures)
{
    // Adreno 3xx with float colour buffers: one- and two-channel half floats
    // sample but do not render.
    const RecordedDriver adreno{"Qualcomm",
                                "Adreno (TM) 330",
                                "OpenGL ES 3.0 V@53.0",
                                {"GL_EXT_color_buffer_float"},
                                {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}}};
    const Filled a = Fill(adreno, 2);
    EXPECT_EQ(a.caps.textureFormatCaps[kTexFormatRHalf], kFormatUsageSample);
    EXPECT_EQ(a.caps.textureFormatCaps[kTexFormatRGHalf], kFormatUsageSample);
    // The contrast that matters: the extension does make the four-channel format renderable, so
    // the missing render bit on the two formats above comes from the workaround and not from the
    // extension being overlooked.
    EXPECT_EQ(a.caps.textureFormatCaps[kTexFormatRGBAHalf], kFormatUsageSample | kFormatUsageRender);

    // OpenGL ES 2.0 with the PowerVR extensions: multisampling through
    // automatic resolve, NPOT textures, packed depth-stencil; no MRT and no
    // half-float textures without their extension.
    const RecordedDriver sgx{
        "Imagination Technologies",
        "PowerVR SGX 543",
        "OpenGL ES 2.0 IMGSGX543-124.1",
        {"GL_OES_texture_npot", "GL_IMG_multisampled_render_to_texture", "GL_OES_packed_depth_stencil"},
        {{GL_MAX_SAMPLES_IMG, 4}, {GL_MAX_COLOR_ATTACHMENTS, 4}}};
    const Filled s = Fill(sgx, 1);
    // GL_OES_texture_npot raises this to 2; the same driver without extensions, further down,
    // gives 1.
    EXPECT_EQ(s.caps.npotTextureSupport, 2);
    EXPECT_TRUE(s.caps.gles.hasMultisampleAutoResolve);
    EXPECT_TRUE(s.caps.gles.hasMultisampleBlit);
    // Comes from GL_MAX_SAMPLES_IMG, the only sample limit this record has, so the vendor's own
    // enum must be the one queried.
    EXPECT_EQ(s.caps.gles.maxSamples, 4);
    // The record reports four colour attachments, yet level 1 without a draw-buffers extension
    // must not use them, so the count below stays at 1.
    EXPECT_FALSE(s.caps.gles.hasMRT);
    EXPECT_EQ(s.caps.maxMRTs, 1);
    EXPECT_TRUE(s.caps.gles.hasPackedDepthStencil);
    EXPECT_EQ(s.caps.textureFormatCaps[kTexFormatRGBAHalf], 0u);
    EXPECT_FALSE(s.caps.gles.hasSamplerObjects);

    // The same driver without extensions: one sample, NPOT limited.
    RecordedDriver bare = sgx;
    // Only the extensions go. The limit of 4 under GL_MAX_SAMPLES_IMG is still recorded, so the
    // fall to one sample below shows that the limit counts only together with its extension.
    bare.extensions.clear();
    const Filled b = Fill(bare, 1);
    EXPECT_EQ(b.caps.npotTextureSupport, 1);
    EXPECT_EQ(b.caps.gles.maxSamples, 1);
    EXPECT_FALSE(b.caps.gles.hasMultisampleBlit);

    // A zero sample count turns multisampling off.
    RecordedDriver zero{"Mesa/X.org",
                        "llvmpipe",
                        "OpenGL ES 3.0 Mesa",
                        {},
                        {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}, {GL_MAX_SAMPLES, 0}}};
    const Filled z = Fill(zero, 2);
    // Zero from the driver is turned into 1, so one sample is the smallest count the caps report
    // in these cases.
    EXPECT_EQ(z.caps.gles.maxSamples, 1);
    EXPECT_FALSE(z.caps.gles.hasMultisampleBlit);
}

// A driver with empty texts but valid version integers. It separates what is parsed from strings
// from what is queried as numbers.
TEST(CapsGLES, MissingStringsGiveEmptyTextsAndNoExtensions)
{
    const RecordedDriver silent{"", "", "", {}, {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 1}}};
    const Filled f = Fill(silent, 4);
    // An empty text does not start with the usual name either, so the prefix is added and nothing
    // follows it.
    EXPECT_EQ(f.caps.fixedVersionString, "OpenGL ");
    EXPECT_EQ(f.caps.gles.glesVersionFromString, 0);
    // The level rests on the integers 3 and 1, not on the text, for which the version parsed above
    // is 0.
    EXPECT_EQ(f.level, 4) << "3.1 keeps the AEP level";
}
// Fields read by name in the table below.
using CapsField = std::function<int64_t(const GraphicsCaps&)>;
// Maps the spelling of a caps expression to a function that reads it, so that the table can name
// its expectations as text. The map is built on the first call and shared after that.
const std::map<std::string, CapsField>& CapsFields()
{
// The key is the expression as written, so an expected row must spell it the same way, including
// the spaces in "shaderCaps & 0x400". The value is widened to int64_t to let flags, counts, enums
// and masks share one table. A field must be listed here before a row can use it.
#define CAPS_FIELD(expr)                                                                                               \
    {                                                                                                                  \
#expr, [](const GraphicsCaps& c) { return int64_t(c.expr); }                                                   \
    }
    static const std::map<std::string, CapsField> fields = {
        CAPS_FIELD(gles.apiLevel),
        CAPS_FIELD(shaderCaps & 0x400),
        CAPS_FIELD(shaderCaps & 0x4000),
        CAPS_FIELD(shaderCaps & 0x8000),
        CAPS_FIELD(maxRandomWriteTargets),
        CAPS_FIELD(gles.maxShaderStorageBufferBindings),
        CAPS_FIELD(gles.maxAtomicCounterBufferBindings),
        CAPS_FIELD(gles.maxTransformFeedbackBuffers),
        CAPS_FIELD(gles.maxVertexUniformComponents),
        CAPS_FIELD(gles.defaultRenderTextureFormat),
        CAPS_FIELD(gles.drawFramebufferTarget),
        CAPS_FIELD(gles.supportedProgramTypeCount),
        CAPS_FIELD(hasStereo),
        CAPS_FIELD(hasMipLevelBias),
        CAPS_FIELD(hasMirrorOnceWrap),
        CAPS_FIELD(hasSparseTextures),
        CAPS_FIELD(hasShadowSamplers),
        CAPS_FIELD(hasNativeShadowFiltering),
        CAPS_FIELD(hasSeparateMRTBlend),
        CAPS_FIELD(hasTimerQuery),
        CAPS_FIELD(hasMultiview),
        CAPS_FIELD(hasDepthTextures),
        CAPS_FIELD(hasDepthStencilTextures),
        CAPS_FIELD(hasVolumeTextureSampling),
        CAPS_FIELD(maxAnisotropy),
        CAPS_FIELD(copyImageSupport),
        CAPS_FIELD(singlePassStereoSupport),
        CAPS_FIELD(npotRenderTextureSupport),
        CAPS_FIELD(isOpenGLES2),
        CAPS_FIELD(isDesktopFeatureLevel),
        CAPS_FIELD(vertexFormatDimensionMasks[kVertexFormatFloat16]),
        CAPS_FIELD(textureFormatCaps[kTexFormatRGBAHalf]),
        CAPS_FIELD(formatUsage[1]),  // SR8
        CAPS_FIELD(formatUsage[2]),  // SRG8
        CAPS_FIELD(formatUsage[9]),  // R8_SNORM
        CAPS_FIELD(formatUsage[13]), // R8UI
        CAPS_FIELD(formatUsage[56]), // RGB10_A2
        CAPS_FIELD(formatUsage[88]), // GL_DEPTH_COMPONENT24
        CAPS_FIELD(gles.maxSamples),
        CAPS_FIELD(gles.hasMultisampleBlit),
        CAPS_FIELD(gles.hasTextureSRGBDecode),
        CAPS_FIELD(gles.hasTextureView),
        CAPS_FIELD(gles.hasTextureBuffer),
        CAPS_FIELD(gles.hasTextureStorage),
        CAPS_FIELD(gles.hasES2TextureStorage),
        CAPS_FIELD(gles.hasTextureMaxLevel),
        CAPS_FIELD(gles.hasDirectStateAccess),
        CAPS_FIELD(gles.hasDesktopContext),
        CAPS_FIELD(gles.isDesktopLevel),
        CAPS_FIELD(gles.isESProfile),
        CAPS_FIELD(gles.isGLESLevel),
        CAPS_FIELD(gles.hasSamplerObjects),
        CAPS_FIELD(gles.hasInternalFormatQuery),
        CAPS_FIELD(gles.hasES3Compatibility),
        CAPS_FIELD(gles.hasES31Compatibility),
        CAPS_FIELD(gles.desktopWithoutES2Compatibility),
        CAPS_FIELD(gles.hasES2CompatibilityFeatures),
        CAPS_FIELD(gles.hasDebugLabel),
        CAPS_FIELD(gles.hasDebugOutput),
        CAPS_FIELD(gles.hasClipDistance),
        CAPS_FIELD(gles.hasDepthClamp),
        CAPS_FIELD(gles.hasMapBuffer),
        CAPS_FIELD(gles.hasOVRMultiview),
        CAPS_FIELD(gles.hasDisjointTimerQuery),
        CAPS_FIELD(gles.hasHighPrecisionFragment),
        CAPS_FIELD(gles.hasShaderTextureLod),
        CAPS_FIELD(gles.avoidDepthTextures),
        CAPS_FIELD(gles.hasDrawIndirect),
        CAPS_FIELD(gles.hasFenceSync),
        CAPS_FIELD(gles.needsProgramPointSize),
        CAPS_FIELD(gles.hasRenderToMipLevels),
        CAPS_FIELD(reservedValue),
        CAPS_FIELD(reservedLimit),
        CAPS_FIELD(hasStoreActions),
        CAPS_FIELD(hasRenderLoopFeatures),
    };
#undef CAPS_FIELD
    return fields;
}

// One mid-range OpenGL ES 3.1 driver offering every optional extension the
// features below look for.
RecordedDriver Es31WithExtensions()
{
    // Returned by value so that each user can change its own copy. GL_MAX_IMAGE_UNITS is an
    // explicit 0: the driver has compute but no image units. The high-precision numbers stay at
    // zero, so level 3 must grant high precision without them.
    return {"Mesa",
            "llvmpipe",
            "OpenGL ES 3.1 Mesa",
            {"GL_EXT_texture_sRGB_decode", "GL_EXT_texture_view", "GL_EXT_texture_buffer", "GL_EXT_clip_cull_distance",
             "GL_EXT_shadow_samplers", "GL_EXT_debug_label", "GL_EXT_sparse_texture",
             "GL_EXT_texture_filter_anisotropic", "GL_OVR_multiview", "GL_ARB_texture_mirror_clamp_to_edge",
             "GL_EXT_disjoint_timer_query", "GL_EXT_copy_image", "GL_ARB_depth_clamp"},
            {{GL_MAJOR_VERSION, 3},
             {GL_MINOR_VERSION, 1},
             {GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16},
             {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 8},
             {GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 1},
             {GL_MAX_IMAGE_UNITS, 0},
             {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 1024},
             {GL_RED_BITS, 8},
             {GL_GREEN_BITS, 8},
             {GL_BLUE_BITS, 8}}};
}

// Runs drivers of several levels, with and without command line switches, and compares only the
// fields each row names. Most rows differ from a neighbour in one respect, so a failure points at
// the rule that broke.
TEST(CapsGLES, FeaturesFollowLevelExtensionsAndSwitches)
{
    struct Case
    {
        const char* name;
        RecordedDriver driver;
        // The level asked for. The desktop rows all request 12 and expect the driver's version to
        // bring it down: 4.1 gives 8, 3.3 gives 6 and 3.2 gives 5.
        int requested;
        // Switches without the program name, which the loop puts in front.
        std::vector<const char*> switches;
        // Pairs of a CapsFields key and its value. Fields that are not listed are not checked.
        std::vector<std::pair<const char*, int64_t>> expected;
    };
    const RecordedDriver es31 = Es31WithExtensions();
    // Everything the extensions give on level 3, then the same driver with
    // the two switches: "no-extensions" leaves only what the level
    // guarantees; "force-clamped" drops the optional extensions but keeps
    // the ones every level may use (shadow samplers, debug labels).
    const std::vector<std::pair<const char*, int64_t>> es31Optional = {
        {"gles.hasTextureSRGBDecode", 1},  {"gles.hasTextureView", 1},     {"gles.hasTextureBuffer", 1},
        {"gles.hasClipDistance", 1},       {"gles.hasDepthClamp", 1},      {"hasShadowSamplers", 1},
        {"gles.hasDebugLabel", 1},         {"hasSparseTextures", 1},       {"maxAnisotropy", 16},
        {"gles.hasOVRMultiview", 1},       {"singlePassStereoSupport", 1}, {"hasMirrorOnceWrap", 1},
        {"gles.hasDisjointTimerQuery", 1}, {"hasTimerQuery", 1},           {"copyImageSupport", 31}};
    // Both lists are derived from es31Optional so that a feature added there is also checked under
    // the two switches.
    std::vector<std::pair<const char*, int64_t>> es31Bare, es31Clamped;
    for (const auto& e : es31Optional)
    {
        // A string, because comparing e.first with a literal would compare addresses.
        const std::string field = e.first;
        es31Bare.push_back({e.first, 0});
        const bool unclamped = field == "hasShadowSamplers" || field == "gles.hasDebugLabel";
        // Examples: hasShadowSamplers keeps its 1, copyImageSupport falls from 31 to 0, and
        // maxAnisotropy falls from 16 to 1, since 1 and not 0 is its value when filtering is off.
        es31Clamped.push_back({e.first, unclamped ? e.second : field == "maxAnisotropy" ? 1 : 0});
    }
    // The index is the place of maxAnisotropy in es31Optional, counted from 0: third entry of the
    // third row of three. Inserting an entry before it means changing this number too.
    es31Bare[8].second = 1; // maxAnisotropy without the extension
    // What level 3 guarantees whatever the switches: compute without
    // image units (so no random-write bit), storage, samplers, indirect draws.
    const std::vector<std::pair<const char*, int64_t>> es31Level = {{"gles.apiLevel", 3},
                                                                    {"shaderCaps & 0x4000", 0x4000},
                                                                    {"shaderCaps & 0x8000", 0},
                                                                    {"maxRandomWriteTargets", 0},
                                                                    {"gles.maxShaderStorageBufferBindings", 8},
                                                                    {"gles.hasTextureStorage", 1},
                                                                    {"gles.hasSamplerObjects", 1},
                                                                    {"gles.hasDrawIndirect", 1},
                                                                    {"gles.maxTransformFeedbackBuffers", 1},
                                                                    {"gles.maxVertexUniformComponents", 1024},
                                                                    {"hasMultiview", 0},
                                                                    {"gles.isGLESLevel", 1},
                                                                    {"gles.hasDesktopContext", 0},
                                                                    {"gles.defaultRenderTextureFormat", 0},
                                                                    {"gles.hasHighPrecisionFragment", 1},
                                                                    {"reservedLimit", 1},
                                                                    {"hasStoreActions", 1},
                                                                    {"hasRenderLoopFeatures", 1}};
    // Takes the first list by value and appends to that copy, so the shared lists can be joined
    // again for other rows.
    auto join =
        [](std::vector<std::pair<const char*, int64_t>> a, const std::vector<std::pair<const char*, int64_t>>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    // Base for the desktop rows. Its limits exceed several ceilings: 6 transform feedback buffers
    // are expected as 4, 96 storage bindings as 24 and 16 atomic counter bindings as 8, while 16
    // image units pass unchanged.
    RecordedDriver desktop{"X.Org",
                           "AMD Radeon RX",
                           "4.5 (Core Profile) Mesa",
                           {"GL_ARB_ES2_compatibility", "GL_ARB_ES3_compatibility", "GL_ARB_ES3_1_compatibility"},
                           {{GL_MAJOR_VERSION, 4},
                            {GL_MINOR_VERSION, 5},
                            {0x0C33, 1}, // GL_STEREO
                            {0x8E70, 6}, // GL_MAX_TRANSFORM_FEEDBACK_BUFFERS
                            {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 96},
                            {GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 16},
                            {GL_MAX_IMAGE_UNITS, 16},
                            {GL_RED_BITS, 5},
                            {GL_GREEN_BITS, 6},
                            {GL_BLUE_BITS, 5}}};
    // The variants change nothing but the version integers; the version text still says 4.5. Their
    // lower levels therefore prove that the integers decide.
    RecordedDriver desktop41 = desktop;
    desktop41.integers[GL_MINOR_VERSION] = 1;
    RecordedDriver desktop32 = desktop;
    desktop32.integers[GL_MAJOR_VERSION] = 3;
    desktop32.integers[GL_MINOR_VERSION] = 2;
    // Starts from the 3.2 copy, so only the minor number has to change to make 3.3.
    RecordedDriver desktop33 = desktop32;
    desktop33.integers[GL_MINOR_VERSION] = 3;

    // Reports uniform space in vectors, as OpenGL ES 2 does: 256 vectors are expected as 1024
    // components. The 5-6-5 colour bits lead to default render texture format 4, where the 8-8-8
    // driver above gives 0.
    const RecordedDriver es2{
        "Qualcomm",
        "Adreno (TM) 205",
        "OpenGL ES 2.0 V@",
        {"GL_OES_depth_texture", "GL_EXT_texture_storage", "GL_APPLE_texture_max_level", "GL_OES_vertex_half_float",
         "GL_EXT_disjoint_timer_query", "GL_EXT_shader_texture_lod", "GL_OES_texture_3D"},
        {{GL_MAX_VERTEX_UNIFORM_VECTORS, 256}, {GL_RED_BITS, 5}, {GL_GREEN_BITS, 6}, {GL_BLUE_BITS, 5}}};
    RecordedDriver sgx{"Imagination Technologies",
                       "PowerVR SGX 543",
                       "OpenGL ES 2.0 IMGSGX543-124.1",
                       {"GL_OES_texture_npot", "GL_IMG_multisampled_render_to_texture", "GL_EXT_texture_storage",
                        "GL_APPLE_texture_max_level", "GL_OES_texture_half_float", "GL_OES_vertex_half_float"},
                       {{GL_MAX_SAMPLES_IMG, 4}}};
    // Nonzero numbers give this driver high precision in fragment shaders. The record before it
    // leaves them at zero and expects none, and on level 1 this query makes the difference.
    sgx.highFloat[0] = sgx.highFloat[1] = 127;
    sgx.highFloat[2] = 23;
    // The same level as the "es3 other vendor" row, but expected to use GL_DRAW_FRAMEBUFFER where
    // that row uses GL_FRAMEBUFFER, and to need the program point size switch.
    const RecordedDriver vivante{"Vivante Corporation",
                                 "Vivante GC2000",
                                 "OpenGL ES 3.0 V5",
                                 {},
                                 {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 0}}};

    // Rows of the format usage table that only their own extensions turn on.
    RecordedDriver es31Rows = es31;
    // Added to a copy, so the plain driver keeps showing the rows without these extensions:
    // entries 1 and 2 go from 0 to 2, and entry 9 goes from 2 to 10, the sampled bit plus the
    // rendered bit.
    for (const char* e : {"GL_EXT_texture_sRGB_R8", "GL_EXT_texture_sRGB_RG8", "GL_EXT_render_snorm"})
        es31Rows.extensions.push_back(e);
    // The extension turns entry 56 from 0, as the "es2 adreno" row expects it, to 10.
    RecordedDriver sgxPacked = sgx;
    sgxPacked.extensions.push_back("GL_EXT_texture_type_2_10_10_10_REV");
    // Sampled 2, rendered 8; neither level here is desktop, so no load/store on these rows.
    const std::vector<std::pair<const char*, int64_t>> es31Rows0 = {{"formatUsage[1]", 0},   {"formatUsage[2]", 0},
                                                                    {"formatUsage[9]", 2},   {"formatUsage[13]", 10},
                                                                    {"formatUsage[56]", 10}, {"formatUsage[88]", 10}};

    // The rows do not depend on their order, because the loop sets up the driver and the switches
    // anew for each one.
    const std::vector<Case> cases = {
        {"es31 with extensions", es31, 3, {}, join(join(es31Optional, es31Level), es31Rows0)},
        {"es31 with the sRGB R8, RG8 and SNORM render extensions",
         es31Rows,
         3,
         {},
         {{"formatUsage[1]", 2}, {"formatUsage[2]", 2}, {"formatUsage[9]", 10}}},
        {"es2 with 2_10_10_10_REV", sgxPacked, 1, {}, {{"formatUsage[56]", 10}}},
        {"es31 no-extensions", es31, 3, {"-no-extensions"}, join(es31Bare, es31Level)},
        {"es31 force-clamped", es31, 3, {"-force-clamped"}, join(es31Clamped, es31Level)},
        {"desktop 4.5",
         desktop,
         12,
         {},
         {{"gles.apiLevel", 12},
          {"hasStereo", 1},
          {"gles.isDesktopLevel", 1},
          {"gles.hasDesktopContext", 1},
          {"gles.isESProfile", 0},
          {"gles.isGLESLevel", 0},
          {"isDesktopFeatureLevel", 1},
          {"hasMipLevelBias", 1},
          {"hasMirrorOnceWrap", 1},
          {"gles.hasTextureView", 1},
          {"gles.hasTextureBuffer", 1},
          {"gles.hasDirectStateAccess", 1},
          {"copyImageSupport", 31},
          {"gles.hasInternalFormatQuery", 1},
          {"gles.hasES3Compatibility", 1},
          {"gles.hasES31Compatibility", 1},
          {"gles.desktopWithoutES2Compatibility", 1}, // an AMD renderer
          {"gles.hasES2CompatibilityFeatures", 1},
          {"gles.maxTransformFeedbackBuffers", 4},
          {"gles.maxShaderStorageBufferBindings", 24},
          {"gles.maxAtomicCounterBufferBindings", 8},
          {"maxRandomWriteTargets", 16},
          {"shaderCaps & 0x8000", 0x8000},
          {"hasSeparateMRTBlend", 1},
          {"hasTimerQuery", 1},
          {"gles.hasClipDistance", 1},
          {"gles.hasDepthClamp", 1},
          {"gles.hasMapBuffer", 1},
          {"singlePassStereoSupport", 1},
          {"gles.supportedProgramTypeCount", 3},
          {"gles.defaultRenderTextureFormat", 0}, // only ES levels read the 5-6-5 framebuffer
          {"gles.hasDebugOutput", 0}}},
        {"desktop 4.1 caps 4.5 requests",
         desktop41,
         12,
         {},
         {{"gles.apiLevel", 8},
          {"gles.supportedProgramTypeCount", 2},
          {"gles.hasDirectStateAccess", 0},
          {"hasMirrorOnceWrap", 0}}},
        {"desktop 3.2",
         desktop32,
         12,
         {},
         {{"gles.apiLevel", 5},
          {"hasTimerQuery", 0},
          {"hasSeparateMRTBlend", 0},
          {"gles.hasDrawIndirect", 0},
          {"gles.maxTransformFeedbackBuffers", 1}}},
        {"desktop 3.3", desktop33, 12, {}, {{"gles.apiLevel", 6}, {"hasTimerQuery", 1}, {"hasSeparateMRTBlend", 0}}},
        {"es31 force-desktop-glcontext",
         es31,
         3,
         {"-force-desktop-glcontext"},
         {{"gles.hasDesktopContext", 1}, {"gles.isDesktopLevel", 0}, {"isDesktopFeatureLevel", 0}}},
        {"es2 adreno",
         es2,
         1,
         {},
         {{"gles.apiLevel", 1},
          {"isOpenGLES2", 1},
          {"gles.avoidDepthTextures", 1},
          {"hasDepthTextures", 1},
          {"hasDepthStencilTextures", 0},
          {"gles.hasTextureStorage", 1},
          {"gles.hasES2TextureStorage", 1},
          {"gles.hasTextureMaxLevel", 1},
          {"vertexFormatDimensionMasks[kVertexFormatFloat16]", 15},
          {"gles.hasDisjointTimerQuery", 0}, // never on Adreno
          {"hasTimerQuery", 0},
          {"gles.hasShaderTextureLod", 1},
          {"gles.maxTransformFeedbackBuffers", 0},
          {"gles.maxVertexUniformComponents", 1024},
          {"gles.defaultRenderTextureFormat", 4},
          {"gles.hasHighPrecisionFragment", 0},
          {"hasVolumeTextureSampling", 0},
          {"npotRenderTextureSupport", 1},
          {"gles.hasFenceSync", 0},
          {"gles.needsProgramPointSize", 0},
          {"gles.hasRenderToMipLevels", 1},
          {"reservedValue", 0},
          {"reservedLimit", 1},
          {"hasStoreActions", 1},
          {"hasRenderLoopFeatures", 1},
          {"singlePassStereoSupport", 0},
          {"formatUsage[13]", 0}, // no integer formats on level 1
          {"formatUsage[56]", 0}, // 10-10-10-2 only with its extension
          {"formatUsage[88]", 0}, // no GL_OES_depth24
          {"formatUsage[9]", 0}}},
        {"es2 powervr",
         sgx,
         1,
         {},
         {{"gles.maxSamples", 4},
          {"npotRenderTextureSupport", 2},
          {"gles.hasTextureStorage", 1},
          {"gles.hasHighPrecisionFragment", 1},
          {"textureFormatCaps[kTexFormatRGBAHalf]", kFormatUsageSample}}},
        // Clamped on level 1: none of the optional extensions is used.
        {"es2 powervr force-clamped",
         sgx,
         1,
         {"-force-clamped"},
         {{"gles.maxSamples", 1},
          {"gles.hasMultisampleBlit", 0},
          {"npotRenderTextureSupport", 1},
          {"gles.hasTextureStorage", 0},
          {"gles.hasES2TextureStorage", 0},
          {"gles.hasTextureMaxLevel", 0},
          {"vertexFormatDimensionMasks[kVertexFormatFloat16]", 0},
          {"textureFormatCaps[kTexFormatRGBAHalf]", 0}}},
        {"es3 vivante",
         vivante,
         2,
         {},
         {{"gles.apiLevel", 2},
          {"gles.drawFramebufferTarget", GL_DRAW_FRAMEBUFFER},

          {"gles.needsProgramPointSize", 1}}},
        {"es3 other vendor",
         Es31WithExtensions(),
         2,
         {},
         {{"gles.apiLevel", 2},
          {"gles.drawFramebufferTarget", GL_FRAMEBUFFER},
          {"shaderCaps & 0x400", 0x400},
          {"hasVolumeTextureSampling", 1},
          {"shaderCaps & 0x4000", 0}}},
    };
    const auto& fields = CapsFields();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Element 0 is the program name, as in main, so the switches begin at index 1.
        std::vector<const char*> argv = {"player"};
        argv.insert(argv.end(), c.switches.begin(), c.switches.end());
        // Has to come before Fill, since the switches are read from the parsed command line while
        // the entry points and caps are being set up.
        ParseCommandLine(int(argv.size()), argv.data());
        const Filled f = Fill(c.driver, c.requested);
        const char* plain[] = {"player"};
        // Restores a command line without switches before the first assertion. A failing ASSERT
        // leaves the test at once, and a reset placed after it would be skipped, leaving the
        // switches on for the tests that follow.
        ParseCommandLine(1, plain);
        for (const auto& [field, value] : c.expected)
        {
            auto it = fields.find(field);
            // Catches an expected key that CapsFields does not have. It must end the test, because
            // the next line dereferences the iterator.
            ASSERT_NE(it, fields.end()) << field;
            EXPECT_EQ(it->second(f.caps), value) << field;
        }
    }
}

// The entry points the fallbacks fill: the driver resolves only the names a
// case lists, each to its own address, and advertises only its extensions.
std::vector<std::string> g_Resolvable;
// Gives each resolvable name an address of its own: name i of g_Resolvable is &g_Functions[i].
// Only the addresses are compared and nothing is called through them. A case may list at most 32
// names, the size of this array.
char g_Functions[32];

// Looks among the names of the current case first, then falls back to FakeResolver for the string
// and integer queries, which loading needs to see the extensions. A name in neither place gives
// null.
void* FallbackResolver(const char* name, int level)
{
    // The index of the match picks the address, so the test can tell which of several candidate
    // names was taken.
    for (size_t i = 0; i < g_Resolvable.size(); ++i)
        if (g_Resolvable[i] == name)
            return &g_Functions[i];
    return FakeResolver(name, level);
}

// Checks which name fills an entry point when a driver offers some of its core, EXT, OES, KHR or
// vendor spellings. Each row loads a fresh GLESApi and looks at a single entry.
TEST(EntryPointsGLES, FallbacksFillEmptyEntriesByExtensionAndLevel)
{
    using Entry = std::function<void*(const GLESApi&)>;
    // Each reader returns one member as void*, so entries of different function types fit the same
    // table and compare with the addresses of g_Functions.
    const Entry multisample = [](const GLESApi& a)
    { return reinterpret_cast<void*>(a.glRenderbufferStorageMultisample); };
    const Entry drawBuffers = [](const GLESApi& a) { return reinterpret_cast<void*>(a.glDrawBuffers); };
    const Entry readBuffer = [](const GLESApi& a) { return reinterpret_cast<void*>(a.glReadBuffer); };
    const Entry blit = [](const GLESApi& a) { return reinterpret_cast<void*>(a.glBlitFramebuffer); };
    const Entry texImage3D = [](const GLESApi& a) { return reinterpret_cast<void*>(a.glTexImage3D); };
    const Entry unmap = [](const GLESApi& a) { return reinterpret_cast<void*>(a.glUnmapBuffer); };
    const Entry copyImage = [](const GLESApi& a) { return reinterpret_cast<void*>(a.glCopyImageSubData); };
    const Entry patch = [](const GLESApi& a) { return reinterpret_cast<void*>(a.glPatchParameteri); };
    const Entry storage = [](const GLESApi& a) { return reinterpret_cast<void*>(a.glTexStorage2D); };
    const Entry texBuffer = [](const GLESApi& a) { return reinterpret_cast<void*>(a.glTexBuffer); };
    const Entry label = [](const GLESApi& a) { return reinterpret_cast<void*>(a.glObjectLabel); };
// Writes the same kind of reader from the member's name alone; it is undefined again after its
// last use.
#define GLES_ENTRY_OF(name) [](const GLESApi& a) { return reinterpret_cast<void*>(a.name); }
    const Entry blendi = GLES_ENTRY_OF(glBlendFuncSeparatei);
    const Entry renderToTexture = GLES_ENTRY_OF(glFramebufferTexture2DMultisampleEXT);
    const Entry resolve = GLES_ENTRY_OF(glResolveMultisampleFramebufferAPPLE);
    const Entry debugCallback = GLES_ENTRY_OF(glDebugMessageCallback);
    const Entry pushGroup = GLES_ENTRY_OF(glPushDebugGroup);
    const Entry groupMarker = GLES_ENTRY_OF(glPushGroupMarkerEXT);
    const Entry genQueries = GLES_ENTRY_OF(glGenQueries);
    const Entry queryResult = GLES_ENTRY_OF(glGetQueryObjectui64v);
    const Entry programBinary = GLES_ENTRY_OF(glProgramBinary);
    const Entry commitment = GLES_ENTRY_OF(glTexPageCommitmentEXT);
    const Entry blendBarrier = GLES_ENTRY_OF(glBlendBarrier);
    const Entry multiview = GLES_ENTRY_OF(glFramebufferTextureMultiviewOVR);
    const Entry multiviewMultisampled = GLES_ENTRY_OF(glFramebufferTextureMultisampleMultiviewOVR);
    const Entry textureView = GLES_ENTRY_OF(glTextureViewOES);
#undef GLES_ENTRY_OF
    struct Case
    {
        const char* what;
        int level;
        // Kept apart because they answer different questions: what the driver advertises and what
        // it can look up. A row with "glDrawBuffersNV" resolvable but no extension expects an
        // empty entry.
        std::vector<std::string> extensions, resolvable;
        Entry entry;
        const char* expected; // the name whose function the entry holds; null: empty
        // Comes last and has a default, so only the rows that run with "-no-extensions" need to
        // mention it.
        bool noExtensions = false;
    };
    // Where two names compete, the loser is mostly listed first, so a match cannot come from list
    // order. In the first row the core name holds slot 0 and the EXT name slot 1, and the entry
    // must equal &g_Functions[1].
    const Case cases[] = {
        {"the EXT storage wins over the core one",
         2,
         {},
         {"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleEXT"},
         multisample,
         "glRenderbufferStorageMultisampleEXT"},
        {"the core storage without EXT",
         2,
         {},
         {"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleIMG"},
         multisample,
         "glRenderbufferStorageMultisample"},
        {"IMG before APPLE",
         1,
         {},
         {"glRenderbufferStorageMultisampleAPPLE", "glRenderbufferStorageMultisampleIMG"},
         multisample,
         "glRenderbufferStorageMultisampleIMG"},
        {"APPLE before NV",
         1,
         {},
         {"glRenderbufferStorageMultisampleNV", "glRenderbufferStorageMultisampleAPPLE"},
         multisample,
         "glRenderbufferStorageMultisampleAPPLE"},
        {"NV last", 1, {}, {"glRenderbufferStorageMultisampleNV"}, multisample, "glRenderbufferStorageMultisampleNV"},
        {"vendor storage needs no extension",
         1,
         {},
         {"glRenderbufferStorageMultisampleNV"},
         multisample,
         "glRenderbufferStorageMultisampleNV",
         true},
        {"NV draw buffers", 1, {"GL_NV_draw_buffers"}, {"glDrawBuffersNV"}, drawBuffers, "glDrawBuffersNV"},
        {"EXT draw buffers first",
         1,
         {"GL_NV_draw_buffers", "GL_EXT_draw_buffers"},
         {"glDrawBuffersNV", "glDrawBuffersEXT"},
         drawBuffers,
         "glDrawBuffersEXT"},
        {"no draw-buffers name without its extension", 1, {}, {"glDrawBuffersNV"}, drawBuffers, nullptr},
        {"no extension at all under no-extensions",
         1,
         {"GL_NV_draw_buffers"},
         {"glDrawBuffersNV"},
         drawBuffers,
         nullptr,
         true},
        {"NV read buffer", 1, {"GL_NV_read_buffer"}, {"glReadBufferNV"}, readBuffer, "glReadBufferNV"},
        {"NV blit", 1, {"GL_NV_framebuffer_blit"}, {"glBlitFramebufferNV"}, blit, "glBlitFramebufferNV"},
        {"OES 3D textures", 1, {"GL_OES_texture_3D"}, {"glTexImage3DOES"}, texImage3D, "glTexImage3DOES"},
        {"the core 3D upload stays",
         2,
         {"GL_OES_texture_3D"},
         {"glTexImage3D", "glTexImage3DOES"},
         texImage3D,
         "glTexImage3D"},
        {"EXT unmap after OES", 1, {"GL_EXT_map_buffer_range"}, {"glUnmapBufferEXT"}, unmap, "glUnmapBufferEXT"},
        {"OES copy image before EXT",
         2,
         {"GL_EXT_copy_image", "GL_OES_copy_image"},
         {"glCopyImageSubDataEXT", "glCopyImageSubDataOES"},
         copyImage,
         "glCopyImageSubDataOES"},
        {"no patch parameter name without its extension", 3, {}, {"glPatchParameteriEXT"}, patch, nullptr},
        {"EXT patch parameter",
         3,
         {"GL_EXT_tessellation_shader"},
         {"glPatchParameteriEXT"},
         patch,
         "glPatchParameteriEXT"},
        {"EXT texture storage", 1, {"GL_EXT_texture_storage"}, {"glTexStorage2DEXT"}, storage, "glTexStorage2DEXT"},
        {"EXT buffer textures at OpenGL ES 3.1", 3, {}, {"glTexBufferEXT"}, texBuffer, "glTexBufferEXT"},
        {"no EXT buffer textures at OpenGL ES 3.0", 2, {}, {"glTexBufferEXT"}, texBuffer, nullptr},
        {"KHR labels on OpenGL ES without the extension", 2, {}, {"glObjectLabelKHR"}, label, "glObjectLabelKHR"},
        {"no KHR labels on desktop", 6, {}, {"glObjectLabelKHR"}, label, nullptr},
        {"labels have no core name on OpenGL ES", 4, {}, {"glObjectLabel"}, label, nullptr},
        {"ARB per-target blending by its extension",
         6,
         {"GL_ARB_draw_buffers_blend"},
         {"glBlendFuncSeparateiARB"},
         blendi,
         "glBlendFuncSeparateiARB"},
        {"no ARB per-target blending without it", 6, {}, {"glBlendFuncSeparateiARB"}, blendi, nullptr},
        {"EXT render to texture before IMG",
         1,
         {},
         {"glFramebufferTexture2DMultisampleIMG", "glFramebufferTexture2DMultisampleEXT"},
         renderToTexture,
         "glFramebufferTexture2DMultisampleEXT"},
        {"IMG render to texture",
         1,
         {},
         {"glFramebufferTexture2DMultisampleIMG"},
         renderToTexture,
         "glFramebufferTexture2DMultisampleIMG"},
        {"the APPLE resolve needs no extension",
         1,
         {},
         {"glResolveMultisampleFramebufferAPPLE"},
         resolve,
         "glResolveMultisampleFramebufferAPPLE",
         true},
        {"KHR debug callback on OpenGL ES",
         2,
         {},
         {"glDebugMessageCallback", "glDebugMessageCallbackKHR"},
         debugCallback,
         "glDebugMessageCallbackKHR"},
        {"plain debug callback on desktop",
         6,
         {},
         {"glDebugMessageCallbackKHR", "glDebugMessageCallback"},
         debugCallback,
         "glDebugMessageCallback"},
        {"KHR debug groups on OpenGL ES 2", 1, {}, {"glPushDebugGroupKHR"}, pushGroup, "glPushDebugGroupKHR"},
        {"EXT group markers without an extension",
         1,
         {},
         {"glPushGroupMarkerEXT"},
         groupMarker,
         "glPushGroupMarkerEXT",
         true},
        {"EXT queries fill the empty core entry", 1, {}, {"glGenQueriesEXT"}, genQueries, "glGenQueriesEXT"},
        {"the core queries stay", 2, {}, {"glGenQueries", "glGenQueriesEXT"}, genQueries, "glGenQueries"},
        {"EXT query results before NV",
         1,
         {},
         {"glGetQueryObjectui64vNV", "glGetQueryObjectui64vEXT"},
         queryResult,
         "glGetQueryObjectui64vEXT"},
        {"NV query results last", 1, {}, {"glGetQueryObjectui64vNV"}, queryResult, "glGetQueryObjectui64vNV"},
        {"buffer textures at desktop 4.3", 10, {}, {"glTexBuffer"}, texBuffer, "glTexBuffer"},
        {"no buffer textures at desktop 3.3", 6, {}, {"glTexBuffer"}, texBuffer, nullptr},
        {"OES program binaries",
         1,
         {"GL_OES_get_program_binary"},
         {"glProgramBinaryOES"},
         programBinary,
         "glProgramBinaryOES"},
        {"ARB page commitment before EXT",
         6,
         {"GL_EXT_sparse_texture", "GL_ARB_sparse_texture"},
         {"glTexPageCommitmentEXT", "glTexPageCommitmentARB"},
         commitment,
         "glTexPageCommitmentARB"},
        {"EXT page commitment",
         3,
         {"GL_EXT_sparse_texture"},
         {"glTexPageCommitmentEXT"},
         commitment,
         "glTexPageCommitmentEXT"},
        {"no page commitment without its extension", 3, {}, {"glTexPageCommitmentEXT"}, commitment, nullptr},
        {"KHR blend barrier before NV",
         3,
         {"GL_NV_blend_equation_advanced", "GL_KHR_blend_equation_advanced"},
         {"glBlendBarrierNV", "glBlendBarrierKHR"},
         blendBarrier,
         "glBlendBarrierKHR"},
        {"NV blend barrier",
         3,
         {"GL_NV_blend_equation_advanced"},
         {"glBlendBarrierNV"},
         blendBarrier,
         "glBlendBarrierNV"},
        {"multiview at OpenGL ES 3",
         2,
         {"GL_OVR_multiview"},
         {"glFramebufferTextureMultiviewOVR"},
         multiview,
         "glFramebufferTextureMultiviewOVR"},
        {"no multiview at OpenGL ES 2",
         1,
         {"GL_OVR_multiview"},
         {"glFramebufferTextureMultiviewOVR"},
         multiview,
         nullptr},
        {"multisampled multiview with its own extension",
         2,
         {"GL_OVR_multiview", "GL_OVR_multiview_multisampled_render_to_texture"},
         {"glFramebufferTextureMultisampleMultiviewOVR"},
         multiviewMultisampled,
         "glFramebufferTextureMultisampleMultiviewOVR"},
        {"no multisampled multiview without it",
         2,
         {"GL_OVR_multiview"},
         {"glFramebufferTextureMultisampleMultiviewOVR"},
         multiviewMultisampled,
         nullptr},
        {"texture views have no core name", 2, {}, {"glTextureViewOES"}, textureView, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh record for each row: empty texts, no integers, and only the extensions that
        // follow. The rows thus depend on the level, the extensions and the resolvable names
        // alone.
        RecordedDriver driver;
        driver.extensions = c.extensions;
        // Points at a local of this iteration, so everything that may call the fakes has to finish
        // before the iteration ends.
        g_Driver = &driver;
        g_ExtensionString.clear();
        // Builds the joined text as Fill does. Fill itself is not used because it installs
        // FakeResolver, which knows none of the names listed in the rows.
        for (const std::string& e : driver.extensions)
            g_ExtensionString += (g_ExtensionString.empty() ? "" : " ") + e;
        g_Resolvable = c.resolvable;
        const char* argv[] = {"player", "-no-extensions"};
        // The count decides whether the switch is seen: with 1 only the program name is read and
        // the second element is ignored.
        ParseCommandLine(c.noExtensions ? 2 : 1, argv);
        SetGLProcResolver(FallbackResolver);
        GLESApi api;
        // The row's level goes in directly and no caps are filled, so nothing lowers it to suit
        // the driver.
        api.LoadEntryPoints(c.level);
        SetGLProcResolver(nullptr);
        // Parses the same array with a count of 1, which drops the switch again before the next
        // row or test.
        ParseCommandLine(1, argv);
        // Stays null for rows that expect an empty entry: the loop condition tests c.expected
        // first, so no comparison with a null name takes place. Otherwise it becomes the address
        // at the name's index in the resolvable list.
        void* expected = nullptr;
        for (size_t i = 0; c.expected && i < c.resolvable.size(); ++i)
            if (c.resolvable[i] == c.expected)
                expected = &g_Functions[i];
        EXPECT_EQ(c.entry(api), expected);
    }
    // Leaves FallbackResolver with no names of its own once the rows are done.
    g_Resolvable.clear();
}
} // namespace
