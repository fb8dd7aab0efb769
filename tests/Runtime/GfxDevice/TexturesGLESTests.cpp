// Device textures and transfers on llvmpipe: every kind uploaded and read
// back through a shader, mip and region uploads, layered render surfaces,
// depth textures, copies between format groups, grabs, resolves and
// readback into images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/core/log/Console.h"
#include "platform/eagl/GlLoader.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/support/LogCapture.h"

namespace
{

// Samples `_Tex` at `_Coord` (the sampler line and lookup come from the case) over the whole target.
std::string SamplingShader(const char* sampler, const char* lookup)
{
    // The text must begin with the #version directive, because GLSL ES accepts it nowhere but at
    // the very start, so the raw string opens on the same line. The precision statements are
    // needed because these sampler types have no default precision in an ES fragment shader;
    // sampler2D and samplerCube do have one.
    std::string s = R"(#version 320 es
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
precision highp float;
precision highp sampler3D;
precision highp sampler2DArray;
precision highp samplerCubeArray;
precision highp sampler2DShadow;
uniform )";
    // Completes the declaration: "sampler2D" gives `uniform sampler2D _Tex;`.
    s += sampler;
    s += R"( _Tex;
uniform vec4 _Coord;
out vec4 fragColor;
void main() { fragColor = )";
    // The lookup must be a vec4 expression, since it is assigned to fragColor as it stands. Cases
    // that read a single channel or a shadow comparison therefore wrap it in vec4(...).
    s += lookup;
    s += R"(; }
#endif
)";
    return s;
}

// Sample draws into whichever target is bound, so a test that has rendered into a surface calls
// ToBackBuffer first. Otherwise the draw would overwrite that surface, or sample a texture that is
// attached to the current framebuffer, which GL leaves undefined.
class TexturesGLESTest : public GLESFrameTest
{
protected:
    // Binds colour and depth together; the face and slice of the setup stay at their defaults,
    // whatever an earlier setup chose.
    void ToBackBuffer()
    {
        RenderTargetSetup back;
        back.color[0] = device().GetBackBufferColorSurface();
        back.depth = device().GetBackBufferDepthSurface();
        device().SetRenderTargets(back);
    }
    // Draws the lookup over the current target and reads its centre pixel.
    std::array<int, 4> Sample(const char* sampler, const char* lookup, TextureID texture, int dimension,
                              const float coord[4])
    {
        const std::string source = SamplingShader(sampler, lookup);
        GpuProgram* program = Program(source.c_str());
        // ASSERT macros return without a value and cannot be used in a function with a result, so
        // an unsupported program is reported here with its sampler type and the draw still goes
        // ahead.
        EXPECT_TRUE(program->IsSupported()) << sampler;
        ShaderPropertySheet sheet;
        // The two property names must match the uniforms that SamplingShader declares.
        sheet.SetTexture(FastPropertyName("_Tex"), texture, dimension);
        sheet.SetVector(FastPropertyName("_Coord"), coord);
        device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), &sheet);
        // Starts from kBlack, so that a draw that produces nothing does not leave an earlier
        // case's colour to be read.
        device().Clear(kGfxClearColor, kBlack, 1.0f, 0);
        // The quad spans clip space from -1 to 1 and so covers the whole target. Its colour
        // argument has no effect here, as the shader reads nothing but the position.
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
        // _Coord is a uniform, so the pixels of the quad all get the same result and the centre
        // stands for the rest. It also makes the coordinate's derivatives zero, so texture() does
        // not move to a smaller mip.
        return ReadPixel(device(), device().GetCurrentTargetWidth() / 2, device().GetCurrentTargetHeight() / 2);
    }
    // Joins the texels in order into tightly packed bytes: six texels give 24.
    static std::vector<uint8_t> Texels(std::initializer_list<std::array<uint8_t, 4>> texels)
    {
        std::vector<uint8_t> bytes;
        for (const auto& t : texels)
            bytes.insert(bytes.end(), t.begin(), t.end());
        return bytes;
    }
};

// The cases share one path: upload into a new id, sample one point, compare. The colours differ
// between faces and layers, so an upload that put data in the wrong place shows up as another
// texel's colour.
TEST_F(TexturesGLESTest, EveryTextureKindUploadsAndSamplesBack)
{
    // One texel per face or layer, each its own colour.
    const std::vector<uint8_t> six = Texels({{255, 0, 0, 255},
                                             {0, 255, 0, 255},
                                             {0, 0, 255, 255},
                                             {255, 255, 0, 255},
                                             {0, 255, 255, 255},
                                             {255, 0, 255, 255}});
    // Two cubes of six faces, 48 bytes: the coloured texels followed by six greys. The lambda is
    // called on the spot so that the finished vector can be const.
    const std::vector<uint8_t> twelve = [&]
    {
        std::vector<uint8_t> v = six;
        // Steps one 4-byte texel at a time. The grey is 40 * (i / 4 + 1): 40 at i = 0, 120 at i =
        // 8 and 240 at i = 20, which still fits a byte.
        for (size_t i = 0; i < six.size(); i += 4)
        {
            const uint8_t grey[4] = {uint8_t(40 * (i / 4 + 1)), uint8_t(40 * (i / 4 + 1)), uint8_t(40 * (i / 4 + 1)),
                                     255};
            v.insert(v.end(), grey, grey + 4);
        }
        return v;
    }();
    struct Case
    {
        const char* what;
        // A callable, because the texture kinds go through different upload methods with different
        // arguments.
        std::function<void(TextureID)> upload;
        const char* sampler;
        const char* lookup;
        // Has to agree with the sampler type above it, since it tells the property sheet what kind
        // of texture _Tex is.
        int dimension;
        // Cubes take a direction. The 3D texture takes normalized coordinates, so 0.75 is the
        // centre of the second of two slices, (1 + 0.5) / 2. Array layers are plain indices: 2
        // means layer 2.
        float coord[4];
        std::array<int, 4> expected;
    };
    GfxDeviceGLES& d = device();
    // Cube faces are stored in GL's order +X, -X, +Y, -Y, +Z, -Z. The direction (1, 0, 0)
    // therefore finds the first texel, red, and (0, 0, -1) the sixth, magenta.
    const Case cases[] = {
        {"cube +X",
         [&](TextureID t)
         { d.UploadTextureCube(t, six.data(), six.size(), 4, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0); },
         "samplerCube",
         "texture(_Tex, _Coord.xyz)",
         kTexDimCUBE,
         {1, 0, 0, 0},
         {255, 0, 0, 255}},
        {"cube -Z",
         [&](TextureID t)
         { d.UploadTextureCube(t, six.data(), six.size(), 4, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0); },
         "samplerCube",
         "texture(_Tex, _Coord.xyz)",
         kTexDimCUBE,
         {0, 0, -1, 0},
         {255, 0, 255, 255}},
        {"3D slice 1 of 2",
         [&](TextureID t)
         { d.UploadTexture3D(t, six.data(), 8, 1, 1, 2, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0); },
         "sampler3D",
         "texture(_Tex, _Coord.xyz)",
         kTexDim3D,
         {0.5f, 0.5f, 0.75f, 0},
         {0, 255, 0, 255}},
        {"array layer 2 of 3",
         [&](TextureID t)
         { d.UploadTexture2DArray(t, six.data(), 12, 1, 1, 3, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0); },
         "sampler2DArray",
         "texture(_Tex, _Coord.xyz)",
         kTexDim2DArray,
         {0.5f, 0.5f, 2, 0},
         {0, 0, 255, 255}},
        {"cube array, second cube, +Y",
         [&](TextureID t) {
             // The shader takes the cube index from _Coord.w. Cube 1 with direction +Y is face 1 *
             // 6 + 2 = 8 of the twelve, the third grey: 40 * 3 = 120.
             d.UploadTextureCubeArray(t, twelve.data(), twelve.size(), 1, 2, GetGraphicsFormat(kTexFormatRGBA32, false),
                                      1, 0);
         },
         "samplerCubeArray",
         "texture(_Tex, _Coord)",
         kTexDimCubeArray,
         {0, 1, 0, 1},
         {120, 120, 120, 255}},
        // ARGB bytes are converted on upload: (a, r, g, b) = (255, 10, 20, 30).
        {"converted format in a cube",
         [&](TextureID t)
         {
             // The six faces hold the same texel, so this case depends on the byte order alone and
             // not on which face is sampled.
             std::vector<uint8_t> argb;
             for (int f = 0; f < 6; ++f)
                 argb.insert(argb.end(), {255, 10, 20, 30});
             d.UploadTextureCube(t, argb.data(), argb.size(), 4, 1, GetGraphicsFormat(kTexFormatARGB32, false), 1, 0);
         },
         "samplerCube",
         "texture(_Tex, _Coord.xyz)",
         kTexDimCUBE,
         {0, -1, 0, 0},
         {10, 20, 30, 255}},
    };
    for (const Case& c : cases)
    {
        // A new id for each case keeps the previous texture's kind and GL target out of this one.
        const TextureID texture = GfxDevice::CreateTextureID();
        c.upload(texture);
        const auto got = Sample(c.sampler, c.lookup, texture, c.dimension, c.coord);
        EXPECT_TRUE(Near(got, c.expected)) << c.what << ": " << ToString(got);
        device().DeleteTexture(texture);
    }
}

