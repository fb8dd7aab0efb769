// The capabilities record filled from recorded driver answers fed through the
// resolver: version, renderer, vendor, extension strings and limits.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CapsGLES.h"

namespace
{
struct RecordedDriver
{
    std::string vendor, renderer, version;
    std::vector<std::string> extensions;
    std::map<GLenum, int> integers;
};
const RecordedDriver* g_Driver = nullptr;
std::string g_ExtensionString;

const GLubyte* GL_APIENTRY FakeGetString(GLenum name)
{
    const std::string* s = name == GL_VENDOR       ? &g_Driver->vendor
                           : name == GL_RENDERER   ? &g_Driver->renderer
                           : name == GL_VERSION    ? &g_Driver->version
                           : name == GL_EXTENSIONS ? &g_ExtensionString
                                                   : nullptr;
    return s ? reinterpret_cast<const GLubyte*>(s->c_str()) : nullptr;
}

const GLubyte* GL_APIENTRY FakeGetStringi(GLenum name, GLuint index)
{
    if (name != GL_EXTENSIONS || index >= g_Driver->extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(g_Driver->extensions[index].c_str());
}

void GL_APIENTRY FakeGetIntegerv(GLenum name, GLint* value)
{
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = GLint(g_Driver->extensions.size());
        return;
    }
    auto it = g_Driver->integers.find(name);
    if (it != g_Driver->integers.end())
        *value = it->second;
}

void* FakeResolver(const char* name, int)
{
    const std::string n = name;
    if (n == "glGetString")
        return reinterpret_cast<void*>(&FakeGetString);
    if (n == "glGetStringi")
        return reinterpret_cast<void*>(&FakeGetStringi);
    if (n == "glGetIntegerv")
        return reinterpret_cast<void*>(&FakeGetIntegerv);
    return nullptr;
}

struct Filled
{
    GraphicsCaps caps;
    int level;
};

Filled Fill(const RecordedDriver& driver, int requested)
{
    g_Driver = &driver;
    g_ExtensionString.clear();
    for (const std::string& e : driver.extensions)
        g_ExtensionString += (g_ExtensionString.empty() ? "" : " ") + e;
    SetGLProcResolver(FakeResolver);
    GLESApi api;
    api.LoadEntryPoints(requested);
    Filled f;
    f.level = requested;
    FillGraphicsCapsGLES(api, &f.level, f.caps);
    SetGLProcResolver(nullptr);
    return f;
}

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
    const Filled f = Fill(mesa, 4);
    const GraphicsCaps& c = f.caps;
    EXPECT_EQ(f.level, 4);
    EXPECT_EQ(c.gles.apiLevel, 4);
    EXPECT_EQ(c.gles.glesVersionFromString, 3);
    EXPECT_EQ(c.driverLibraryString, "Mesa 22.3.6");
    EXPECT_EQ(c.fixedVersionString, "OpenGL ES 3.2 Mesa 22.3.6");
    EXPECT_TRUE(c.gles.isPowerVR) << "every device is treated as PowerVR";
    EXPECT_TRUE(c.gles.clearDontCareAttachments);
    EXPECT_FALSE(c.gles.invalidateDontCareAttachments);
    EXPECT_EQ(c.gles.maxSamples, 4);
    EXPECT_TRUE(c.gles.hasMultisampleBlit);
    EXPECT_EQ(c.maxMRTs, 8);
    EXPECT_EQ(c.shaderCaps & 0x200010u, 0x200010u);
    EXPECT_EQ(c.maxTextureUnits, 32) << "clamped to 32";
    EXPECT_EQ(c.gles.maxVertexAttributes, 15) << "clamped to 15";
    EXPECT_EQ(c.gles.maxUniformBufferBindings, 64) << "clamped to 64";
    ASSERT_EQ(c.gles.supportedProgramTypeCount, 3);
    EXPECT_EQ(c.gles.supportedProgramTypes[0], 4);
    EXPECT_EQ(c.gles.supportedProgramTypes[1], 3);
    EXPECT_EQ(c.gles.supportedProgramTypes[2], 2);
    EXPECT_TRUE(c.hasInstancing);
    EXPECT_TRUE(c.hasShadowSamplers);
    EXPECT_EQ(c.textureFormatCaps[kTexFormatRGBAHalf], kFormatUsageSample | kFormatUsageRender);
}

TEST(CapsGLES, VersionsAndFamiliesFromRecordedStrings)
{
    struct Case
    {
        RecordedDriver driver;
        int requested;
        int level;
        int glesVersion;
        const char* fixedVersion;
        const char* library;
        bool adreno, mali;
        int maxMRTs;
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
        SCOPED_TRACE(c.driver.renderer);
        EXPECT_EQ(f.level, c.level);
        EXPECT_EQ(f.caps.gles.glesVersionFromString, c.glesVersion);
        EXPECT_EQ(f.caps.fixedVersionString, c.fixedVersion);
        EXPECT_EQ(f.caps.driverLibraryString, c.library);
        EXPECT_EQ(f.caps.gles.isAdreno, c.adreno);
        EXPECT_EQ(f.caps.gles.invalidateDontCareAttachments, c.adreno);
        EXPECT_EQ(f.caps.gles.isMali, c.mali);
        EXPECT_EQ(f.caps.gles.useRequestedUploadTarget, c.mali);
        EXPECT_EQ(f.caps.maxMRTs, c.maxMRTs);
        EXPECT_EQ(f.caps.gles.supportedProgramTypes[0], c.programType);
    }
}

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
    EXPECT_EQ(s.caps.npotTextureSupport, 2);
    EXPECT_TRUE(s.caps.gles.hasMultisampleAutoResolve);
    EXPECT_TRUE(s.caps.gles.hasMultisampleBlit);
    EXPECT_EQ(s.caps.gles.maxSamples, 4);
    EXPECT_FALSE(s.caps.gles.hasMRT);
    EXPECT_EQ(s.caps.maxMRTs, 1);
    EXPECT_TRUE(s.caps.gles.hasPackedDepthStencil);
    EXPECT_EQ(s.caps.textureFormatCaps[kTexFormatRGBAHalf], 0u);
    EXPECT_FALSE(s.caps.gles.hasSamplerObjects);

    // The same driver without extensions: one sample, NPOT limited.
    RecordedDriver bare = sgx;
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
    EXPECT_EQ(z.caps.gles.maxSamples, 1);
    EXPECT_FALSE(z.caps.gles.hasMultisampleBlit);
}

TEST(CapsGLES, MissingStringsGiveEmptyTextsAndNoExtensions)
{
    const RecordedDriver silent{"", "", "", {}, {{GL_MAJOR_VERSION, 3}, {GL_MINOR_VERSION, 1}}};
    const Filled f = Fill(silent, 4);
    EXPECT_EQ(f.caps.fixedVersionString, "OpenGL ");
    EXPECT_EQ(f.caps.gles.glesVersionFromString, 0);
    EXPECT_EQ(f.level, 4) << "3.1 keeps the AEP level";
}
} // namespace
