// The stage names a compile failure's report prints, by GL shader type, and
// the stage texts as each driver takes them.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "tests/support/LogCapture.h"

namespace
{
// The names are matched letter for letter, and a type that is no stage must still give a printable
// name.
TEST(GlslGpuProgramGLES, StageNameOfEachShaderType)
{
    // The types as the GL registry numbers them.
    const struct
    {
        GLenum type;
        const char* name;
    } cases[] = {
        {0x8B31, "vertex shader"},
        {0x8E88, "tessellation control shader"},
        {0x8E87, "tessellation evaluation shader"},
        {0x8DD9, "geometry evaluation shader"},
        {0x8B30, "fragment evaluation shader"},
        {0x91B9, "compute evaluation shader"},
        {0, "unknown"},
        {0x8B81, "unknown"}, // GL_COMPILE_STATUS: a GL enum, not a stage
    };
    // The std::string makes this compare text instead of pointers. A failure prints the type in
    // hexadecimal, as the table writes it.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(GlslGpuProgramGLES::StageName(c.type)), c.name) << std::hex << c.type;
}

// The cases below fill this by position, so the field order matters: {2, false} is level 2 without
// high precision, {2, true, true} is Adreno, and {2, true, false, true, false} is NVIDIA without
// vertex textures. A new field belongs at the end.
struct DriverCaps
{
    int level = 2; // OpenGL ES 3.0
    bool highPrecision = true;
    bool adreno = false;
    bool nvidia = false;
    bool vertexTextures = true;
};

GraphicsCaps MakeCaps(const DriverCaps& d)
{
    // Fields not set here keep the defaults of GraphicsCaps; the shadow test sets three more on
    // top.
    GraphicsCaps caps;
    caps.gles.apiLevel = d.level;
    caps.gles.hasHighPrecisionFragment = d.highPrecision;
    caps.gles.isAdreno = d.adreno;
    caps.gles.isNvidia = d.nvidia;
    caps.gles.hasVertexTextureFetch = d.vertexTextures;
    return caps;
}

// The inserted lines go after the text's header, which takes in directives, comments and blank
// space, because GLSL wants #version ahead of other code. In the "lead" case the two spaces before
// the body count as header, so they end up in front of the precision line. A text that ends inside
// its header first gets a line break.
TEST(GlslGpuProgramGLES, FragmentTextsTakeTheirPrecisionAndTheDriversDefine)
{
    const struct
    {
        const char* name;
        DriverCaps caps;
        const char* source;
        const char* expected;
    } cases[] = {
        {"high precision after the header",
         {},
         "#version 100\nvoid main() {}",
         "#version 100\nprecision highp float;\nvoid main() {}"},
        {"medium precision without high precision in fragments",
         {2, false},
         "#version 100\nvoid main() {}",
         "#version 100\nprecision mediump float;\nvoid main() {}"},
        {"a text with its own precision is left alone",
         {2, false},
         "precision mediump float;\nvoid main() {}",
         "precision mediump float;\nvoid main() {}"},
        {"desktop levels take none", {5}, "#version 150\nvoid main() {}", "#version 150\nvoid main() {}"},
        {"Adreno: the define after the header of the result",
         {2, true, true},
         "#version 300 es\nprecision highp float;\nvoid main() {}",
         "#version 300 es\n#define ORVEX_ADRENO_ES3 1\nprecision highp float;\nvoid main() {}"},
        {"whitespace before the body belongs to the header",
         {},
         "  // lead\n\n  void main() {}",
         "  // lead\n\n  precision highp float;\nvoid main() {}"},
        {"a text that is all header gets its own line for the insert",
         {},
         "#version 100",
         "#version 100\nprecision highp float;\n"},
        {"a block comment opened on a directive line is part of the header",
         {},
         "#version 100 /* a\nb */\nvoid main() {}",
         "#version 100 /* a\nb */\nprecision highp float;\nvoid main() {}"},
    };
    for (const auto& c : cases)
    {
        // The cases share one expectation, so the trace is what names the failing one.
        SCOPED_TRACE(c.name);
        // The prepared text is returned, unlike PrepareVertexSourceGLES, which edits its argument.
        const CoreString result = PrepareFragmentSourceGLES(CoreString(c.source), MakeCaps(c.caps));
        EXPECT_EQ(std::string(result.c_str()), c.expected);
    }
}

// The shadow receivers' compare: through the map where the device has
// native shadow maps and the text's language has shadow samplers (version
// 300 on, or version 100 with the shadow-sampler extension), towards greater
// depths where depth is reversed.
TEST(GlslGpuProgramGLES, FragmentTextsTakeTheShadowCompareOfTheDevice)
{
    // Both texts state their own precision, so the defines are the only possible difference. The
    // last case brings none, which shows the order: native compare, reversed depth, then
    // precision.
    const char* kES3 = "#version 300 es\nprecision highp float;\nvoid main() {}";
    const char* kES2 = "precision highp float;\nvoid main() {}";
    const struct
    {
        const char* name;
        bool nativeMaps, shadowSamplers, reversed;
        const char* source;
        const char* expected;
    } cases[] = {
        {"native maps, version 300", true, false, false, kES3,
         "#version 300 es\n#define ORVEX_NATIVE_SHADOW_COMPARE 1\nprecision highp float;\nvoid main() {}"},
        {"native maps, version 100 without the extension", true, false, false, kES2, kES2},
        {"native maps, version 100 with the extension", true, true, false, kES2,
         "#define ORVEX_NATIVE_SHADOW_COMPARE 1\nprecision highp float;\nvoid main() {}"},
        {"no native maps", false, true, false, kES3, kES3},
        {"reversed depth", false, false, true, kES2,
         "#define ORVEX_REVERSED_DEPTH 1\nprecision highp float;\nvoid main() {}"},
        {"both", true, false, true, "  #version 310 es\nvoid main() {}",
         "  #version 310 es\n#define ORVEX_NATIVE_SHADOW_COMPARE 1\n#define ORVEX_REVERSED_DEPTH 1\n"
         "precision highp float;\nvoid main() {}"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts from a plain OpenGL ES 3.0 driver, so the three shadow fields alone separate the
        // cases.
        GraphicsCaps caps = MakeCaps({});
        caps.hasNativeShadowMaps = c.nativeMaps;
        caps.hasShadowSamplers = c.shadowSamplers;
        caps.usesReverseZ = c.reversed;
        const CoreString result = PrepareFragmentSourceGLES(CoreString(c.source), caps);
        EXPECT_EQ(std::string(result.c_str()), c.expected);
    }
}

// Vertex texts get no precision line. Removing the external-image directive leaves its line break
// behind, hence the blank line in the expected text; a directive on the last line has no break to
// leave.
TEST(GlslGpuProgramGLES, VertexTextsFollowTheDriver)
{
    const char* kExternal = "#version 100\n#extension GL_OES_EGL_image_external : require\nvoid main() {}";
    const struct
    {
        const char* name;
        DriverCaps caps;
        const char* source;
        bool accepted;
        // Null for refused texts, so it is read only where `accepted` is true: building a
        // std::string from null is undefined.
        const char* expected;
    } cases[] = {
        {"unchanged on other drivers", {}, kExternal, true, kExternal},
        {"Adreno: the define after the header",
         {2, true, true},
         "#version 300 es\nvoid main() {}",
         true,
         "#version 300 es\n#define ORVEX_ADRENO_ES3 1\nvoid main() {}"},
        {"NVIDIA without vertex textures: the external-image directive goes",
         {2, true, false, true, false},
         kExternal,
         true,
         "#version 100\n\nvoid main() {}"},
        {"NVIDIA without vertex textures, the directive on the last line",
         {2, true, false, true, false},
         "#version 100\n#extension GL_OES_EGL_image_external : enable",
         true,
         "#version 100\n"},
        {"NVIDIA with vertex textures keeps it", {2, true, false, true, true}, kExternal, true, kExternal},
        {"texture reads without vertex textures are refused",
         {2, true, false, false, false},
         "uniform sampler2D t;\nvoid main() { gl_Position = texture2D(t, vec2(0.0)); }",
         false,
         nullptr},
        {"the shader-language form of the read too",
         {2, true, false, false, false},
         "float4 x = tex2D(t, uv);",
         false,
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, because the call edits the text in place.
        CoreString source(c.source);
        // Created before the call so that it catches what the call logs, and anew for each case so
        // that messages do not add up.
        LogCapture log;
        EXPECT_EQ(PrepareVertexSourceGLES(source, MakeCaps(c.caps)), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(std::string(source.c_str()), c.expected);
            // An accepted text must also be silent, even when a directive was removed from it.
            EXPECT_TRUE(log.messages.empty()) << log.Take();
        }
        else
        {
            // Must be an ASSERT, since the next line indexes the first message.
            ASSERT_EQ(log.messages.size(), 1u) << log.Take();
            EXPECT_EQ(log.messages[0], "GLES20: vprog textures are used, but not supported.\n");
        }
    }
}

// The marks are found in the raw text, inside comments as well. Marks 1 and 4 join to 5 (binary
// 001 and 100 give 101), 12 is read as one number and not as 1 and 2, and a mark without digits
// adds nothing.
TEST(GlslGpuProgramGLES, ClipDistanceMarksJoinTheirNumbersIntoTheMask)
{
    const struct
    {
        const char* source;
        uint32_t mask;
    } cases[] = {
        {"void main() {}", 0},
        {"// HLSLcc_ClipDistances_1\nvoid main() {}", 1},
        {"// HLSLcc_ClipDistances_1 HLSLcc_ClipDistances_4\n", 5},
        {"HLSLcc_ClipDistances_12;", 12},
        {"HLSLcc_ClipDistances_", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipDistanceMaskOfVertexSource(CoreString(c.source)), c.mask) << c.source;
}
} // namespace