TEST_F(TexturesGLESTest, MipChainsAndRegionsUploadWithConversion)
{
    // 2 x 2 red level 0, 1 x 1 green level 1, in ARGB byte order (converted on upload).
    const std::vector<uint8_t> argb = {255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0};
    // The id is only a key at this point; the device has a record for it once something is
    // uploaded.
    const TextureID texture = GfxDevice::CreateTextureID();
    // The levels lie one after another without padding: 2 * 2 * 4 = 16 bytes for level 0, then 4
    // bytes for level 1, 20 in all.
    device().UploadTexture2D(texture, kTexDim2D, argb.data(), argb.size(), 2, 2,
                             GetGraphicsFormat(kTexFormatARGB32, false), 2, 0);
    // A blue region at texel (1, 0) of level 0, given in BGRA order.
    const uint8_t bgra[4] = {255, 0, 0, 255};
    // The arguments are level 0, position (1, 0) and size 1 x 1. The region has a byte order of
    // its own, different from the first upload's, so it needs its own conversion: B = 255 first in
    // memory arrives as (0, 0, 255, 255).
    device().UploadTextureSubData2D(texture, bgra, sizeof bgra, 0, 1, 0, 1, 1, kTexFormatBGRA32);
    // A region outside the level is refused and changes nothing.
    device().UploadTextureSubData2D(texture, bgra, sizeof bgra, 0, 2, 0, 1, 1, kTexFormatBGRA32);
    struct Case
    {
        float x, y, level;
        std::array<int, 4> expected;
    };
    // Texel (1, 1) staying red shows that the blue region touched a single texel, and level 1
    // staying green shows that the region upload left the other level alone.
    const Case cases[] = {
        {0, 0, 0, {255, 0, 0, 255}},
        {1, 0, 0, {0, 0, 255, 255}},
        {1, 1, 0, {255, 0, 0, 255}},
        {0, 0, 1, {0, 255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        const float coord[4] = {c.x, c.y, c.level, 0};
        // texelFetch addresses a texel and a level directly, so filtering, wrap mode and mip
        // selection cannot affect the result.
        const auto got =
            Sample("sampler2D", "texelFetch(_Tex, ivec2(_Coord.xy), int(_Coord.z))", texture, kTexDim2D, coord);
        EXPECT_TRUE(Near(got, c.expected)) << c.x << "," << c.y << " level " << c.level << ": " << ToString(got);
    }
    // The pointer is good only while the texture exists: after DeleteTexture the lookup gives
    // null, as the last check shows.
    const TextureGLES* record = device().GetTextureRecord(texture);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mipCount, 2);
    device().DeleteTexture(texture);
    EXPECT_EQ(device().GetTextureRecord(texture), nullptr);
}

// Clears alone do the rendering, one per face or layer, so no program is involved until the
// results are sampled.
TEST_F(TexturesGLESTest, CubeFacesAndArrayLayersAreRenderTargets)
{
    const TextureID cubeId = GfxDevice::CreateTextureID();
    RenderSurfaceBase* cube = device().CreateRenderColorSurface(cubeId, 8, 8, 1, 1, kTexDimCUBE, kRTFormatARGB32, 0);
    const TextureID arrayId = GfxDevice::CreateTextureID();
    RenderSurfaceBase* layers =
        device().CreateRenderColorSurface(arrayId, 8, 8, 1, 3, kTexDim2DArray, kRTFormatARGB32, 0);
    // The null checks come before the loops, which bind both surfaces as targets.
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(layers, nullptr);
    RenderTargetSetup face;
    face.color[0] = cube;
    // Face 5 is cleared last and is the only green one. If the face were ignored and the clears
    // landed on +X, +X would end up green and the red check below would fail.
    for (int f = 0; f < 6; ++f)
    {
        face.cubemapFace = f;
        device().SetRenderTargets(face);
        device().Clear(kGfxClearColor, f == 5 ? kGreen : kRed, 1.0f, 0);
    }
    RenderTargetSetup layer;
    layer.color[0] = layers;
    // The blue layer is the middle one and red is cleared after it, so blue can be found in layer
    // 1 only if depthSlice really selects the layer.
    for (int l = 0; l < 3; ++l)
    {
        layer.depthSlice = l;
        device().SetRenderTargets(layer);
        device().Clear(kGfxClearColor, l == 1 ? kBlue : kRed, 1.0f, 0);
    }
    // The surfaces must stop being render targets before their textures are sampled.
    ToBackBuffer();
    const float minusZ[4] = {0, 0, -1, 0};
    EXPECT_TRUE(
        Near(Sample("samplerCube", "texture(_Tex, _Coord.xyz)", cubeId, kTexDimCUBE, minusZ), {0, 255, 0, 255}));
    const float plusX[4] = {1, 0, 0, 0};
    EXPECT_TRUE(Near(Sample("samplerCube", "texture(_Tex, _Coord.xyz)", cubeId, kTexDimCUBE, plusX), {255, 0, 0, 255}));
    // The third component is the layer index, not a normalized depth: 1 is the second layer.
    const float second[4] = {0.5f, 0.5f, 1, 0};
    EXPECT_TRUE(
        Near(Sample("sampler2DArray", "texture(_Tex, _Coord.xyz)", arrayId, kTexDim2DArray, second), {0, 0, 255, 255}));
    device().DestroyRenderSurface(cube);
    device().DestroyRenderSurface(layers);
}

// Two depth textures get the same quad. One is read as plain values, the other through a
// comparison sampler; after that a depth resolve is checked with the covered half swapped.
TEST_F(TexturesGLESTest, DepthSurfacesWithATextureAreSampledAndCompared)
{
    const TextureID colorId = GfxDevice::CreateTextureID(), depthId = GfxDevice::CreateTextureID(),
                    shadowId = GfxDevice::CreateTextureID();
    // Serves as the colour target of the two passes below and of the resolve pass later on, so it
    // must live until the end of the test.
    RenderSurfaceBase* color = device().CreateRenderColorSurface(colorId, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth =
        device().CreateRenderDepthSurface(depthId, 16, 16, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
    // The shadow map flag is what makes this texture usable with sampler2DShadow; the depth
    // surface above is created without it and read as ordinary values.
    RenderSurfaceBase* shadow = device().CreateRenderDepthSurface(
        shadowId, 16, 16, 1, kTexDim2D, kDepthFormatMin16bits_NoStencil, kSurfaceCreateShadowMap);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(depth->glRenderbuffer, 0u) << "a sampled depth surface is a texture";
    // A quad at clip depth 0 writes window depth 0.5 over a clear of 1.0, into both depth textures.
    const char* flat = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)";
    GpuProgram* program = MakeProgram(device(), flat);
    m_Programs.push_back(program);
    // Both targets get identical state, clear and geometry, so any difference in the sampled
    // results comes from how the surfaces were created.
    for (RenderSurfaceBase* target : {depth, shadow})
    {
        RenderTargetSetup rt;
        rt.color[0] = color;
        rt.depth = target;
        device().SetRenderTargets(rt);
        device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
        // With kFuncLess the quad's 0.5 passes against the cleared 1.0. The right half is not
        // drawn and keeps 1.0.
        SetPlainStates(device(), kFuncLess, true);
        device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
        DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kBlack)); // left half only
    }
    ToBackBuffer();
    // Puts the depth state back to the helper's defaults before Sample draws. Sample clears colour
    // only, so its quad must not depend on what the back buffer's depth holds.
    SetPlainStates(device());
    // In a 16-texel row, 0.25 lies at texel 4, inside columns 0 to 7 that the quad covers, and
    // 0.75 lies at texel 12, in the half left at the clear value.
    const float left[4] = {0.25f, 0.5f, 0, 0};
    const float right[4] = {0.75f, 0.5f, 0, 0};
    // Depth 0.5 in an 8-bit target is 0.5 * 255 = 127.5, read as about 128; the tolerance of 3
    // takes up the rounding of the depth format and of the target.
    EXPECT_TRUE(Near(Sample("sampler2D", "vec4(texture(_Tex, _Coord.xy).r)", depthId, kTexDim2D, left),
                     {128, 128, 128, 128}, 3));
    EXPECT_TRUE(
        Near(Sample("sampler2D", "vec4(texture(_Tex, _Coord.xy).r)", depthId, kTexDim2D, right), {255, 255, 255, 255}));
    // The shadow map compares the reference with LEQUAL: 0.4 <= 0.5 passes, 0.6 does not.
    const float pass[4] = {0.25f, 0.5f, 0.4f, 0};
    const float fail[4] = {0.25f, 0.5f, 0.6f, 0};
    // For a shadow sampler the third coordinate is the reference depth and the lookup returns the
    // outcome of the comparison, 1 or 0, rather than the stored depth.
    EXPECT_TRUE(Near(Sample("sampler2DShadow", "vec4(texture(_Tex, _Coord.xyz))", shadowId, kTexDim2D, pass),
                     {255, 255, 255, 255}));
    EXPECT_TRUE(
        Near(Sample("sampler2DShadow", "vec4(texture(_Tex, _Coord.xyz))", shadowId, kTexDim2D, fail), {0, 0, 0, 0}));

    // Depth rendered into a renderbuffer reaches a depth texture through a depth resolve.
    RenderSurfaceBase* plain =
        device().CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
    // This surface does have a texture id, so the resolved depth can be sampled afterwards.
    const TextureID resolvedId = GfxDevice::CreateTextureID();
    RenderSurfaceBase* resolved =
        device().CreateRenderDepthSurface(resolvedId, 16, 16, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
    RenderTargetSetup rt;
    rt.color[0] = color;
    rt.depth = plain;
    device().SetRenderTargets(rt);
    device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
    SetPlainStates(device(), kFuncLess, true);
    device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
    // Covering the other half this time makes the expected values swap sides, so the result cannot
    // be mistaken for what the first passes drew.
    DrawQuad(device(), Quad(0, -1, 1, 1, 0, kBlack)); // right half only
    // No argument names the source depth surface, so the call has to come while `plain` is still
    // bound, before ToBackBuffer.
    device().ResolveDepthIntoTexture(color, resolved);
    ToBackBuffer();
    SetPlainStates(device());
    EXPECT_TRUE(Near(Sample("sampler2D", "vec4(texture(_Tex, _Coord.xy).r)", resolvedId, kTexDim2D, right),
                     {128, 128, 128, 128}, 3));
    EXPECT_TRUE(Near(Sample("sampler2D", "vec4(texture(_Tex, _Coord.xy).r)", resolvedId, kTexDim2D, left),
                     {255, 255, 255, 255}));
    device().DestroyRenderSurface(plain);
    device().DestroyRenderSurface(resolved);
    device().DestroyRenderSurface(color);
    device().DestroyRenderSurface(depth);
    device().DestroyRenderSurface(shadow);
    // Destroying a render surface also drops the record of its texture, so the id no longer leads
    // to anything.
    EXPECT_EQ(device().GetTextureRecord(depthId), nullptr);
}

// A shadow map made where depth is reversed compares towards greater depths:
// over a stored 0.5, the reference 0.6 is on the light's side and 0.4 is not.
TEST_F(TexturesGLESTest, AShadowMapMadeOnReversedDepthComparesTowardsGreaterDepths)
{
    const TextureID colorId = GfxDevice::CreateTextureID(), shadowId = GfxDevice::CreateTextureID();
    RenderSurfaceBase* color = device().CreateRenderColorSurface(colorId, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    // The capabilities are shared by the whole program, so the flag is changed for the one
    // creation call and put back at once. The comparison direction is thus settled when the
    // surface is created, not when it is sampled.
    GraphicsCaps& caps = GetGfxCaps();
    const bool savedReversed = caps.usesReverseZ;
    caps.usesReverseZ = true;
    RenderSurfaceBase* shadow = device().CreateRenderDepthSurface(
        shadowId, 16, 16, 1, kTexDim2D, kDepthFormatMin16bits_NoStencil, kSurfaceCreateShadowMap);
    caps.usesReverseZ = savedReversed;
    // Comes after the flag is restored: a failed ASSERT leaves the test at once, and the reversed
    // setting would otherwise stay on for later tests.
    ASSERT_NE(shadow, nullptr);
    const char* flat = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)";
    GpuProgram* program = MakeProgram(device(), flat);
    m_Programs.push_back(program);
    RenderTargetSetup rt;
    rt.color[0] = color;
    rt.depth = shadow;
    device().SetRenderTargets(rt);
    device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
    // The rendering itself is not reversed: it still clears to 1.0 and tests with kFuncLess, so
    // 0.5 is stored as usual. Only the comparison made when sampling differs from the test above.
    SetPlainStates(device(), kFuncLess, true);
    device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack)); // clip depth 0: stored 0.5
    ToBackBuffer();
    SetPlainStates(device());
    const float pass[4] = {0.5f, 0.5f, 0.6f, 0};
    const float fail[4] = {0.5f, 0.5f, 0.4f, 0};
    EXPECT_TRUE(Near(Sample("sampler2DShadow", "vec4(texture(_Tex, _Coord.xyz))", shadowId, kTexDim2D, pass),
                     {255, 255, 255, 255}));
    EXPECT_TRUE(
        Near(Sample("sampler2DShadow", "vec4(texture(_Tex, _Coord.xyz))", shadowId, kTexDim2D, fail), {0, 0, 0, 0}));
    device().DestroyRenderSurface(color);
    device().DestroyRenderSurface(shadow);
}

// Without the mirror-once capability (llvmpipe's OpenGL ES lists none of
// the extensions that give it), mirror-once reaches the driver as the plain
// mirror; the other modes keep their GL values. The mirror-clamp value
// itself is not accepted by this driver's OpenGL ES contexts.
TEST_F(TexturesGLESTest, MirrorOnceWrapFallsBackToThePlainMirror)
{
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    const TextureID texture = GfxDevice::CreateTextureID();
    device().UploadTexture2D(texture, kTexDim2D, texels, sizeof texels, 2, 1,
                             GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    // The check reads the wrap modes back from GL itself, so it sees what reached the driver and
    // not what the device recorded.
    auto getParameter =
        reinterpret_cast<PFNGLGETTEXPARAMETERIVPROC>(LookupGLProc("glGetTexParameteriv", device().GetApi().GetLevel()));
    ASSERT_NE(getParameter, nullptr);
    struct Case
    {
        bool mirrorOnce;
        int32_t wrap;
        GLint expected;
    };
    // The first row asks for mirror-once without the capability and expects the fallback. The
    // second asks for the plain mirror with the capability switched on, which must not change it.
    const Case cases[] = {{false, 3, GL_MIRRORED_REPEAT},
                          {true, 2, GL_MIRRORED_REPEAT},
                          {false, 0, GL_REPEAT},
                          {false, 1, GL_CLAMP_TO_EDGE}};
    // Saved because the loop overwrites the shared capability for each row; it is put back after
    // the loop, which uses only EXPECT checks and so runs to its end.
    const bool saved = GetGfxCaps().hasMirrorOnceWrap;
    for (const Case& c : cases)
    {
        GetGfxCaps().hasMirrorOnceWrap = c.mirrorOnce;
        TextureSamplerDesc params;
        params.wrapU = params.wrapV = c.wrap;
        device().SetTextureParams(texture, kTexDim2D, params);
        // glGetTexParameteriv reports on the texture bound to the target of the active unit, so
        // this texture is bound before the query.
        device().GetApi().BindTexture(0, GLuint(device().GetNativeTexturePointer(texture)), GL_TEXTURE_2D);
        GLint s = 0, t = 0;
        getParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        getParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        EXPECT_EQ(s, c.expected) << c.wrap << (c.mirrorOnce ? " with" : " without") << " mirror-once";
        EXPECT_EQ(t, c.expected) << c.wrap;
    }
    GetGfxCaps().hasMirrorOnceWrap = saved;
    device().DeleteTexture(texture);
}

// The refusals are checked through the return value: a copy that cannot be made returns false
// instead of being passed on to GL.
TEST_F(TexturesGLESTest, CopiesNeedEqualBlockSizesAndStayInsideBothTextures)
{
    const uint8_t rgba[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // 64 bytes of zeros, enough for a 2 x 2 texture in each destination format below: 16 bytes for
    // RGBA8 and R32F, 32 for RGBA16F.
    const float floats[16] = {};
    struct Case
    {
        const char* what;
        int destinationFormat;
        bool copies;
    };
    // RGBA8 and R32F are both 4-byte blocks; RGBA16F is 8.
    const Case cases[] = {
        {"RGBA8 into RGBA8", kTexFormatRGBA32, true},
        {"RGBA8 into R32F", kTexFormatRFloat, true},
        {"RGBA8 into RGBA16F", kTexFormatRGBAHalf, false},
    };
    for (const Case& c : cases)
    {
        const TextureID s = GfxDevice::CreateTextureID(), d = GfxDevice::CreateTextureID();
        device().UploadTexture2D(s, kTexDim2D, rgba, sizeof rgba, 2, 2, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                                 0);
        device().UploadTexture2D(d, kTexDim2D, reinterpret_cast<const uint8_t*>(floats), sizeof floats, 2, 2,
                                 GetGraphicsFormat(c.destinationFormat, false), 1, 0);
        // The arguments are texture, element and mip, first for the source and then for the
        // destination.
        EXPECT_EQ(device().CopyTextureElement(s, 0, 0, d, 0, 0), c.copies) << c.what;
        device().DeleteTexture(s);
        device().DeleteTexture(d);
    }
    // Nothing has been uploaded for `missing`, so the device has no texture for it and the copy
    // must be refused.
    const TextureID missing = GfxDevice::CreateTextureID(), s = GfxDevice::CreateTextureID();
    EXPECT_FALSE(device().CopyTextureElement(missing, 0, 0, missing, 0, 0));

    // Element copy from mip 3 of a 100 x 6 texture copies 12 x 1 texels: a
    // 12 x 1 destination takes it, an 11 x 1 one does not.
    std::vector<uint8_t> chain(size_t(100 * 6 + 50 * 3 + 25 * 1 + 12 * 1) * 4, 200);
    // Each level halves the one before, rounding down but not below 1: 100 x 6, 50 x 3, 25 x 1, 12
    // x 1. That is 600 + 150 + 25 + 12 = 787 texels, or 3148 bytes, each set to 200.
    device().UploadTexture2D(s, kTexDim2D, chain.data(), chain.size(), 100, 6,
                             GetGraphicsFormat(kTexFormatRGBA32, false), 4, 0);
    const TextureID fits = GfxDevice::CreateTextureID(), small = GfxDevice::CreateTextureID();
    // No pixels are given: the two destinations only need a size, as their contents come from the
    // copies.
    device().UploadTexture2D(fits, kTexDim2D, nullptr, 0, 12, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    device().UploadTexture2D(small, kTexDim2D, nullptr, 0, 11, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    EXPECT_TRUE(device().CopyTextureElement(s, 0, 3, fits, 0, 0));
    EXPECT_FALSE(device().CopyTextureElement(s, 0, 3, small, 0, 0));
    // Texel 11 is the last of the twelve, so finding 200 there shows that the copy covered the
    // full width.
    const float coord[4] = {11, 0, 0, 0};
    EXPECT_TRUE(Near(Sample("sampler2D", "texelFetch(_Tex, ivec2(_Coord.xy), 0)", fits, kTexDim2D, coord),
                     {200, 200, 200, 200}));
    // A region copy moves one texel of the source into place.
    EXPECT_TRUE(device().CopyTextureRegion(s, 0, 0, 0, 0, 1, 1, small, 0, 0, 10, 0));
    // Two texels placed at x = 10 would fill columns 10 and 11, but the destination's columns end
    // at 10. The single texel of the copy before just fits.
    EXPECT_FALSE(device().CopyTextureRegion(s, 0, 0, 0, 0, 2, 1, small, 0, 0, 10, 0)) << "past the destination";
}

// The multisampled surface stays bound from the drawing through to the readback, since the grabs
// and the readback take their pixels from the current target.
TEST_F(TexturesGLESTest, MultisampledSurfacesResolveIntoGrabsAndReadbacks)
{
    ASSERT_GE(GetGfxCaps().gles.maxSamples, 4);
    // Created without a texture id: its contents are reached through resolves, not by sampling it.
    RenderSurfaceBase* msaa =
        device().CreateRenderColorSurface(TextureID(), 32, 32, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
    const TextureID wholeId = GfxDevice::CreateTextureID(), partId = GfxDevice::CreateTextureID();
    RenderSurfaceBase* whole = device().CreateRenderColorSurface(wholeId, 32, 32, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* part = device().CreateRenderColorSurface(partId, 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderTargetSetup rt;
    rt.color[0] = msaa;
    device().SetRenderTargets(rt);
    device().Clear(kGfxClearColor, kBlack, 1.0f, 0);
    // Passes on the vertex colour given to Quad, so one program draws both the red and the green
    // quad.
    const char* colored = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 v;
void main() { gl_Position = in_POSITION0; v = in_COLOR0; }
#endif
#ifdef FRAGMENT
in vec4 v;
out vec4 c;
void main() { c = v; }
#endif
)";
    GpuProgram* program = MakeProgram(device(), colored);
    m_Programs.push_back(program);
    device().SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
    // Red on the left half, green on the upper right quarter.
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kRed));
    // The lower right quarter is left black, which gives three areas to tell apart after the
    // resolve. Clip (0, 0) is pixel (16, 16) here, so green covers exactly the square that the
    // second grab takes.
    DrawQuad(device(), Quad(0, 0, 1, 1, 0, kGreen));

    // Taken after the multisampled target has been bound and cleared, so the difference checked
    // later comes from the grabs and the readback alone.
    const size_t cachedBefore = device().GetContextTable().GetFramebufferManager().GetCachedCount();
    device().GrabIntoRenderTexture(whole, nullptr, 0, 0, 32, 32);
    // The upper right quarter, through a temporary single-sample surface.
    device().GrabIntoRenderTexture(part, nullptr, 16, 16, 16, 16);
    // Readback of the multisampled target: its resolved pixels land at (1, 2) of the image.
    uint8_t pixels[4 * 4 * 4] = {};
    // The row size is 4 pixels * 4 bytes = 16. The pixel array starts as zeros, so bytes that the
    // readback does not write can be recognised.
    GfxImageReference image{kTexFormatRGBA32, 4, 4, 16, pixels};
    // Reads the 2 x 2 square at (4, 4), in the red half, and writes it to columns 1 to 2 and rows
    // 2 to 3 of the image.
    EXPECT_TRUE(device().ReadbackImage(image, 4, 4, 2, 2, 1, 2));
    EXPECT_EQ(device().GetContextTable().GetFramebufferManager().GetCachedCount(), cachedBefore + 2)
        << "both grabs' destinations have a framebuffer (the second is drawn into from the resolved copy); "
           "temporary surfaces leave none";
    // The index is (row * 4 + column) * 4 + channel. Image pixel (1, 2) starts at byte 36 and
    // pixel (2, 3) at byte 56: the first and the last corner of the written square.
    EXPECT_EQ(pixels[(2 * 4 + 1) * 4 + 0], 255);
    EXPECT_EQ(pixels[(2 * 4 + 1) * 4 + 1], 0);
    EXPECT_EQ(pixels[(3 * 4 + 2) * 4 + 0], 255);
    EXPECT_EQ(pixels[(0 * 4 + 0) * 4 + 3], 0) << "outside the written rectangle";

    // The destinations are checked by binding them as targets and reading pixels; this comes after
    // the framebuffer count, which these binds must not disturb.
    RenderTargetSetup read;
    read.color[0] = whole;
    device().SetRenderTargets(read);
    EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 4, 4));
    EXPECT_TRUE(Near(ReadPixel(device(), 28, 28), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 28, 28));
    EXPECT_TRUE(Near(ReadPixel(device(), 28, 4), {0, 0, 0, 255})) << ToString(ReadPixel(device(), 28, 4));
    read.color[0] = part;
    device().SetRenderTargets(read);
    // Pixel (8, 8) of the part comes from (16 + 8, 16 + 8) = (24, 24) of the source, in the green
    // quarter.
    EXPECT_TRUE(Near(ReadPixel(device(), 8, 8), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 8, 8));
    device().DestroyRenderSurface(msaa);
    device().DestroyRenderSurface(whole);
    device().DestroyRenderSurface(part);
}

// A render texture with normalized channels is drawn into the grab's
// destination (through the destination's framebuffer), a sub-rectangle
// landing at its origin, so it arrives as sampling it gives: grey 128 of an
// sRGB source is stored as 188 and arrives as 128 in a linear destination,
// as 188 again in an sRGB one. The back buffer, which has no texture, is
// copied (no framebuffer for the destination).
TEST_F(TexturesGLESTest, GrabsOfNormalizedTexturesAreDrawnIntoTheDestination)
{
    // The size serves both for the grabbed square and for the destination surface, so a grab fills
    // its destination completely.
    struct Row
    {
        const char* name;
        bool fromBackBuffer;
        uint32_t sourceFlags, destinationFlags;
        int x, y, size;
        // Expected at pixel (1, 1) of the destination. For a grab at (4, 4) that is source pixel
        // (5, 5), which is green; for a whole grab it is (1, 1), which is grey.
        std::array<int, 4> inside;
        // How many framebuffers the grab adds to the cache. This is how the test tells a draw into
        // the destination from a copy, as the pixels alone would look the same.
        size_t framebuffersMade;
    };
    const Row rows[] = {
        {"a whole render texture", false, 0, 0, 0, 0, 8, {128, 128, 128, 255}, 1},
        {"the green quarter of a render texture", false, 0, 0, 4, 4, 4, {0, 128, 0, 255}, 1},
        {"the green quarter of the back buffer", true, 0, 0, 4, 4, 4, {0, 128, 0, 255}, 0},
        {"an sRGB render texture into a linear one", false, kSurfaceCreateSRGB, 0, 0, 0, 8, {128, 128, 128, 255}, 1},
        {"an sRGB render texture into an sRGB one",
         false,
         kSurfaceCreateSRGB,
         kSurfaceCreateSRGB,
         0,
         0,
         8,
         {188, 188, 188, 255},
         1},
    };
    // The clear colour is linear, 128 / 255 = 0.502. An sRGB surface encodes it on writing as
    // 1.055 * 0.502^(1 / 2.4) - 0.055 = 0.737, which is 188 of 255.
    const float grey[4] = {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f};
    const float green[4] = {0.0f, 128 / 255.0f, 0.0f, 1.0f};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        RenderSurfaceBase* source = device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 1,
                                                                      kTexDim2D, kRTFormatARGB32, row.sourceFlags);
        ASSERT_NE(source, nullptr);
        if (row.fromBackBuffer)
            ToBackBuffer();
        else
        {
            RenderTargetSetup rt;
            rt.color[0] = source;
            device().SetRenderTargets(rt);
        }
        device().Clear(kGfxClearColor, grey, 1.0f, 0);
        // The scissor confines the second clear to columns and rows 4 to 7, which paints the green
        // quarter without a program.
        device().SetScissorRect(RectInt{4, 4, 4, 4});
        device().Clear(kGfxClearColor, green, 1.0f, 0);
        // The scissor has to be off before the grab and the next row's full clear, or they could
        // be cut down to the green square.
        device().DisableScissor();
        const TextureID destinationId = GfxDevice::CreateTextureID();
        RenderSurfaceBase* destination = device().CreateRenderColorSurface(
            destinationId, row.size, row.size, 1, 1, kTexDim2D, kRTFormatARGB32, row.destinationFlags);
        ASSERT_NE(destination, nullptr);
        // Counted after the source has been bound and cleared, so its own framebuffer is already
        // in the number.
        const size_t cached = device().GetContextTable().GetFramebufferManager().GetCachedCount();
        device().GrabIntoRenderTexture(destination, nullptr, row.x, row.y, row.size, row.size);
        // Checked before the destination is bound for reading, because that bind can itself add a
        // framebuffer for it.
        EXPECT_EQ(device().GetContextTable().GetFramebufferManager().GetCachedCount() - cached, row.framebuffersMade);
        RenderTargetSetup read;
        read.color[0] = destination;
        device().SetRenderTargets(read);
        EXPECT_TRUE(Near(ReadPixel(device(), 1, 1), row.inside)) << ToString(ReadPixel(device(), 1, 1));
        // Leaves the destination before it is destroyed, so that the surface is not the current
        // target at that moment.
        ToBackBuffer();
        device().DestroyRenderSurface(destination);
        device().DestroyRenderSurface(source);
    }
}

TEST_F(TexturesGLESTest, FloatTargetsReadBackAsFloatsAndGrabsAcrossFormatClassesGoThroughBytes)
{
    const TextureID floatId = GfxDevice::CreateTextureID();
    RenderSurfaceBase* hdr = device().CreateRenderColorSurface(floatId, 8, 8, 1, 1, kTexDim2D, kRTFormatARGBHalf, 0);
    ASSERT_NE(hdr, nullptr);
    RenderTargetSetup rt;
    rt.color[0] = hdr;
    device().SetRenderTargets(rt);
    // 2.5 and -1 lie outside the 0 to 1 range, so they survive only if no step goes through
    // normalized bytes. The four values are exact in half floats, which allows a strict
    // comparison.
    const float bright[4] = {2.5f, 0.5f, -1.0f, 1.0f};
    device().Clear(kGfxClearColor, bright, 1.0f, 0);
    float values[4 * 2] = {};
    // Two RGBA pixels of 4-byte floats make a row of 2 * 4 * 4 = 32 bytes.
    GfxImageReference image{kTexFormatRGBAFloat, 2, 1, 32, reinterpret_cast<uint8_t*>(values)};
    // Source pixel (3, 3) goes to image pixel (1, 0), which is values[4] to values[7]. values[0]
    // belongs to the pixel before it and must keep its zero.
    EXPECT_TRUE(device().ReadbackImage(image, 3, 3, 1, 1, 1, 0));
    EXPECT_FLOAT_EQ(values[4], 2.5f);
    EXPECT_FLOAT_EQ(values[5], 0.5f);
    EXPECT_FLOAT_EQ(values[6], -1.0f);
    EXPECT_FLOAT_EQ(values[0], 0.0f);
    GfxImageReference unknown{kTexFormatRGB565, 1, 1, 2, reinterpret_cast<uint8_t*>(values)};
    EXPECT_FALSE(device().ReadbackImage(unknown, 0, 0, 1, 1, 0, 0));
    // Two pixels from x = 7 reach column 8, but the 8 x 8 target ends at column 7.
    EXPECT_FALSE(device().ReadbackImage(image, 7, 7, 2, 2, 0, 0)) << "the rectangle leaves the target";

    // A grab of the (normalized) back buffer into the float surface, on a
    // device without framebuffer blits, reads bytes and gives its level 0
    // the rectangle's size (with blits the back buffer would first be copied
    // into a single-sample surface of its own format).
    ToBackBuffer();
    device().Clear(kGfxClearColor, kBlue, 1.0f, 0);
    // Switches the shared capability off for the single grab and restores it before any check can
    // fail.
    const bool blits = GetGfxCaps().gles.hasFramebufferBlit;
    GetGfxCaps().gles.hasFramebufferBlit = false;
    device().GrabIntoRenderTexture(hdr, nullptr, 0, 0, 4, 2);
    GetGfxCaps().gles.hasFramebufferBlit = blits;
    // The surface was created as 8 x 8, so the 4 x 2 found in the record shows that the grab gave
    // level 0 a new size.
    const TextureGLES* record = device().GetTextureRecord(floatId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 4);
    EXPECT_EQ(record->height, 2);
    // Texel (1, 1) is in the last row of the new 4 x 2 level, so the second row is seen to have
    // arrived too.
    const float at[4] = {1, 1, 0, 0};
    EXPECT_TRUE(
        Near(Sample("sampler2D", "texelFetch(_Tex, ivec2(_Coord.xy), 0)", floatId, kTexDim2D, at), {0, 0, 255, 255}));
    device().DestroyRenderSurface(hdr);
}
} // namespace

namespace
{
// Print hook that appends to the std::string given as user pointer. The length comes with the
// text, so no terminating zero is relied on.
void Capture(void* text, const char* s, size_t n)
{
    static_cast<std::string*>(text)->append(s, n);
}

TEST_F(TexturesGLESTest, AutomaticMipsAreMadeWhenTheTargetIsLeftAndBadResolvesAreRefused)
{
    const TextureID id = GfxDevice::CreateTextureID();
    RenderSurfaceBase* mipped = device().CreateRenderColorSurface(id, 8, 8, 1, 1, kTexDim2D, kRTFormatARGB32,
                                                                  kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips);
    ASSERT_NE(mipped, nullptr);
    EXPECT_EQ(device().GetTextureRecord(id)->mipCount, 4) << "8, 4, 2, 1";
    RenderTargetSetup rt;
    rt.color[0] = mipped;
    device().SetRenderTargets(rt);
    // Clears level 0 only. The smaller levels can turn green only by being generated from it.
    device().Clear(kGfxClearColor, kGreen, 1.0f, 0);
    // Leaving the target is what sets off the mip generation, so this call must come before the
    // lookup.
    ToBackBuffer();
    // Level 3 is the single texel at the end of the 8, 4, 2, 1 chain, the one that depends on each
    // generation step before it.
    const float smallest[4] = {0, 0, 3, 0};
    EXPECT_TRUE(Near(Sample("sampler2D", "texelFetch(_Tex, ivec2(_Coord.xy), int(_Coord.z))", id, kTexDim2D, smallest),
                     {0, 255, 0, 255}));

    RenderSurfaceBase* depth =
        device().CreateRenderDepthSurface(TextureID(), 8, 8, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
    std::string console;
    // The hook holds a pointer to the local string, so it is taken away again before the string
    // goes out of scope.
    SetConsolePrintHook(Capture, &console);
    // Both calls are bad on the source side, a depth surface and then null. Each must end in a
    // console message and return, without using the source.
    device().ResolveColorSurface(depth, mipped);
    device().ResolveColorSurface(nullptr, mipped);
    SetConsolePrintHook(nullptr);
    EXPECT_NE(console.find("RenderTexture: Resolving non-color surfaces."), std::string::npos) << console;
    EXPECT_NE(console.find("RenderTexture: Resolving NULL buffers."), std::string::npos) << console;
    device().DestroyRenderSurface(depth);
    device().DestroyRenderSurface(mipped);
}
} // namespace

namespace
{
TEST_F(TexturesGLESTest, SurfaceRecordsSharingGLObjectsDeleteThemWithTheLastRelease)
{
    // glIsTexture asks the driver whether a name still belongs to a texture, which the device's
    // own records cannot prove.
    auto isTexture = reinterpret_cast<PFNGLISTEXTUREPROC>(plat::eagl::GetGlProcAddress("glIsTexture", 3));
    ASSERT_NE(isTexture, nullptr);
    const TextureID originalId = GfxDevice::CreateTextureID(), aliasId = GfxDevice::CreateTextureID();
    RenderSurfaceBase* original =
        device().CreateRenderColorSurface(originalId, 8, 8, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderTargetSetup rt;
    rt.color[0] = original;
    device().SetRenderTargets(rt);
    device().Clear(kGfxClearColor, kRed, 1.0f, 0);
    ToBackBuffer();
    RenderSurfaceBase* alias = device().AllocRenderSurface(true);
    device().AliasRenderSurface(alias, original);
    // Set after the aliasing, so that nothing copied from the original can replace it, and before
    // SetSurfaceTextureLevel, which is passed the surface and the original's id but not the new
    // one.
    alias->textureID = aliasId.m_ID;
    device().SetSurfaceTextureLevel(alias, originalId);
    // Kept in a local because the original's record is gone after the first release, while the GL
    // name is still needed for the checks.
    const GLuint name = GLuint(device().GetNativeTexturePointer(originalId));
    EXPECT_EQ(device().GetNativeTexturePointer(aliasId), name);

    // The first release keeps the texture; the alias still samples red.
    device().DestroyRenderSurface(original);
    EXPECT_EQ(device().GetTextureRecord(originalId), nullptr);
    EXPECT_TRUE(isTexture(name));
    const float at[4] = {2, 2, 0, 0};
    EXPECT_TRUE(
        Near(Sample("sampler2D", "texelFetch(_Tex, ivec2(_Coord.xy), 0)", aliasId, kTexDim2D, at), {255, 0, 0, 255}));
    // The last release deletes it.
    device().DestroyRenderSurface(alias);
    // The two releases differ: the first removes just the original's record, the second removes
    // the alias's record and the GL texture with it.
    EXPECT_EQ(device().GetTextureRecord(aliasId), nullptr);
    EXPECT_FALSE(isTexture(name));
}

// Sampling settings may come before the pixels: a texture of dimension 2 to
// 6 gets its record and GL name with the dimension's target; other
// dimensions are ignored, and an existing record keeps its target.
TEST_F(TexturesGLESTest, SamplingSettingsMakeTheRecordOfATextureWithoutOne)
{
    // The target is compared only when a record was made, so the 0 in the rows for ignored
    // dimensions plays no part.
    struct Case
    {
        const char* name;
        int dimension;
        bool made;
        GLenum target;
    } cases[] = {
        {"2D", kTexDim2D, true, GL_TEXTURE_2D},
        {"cube", kTexDimCUBE, true, GL_TEXTURE_CUBE_MAP},
        {"2D array", kTexDim2DArray, true, GL_TEXTURE_2D_ARRAY},
        {"dimension 1", 1, false, 0},
        {"dimension 7", 7, false, 0},
    };
    TextureSamplerDesc params;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TextureID id = GfxDevice::CreateTextureID();
        device().SetTextureParams(id, c.dimension, params);
        const TextureGLES* record = device().GetTextureRecord(id);
        EXPECT_EQ(record != nullptr, c.made);
        if (record)
        {
            EXPECT_NE(record->name, 0u);
            EXPECT_EQ(record->target, c.target);
        }
        // Runs for the ignored dimensions too, so deleting an id that has no record must be
        // harmless.
        device().DeleteTexture(id);
    }
    const uint8_t texel[4] = {1, 2, 3, 4};
    const TextureID uploaded = GfxDevice::CreateTextureID();
    device().UploadTexture2D(uploaded, kTexDim2D, texel, sizeof texel, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false),
                             1, 0);
    const GLuint name = device().GetTextureRecord(uploaded)->name;
    // A GL texture name keeps the target it was first bound to, and binding it to another is an
    // error. The cube dimension passed here must therefore not reach the 2D texture, which the GL
    // error check at the end confirms as well.
    device().SetTextureParams(uploaded, kTexDimCUBE, params);
    EXPECT_EQ(device().GetTextureRecord(uploaded)->name, name);
    EXPECT_EQ(device().GetTextureRecord(uploaded)->target, GLenum(GL_TEXTURE_2D));
    device().DeleteTexture(uploaded);
    EXPECT_TRUE(CheckGLError(device().GetApi(), "sampling settings", __FILE__, __LINE__));
}

namespace
{
// Holds a copy of the record and not the pointer, so the state at the begin event can still be
// examined after later events.
struct PluginUpdateCall
{
    int32_t eventId;
    RenderingPluginTextureUpdateData record;
};
// Kept at file scope because the callback is a plain function and has no way to carry a reference
// to the test's locals.
std::vector<PluginUpdateCall> s_UpdateCalls;
// Pixels the update callback hands over at the begin event (none when empty).
std::vector<uint8_t> s_UpdatePixels;
// Copies the record first and sets its data pointer afterwards, so the stored copy shows what the
// device offered. The pointer leads into s_UpdatePixels, which must not change until the update
// has finished.
void RecordTextureUpdate(int32_t eventId, void* data)
{
    auto* record = static_cast<RenderingPluginTextureUpdateData*>(data);
    s_UpdateCalls.push_back({eventId, *record});
    if (eventId == 7 && !s_UpdatePixels.empty())
        record->data = s_UpdatePixels.data();
}
} // namespace

// A plug-in's texture update: nothing for an id without a record; else the
// record is filled in from the texture, the callback gets the begin event
// (7), pixels it gives become level 0, then the end event (8).
TEST_F(TexturesGLESTest, PluginTextureUpdatesFillTheRecordAndUploadWhatTheCallbackGives)
{
    const std::vector<uint8_t> redGreen = Texels({{255, 0, 0, 255}, {0, 255, 0, 255}});
    // An empty event list means that the callback must not be called at all; the pixels are
    // compared only for rows with a record.
    struct Case
    {
        const char* name;
        bool withRecord;
        std::vector<uint8_t> given;
        std::vector<int32_t> events;
        std::array<int, 4> left, right;
    } cases[] = {
        {"an id without a record", false, {}, {}, {}, {}},
        {"no pixels given", true, {}, {7, 8}, {255, 0, 0, 255}, {0, 255, 0, 255}},
        {"pixels given at the begin event",
         true,
         Texels({{0, 0, 255, 255}, {255, 255, 255, 255}}),
         {7, 8},
         {0, 0, 255, 255},
         {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TextureID id = GfxDevice::CreateTextureID();
        if (c.withRecord)
            device().UploadTexture2D(id, kTexDim2D, redGreen.data(), redGreen.size(), 2, 1,
                                     GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
        // Both statics are set up before the call, since the callback reads and fills them while
        // the call is running.
        s_UpdateCalls.clear();
        s_UpdatePixels = c.given;
        // The command's two values: user data 21 and the texture id.
        device().InvokePluginTextureUpdate(&RecordTextureUpdate, 21u, id.m_ID);
        // Plug-in code leaves the device's states at their defaults.
        SetPlainStates(device());
        // An ASSERT, because the loop below indexes the recorded calls by the expected events.
        ASSERT_EQ(s_UpdateCalls.size(), c.events.size());
        for (size_t i = 0; i < c.events.size(); ++i)
        {
            const RenderingPluginTextureUpdateData& r = s_UpdateCalls[i].record;
            EXPECT_EQ(s_UpdateCalls[i].eventId, c.events[i]);
            EXPECT_EQ(r.userData, 21u);
            EXPECT_EQ(r.textureID, id.m_ID);
            EXPECT_EQ(r.format, uint32_t(kFormatR8G8B8A8_UNorm));
            EXPECT_EQ(r.width, 2u);
            EXPECT_EQ(r.height, 1u);
            EXPECT_EQ(r.bytesPerPixel, 4u);
            // Checked for the begin event only: by the end event the record can carry the pointer
            // that the callback stored.
            if (i == 0)
            {
                EXPECT_EQ(r.data, nullptr) << "the device offers no pixels of its own";
            }
        }
        if (c.withRecord)
        {
            // 0.25 and 0.75 are the centres of the two texels in a row of two, so even linear
            // filtering returns each colour unmixed.
            const float left[4] = {0.25f, 0.5f, 0, 0}, right[4] = {0.75f, 0.5f, 0, 0};
            const auto gotLeft = Sample("sampler2D", "texture(_Tex, _Coord.xy)", id, kTexDim2D, left);
            const auto gotRight = Sample("sampler2D", "texture(_Tex, _Coord.xy)", id, kTexDim2D, right);
            EXPECT_TRUE(Near(gotLeft, c.left)) << ToString(gotLeft);
            EXPECT_TRUE(Near(gotRight, c.right)) << ToString(gotRight);
            device().DeleteTexture(id);
        }
    }
    // Leaves no pixels behind for a later use of the callback.
    s_UpdatePixels.clear();
    EXPECT_TRUE(CheckGLError(device().GetApi(), "plug-in texture update", __FILE__, __LINE__));
}

// Deleting a texture unbinds it from the device's unit records that hold it;
// the other units keep theirs.
TEST_F(TexturesGLESTest, DeletingATextureUnbindsItsUnits)
{
    const uint8_t texel[4] = {1, 2, 3, 4};
    const TextureID doomed = GfxDevice::CreateTextureID(), kept = GfxDevice::CreateTextureID();
    device().UploadTexture2D(doomed, kTexDim2D, texel, sizeof texel, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false),
                             1, 0);
    device().UploadTexture2D(kept, kTexDim2D, texel, sizeof texel, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                             0);
    // Units 3 and 7 share the doomed texture with the kept one between them, so stopping at the
    // first match or clearing a whole range of units would both be noticed.
    GfxTextureParam bindings[3];
    bindings[0].samplerUnit = 3;
    bindings[0].textureID = doomed;
    bindings[1].samplerUnit = 5;
    bindings[1].textureID = kept;
    bindings[2].samplerUnit = 7;
    bindings[2].textureID = doomed;
    device().SetTextures(kShaderFragment, 3, bindings);
    // A reference to the device's live state, so the checks after the deletion see the updated
    // units. The two names are copied first, for comparison.
    const DeviceStateGLES& state = device().GetDeviceState();
    const GLuint doomedName = state.units[3].texture, keptName = state.units[5].texture;
    // If the name were 0 already, the checks for 0 after the deletion would prove nothing.
    ASSERT_NE(doomedName, 0u);
    ASSERT_EQ(state.units[7].texture, doomedName);
    device().DeleteTexture(doomed);
    // GL may hand a deleted name out again, so a unit record that kept the old name could be taken
    // for a new texture that happens to get the same one.
    EXPECT_EQ(state.units[3].texture, 0u);
    EXPECT_EQ(state.units[7].texture, 0u);
    EXPECT_EQ(state.units[5].texture, keptName);
    device().DeleteTexture(kept);
}

// Grabs from a source that is not a normalized texture copy into the texture
// when the formats allow it, blit between formats of one class, and go
// through bytes between classes.
int g_Copies = 0, g_Blits = 0, g_Reads = 0;
// The real entry points are kept here so that the counting functions, plain functions with GL's
// signatures, can pass their calls on.
PFNGLCOPYTEXSUBIMAGE2DPROC g_RealCopy = nullptr;
PFNGLBLITFRAMEBUFFERPROC g_RealBlit = nullptr;
PFNGLREADPIXELSPROC g_RealRead = nullptr;
// Counts the call and forwards it unchanged, so the grab still does its work. GL_APIENTRY keeps
// the calling convention that the function table expects.
void GL_APIENTRY CountCopy(GLenum t, GLint l, GLint xo, GLint yo, GLint x, GLint y, GLsizei w, GLsizei h)
{
    ++g_Copies;
    g_RealCopy(t, l, xo, yo, x, y, w, h);
}
void GL_APIENTRY CountBlit(GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield m,
                           GLenum filter)
{
    ++g_Blits;
    g_RealBlit(a, b, c, d, e, f, g, h, m, filter);
}
void GL_APIENTRY CountRead(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels)
{
    ++g_Reads;
    g_RealRead(x, y, w, h, format, type, pixels);
}

TEST_F(TexturesGLESTest, GrabsChooseCopyBlitOrBytesByTheirFormats)
{
    // Comes before the table is changed, so a skipped test leaves the entry points as they were.
    if (!GetGfxCaps().gles.hasFramebufferBlit || !GetGfxCaps().SupportsRenderTextureFormat(kRTFormatARGBHalf) ||
        !GetGfxCaps().SupportsRenderTextureFormat(kRTFormatARGBFloat))
        GTEST_SKIP() << "no blits or float render textures";
    GLESApi& api = device().GetApi();
    // The originals must be saved before the replacements go in; in the other order each counting
    // function would call itself without end.
    g_RealCopy = api.glCopyTexSubImage2D;
    g_RealBlit = api.glBlitFramebuffer;
    g_RealRead = api.glReadPixels;
    api.glCopyTexSubImage2D = &CountCopy;
    api.glBlitFramebuffer = &CountBlit;
    api.glReadPixels = &CountRead;
    // The three counts name the path: a copy into the texture, a framebuffer blit, or pixels read
    // back as bytes. The last row expects both a blit and a read.
    struct Row
    {
        const char* name;
        int source; // -1: the back buffer
        int destination;
        int size; // of the grabbed square at (0, 0)
        int copies, blits, reads;
    } rows[] = {
        {"half into half", kRTFormatARGBHalf, kRTFormatARGBHalf, 8, 1, 0, 0},
        {"half into float", kRTFormatARGBHalf, kRTFormatARGBFloat, 8, 0, 1, 0},
        {"half into two-channel half", kRTFormatARGBHalf, kRTFormatRGHalf, 8, 0, 1, 0},
        {"back buffer into 565", -1, kRTFormatRGB565, 8, 1, 0, 0},
        // A float format on one side only: the whole surface resolves
        // straight into the destination; a part goes through a single-sample
        // copy of the source (one blit), then through bytes.
        {"back buffer into half", -1, kRTFormatARGBHalf, 8, 0, 1, 0},
        {"half into 8-bit", kRTFormatARGBHalf, kRTFormatARGB32, 8, 0, 1, 0},
        {"a corner of half into 8-bit", kRTFormatARGBHalf, kRTFormatARGB32, 4, 0, 1, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A null source marks the back buffer, both for choosing the target and for the clean-up
        // at the end of the row.
        RenderSurfaceBase* source =
            row.source < 0
                ? nullptr
                : device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 1, kTexDim2D, row.source, 0);
        RenderSurfaceBase* destination =
            device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 1, kTexDim2D, row.destination, 0);
        ASSERT_NE(destination, nullptr);
        if (source)
        {
            RenderTargetSetup rt;
            rt.color[0] = source;
            device().SetRenderTargets(rt);
        }
        else
            ToBackBuffer();
        device().Clear(kGfxClearColor, kRed, 1.0f, 0);
        // Reset right before the grab, so calls made while creating and clearing the surfaces do
        // not count. The counts are compared before ReadPixel runs, which could add reads of its
        // own.
        g_Copies = g_Blits = g_Reads = 0;
        LogCapture log;
        device().GrabIntoRenderTexture(destination, nullptr, 0, 0, row.size, row.size);
        EXPECT_EQ(log.Take(), "") << "the grab reports no GL error";
        EXPECT_EQ(g_Copies, row.copies);
        EXPECT_EQ(g_Blits, row.blits);
        EXPECT_EQ(g_Reads, row.reads);
        EXPECT_TRUE(CheckGLError(api, row.name, __FILE__, __LINE__));
        if (row.destination == kRTFormatRGB565 || row.destination == kRTFormatARGB32)
        {
            // The red arrived (byte destinations read back as bytes).
            RenderTargetSetup rt;
            rt.color[0] = destination;
            device().SetRenderTargets(rt);
            EXPECT_TRUE(Near(ReadPixel(device(), 1, 1), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 1, 1));
        }
        ToBackBuffer();
        device().DestroyRenderSurface(destination);
        if (source)
            device().DestroyRenderSurface(source);
    }
    // Puts the real functions back so that GL calls made after this test go straight to the
    // driver.
    api.glCopyTexSubImage2D = g_RealCopy;
    api.glBlitFramebuffer = g_RealBlit;
    api.glReadPixels = g_RealRead;
}
} // namespace

namespace
{
// The device takes the graphics format its caller chose: the linear and the
// sRGB format of one texture format reach GL as two internal formats, and
// sRGB texels sample linearised (128 -> ((128/255 + 0.055) / 1.055)^2.4 =
// 0.2159 -> 55, 64 -> 0.0513 -> 13). A graphics format no texture format
// uploads as is refused before any GL texture is made.
TEST_F(TexturesGLESTest, UploadsTakeTheGraphicsFormatTheCallerChose)
{
    // Besides the sampled colour, each row names the GL internal format expected in the texture's
    // record, which is also checked for the block formats that are not sampled.
    struct Case
    {
        const char* what;
        GraphicsFormat format;
        std::vector<uint8_t> texels; // one texel, or one 4 x 4 block
        GLenum internalFormat;
        std::array<int, 4> expected; // -1: not sampled
    };
    // An ETC2 RGB block of 4 x 4 texels takes 8 bytes.
    const std::vector<uint8_t> block(8, 0);
    // In the reordered row the bytes are A, R, G, B: R = 128 becomes 55, G = 64 becomes 13 and B =
    // 255 stays 255. RGB24 has no alpha byte, so it samples as 255. Alpha is not linearised in the
    // sRGB formats.
    const Case cases[] = {
        {"RGBA32 linear", 8, {128, 128, 128, 255}, 0x8058 /* RGBA8 */, {128, 128, 128, 255}},
        {"RGBA32 sRGB", 4, {128, 128, 128, 255}, 0x8C43 /* SRGB8_ALPHA8 */, {55, 55, 55, 255}},
        {"ARGB32 sRGB, reordered", 84, {255, 128, 64, 255}, 0x8C43, {55, 13, 255, 255}},
        {"RGB24 sRGB", 3, {128, 64, 255}, 0x8C41 /* SRGB8 */, {55, 13, 255, 255}},
        {"ETC2 RGB linear", 119, block, 0x9274 /* COMPRESSED_RGB8_ETC2 */, {-1, -1, -1, -1}},
        {"ETC2 RGB sRGB", 118, block, 0x9275 /* COMPRESSED_SRGB8_ETC2 */, {-1, -1, -1, -1}},
    };
    const float centre[4] = {0.5f, 0.5f, 0, 0};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TextureID id = GfxDevice::CreateTextureID();
        // Tells block formats from plain ones by value: 0x9274 and 0x9275 lie above the limit and
        // need a full 4 x 4 block, while the 0x8... formats of the other rows get a single texel.
        const int size = c.internalFormat >= 0x9270 ? 4 : 1;
        device().UploadTexture2D(id, kTexDim2D, c.texels.data(), c.texels.size(), size, size, c.format, 1, 0);
        const TextureGLES* record = device().GetTextureRecord(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->internalFormat, c.internalFormat);
        // Confirms that the driver took the internal format together with the data; the record
        // alone would show only what the device asked for.
        EXPECT_EQ(device().GetApi().glGetError(), GLenum(GL_NO_ERROR));
        // Rows marked -1 stop at the format checks, as their block of zeros serves only to be
        // accepted.
        if (c.expected[0] >= 0)
        {
            EXPECT_TRUE(Near(Sample("sampler2D", "texture(_Tex, _Coord.xy)", id, kTexDim2D, centre), c.expected));
        }
        device().DeleteTexture(id);
    }

    std::string console;
    // The refusal is reported on the console, so the output is captured for this one upload and
    // the hook removed before the checks.
    SetConsolePrintHook(Capture, &console);
    const TextureID depth = GfxDevice::CreateTextureID();
    device().UploadTexture2D(depth, kTexDim2D, nullptr, 0, 4, 4, kFormatD16_UNorm, 1, 0);
    SetConsolePrintHook(nullptr);
    EXPECT_EQ(device().GetTextureRecord(depth), nullptr) << "no texture made";
    EXPECT_NE(console.find("Graphics format 87 is not supported on this device"), std::string::npos) << console;
}
} // namespace
