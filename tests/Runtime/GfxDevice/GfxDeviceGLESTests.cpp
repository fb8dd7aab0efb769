// The OpenGL ES device on llvmpipe: every test draws and reads pixels back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/core/log/Console.h"
#include "engine/core/math/Matrix4x4.h"
#include "platform/eagl/Context.h"
#include "platform/eagl/GlLoader.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/support/LogCapture.h"

namespace
{

// Builds programs from GLSL text, draws small quads through the OpenGL ES device and compares
// pixels read back, driver state, reflected parameters, counters or logged text with expected
// values. A test usually clears, makes a program, binds it with SetShaders together with its
// reflected parameters and a property sheet, draws, and then reads single pixels. The back buffer
// is 64 x 64 with y upwards, so (16, 32) lies in the middle of the left half and (48, 32) in the
// middle of the right. Capabilities, the colour space query, the console hook and the swapped GL
// entry points are shared state, so tests that change them put them back before they end.
class GfxDeviceGLESTest : public GLESFrameTest
{
protected:
    // The cast is unchecked, so p must really be a GlslGpuProgramGLES. The pointer leads into the
    // program object itself and is good only while that program lives.
    static const GpuProgramParameters* Params(GpuProgram* p)
    {
        return &static_cast<GlslGpuProgramGLES*>(p)->GetParameters();
    }
    // Draws a texture over the whole target with the textured program.
    void DrawTexture(TextureID texture)
    {
        // Binding the textured program replaces whatever was bound, so a caller that goes on with
        // another program has to call SetShaders again. The quad's own vertex colours are black,
        // so a colour read back afterwards comes from the texture and not from the vertices.
        GpuProgram* textured = Program(kTexturedShader);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), texture);
        device().SetShaders(textured, Params(textured), &sheet);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    }
    // Clears depth to 1 and stencil to 0 along with the colour, so depth or stencil values left by
    // an earlier draw cannot decide what the next one shows.
    void ClearTo(const float color[4]) { device().Clear(kGfxClearAll, color, 1.0f, 0); }
};

// Depth and stencil cannot be seen in a colour read, so they are probed: after each clear two
// quads are drawn in separate halves, one that must pass the test against the cleared value and
// one that must fail. One frame then shows both outcomes.
TEST_F(GfxDeviceGLESTest, ClearsColourDepthAndStencil)
{
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    // Only the colour flag is given, so the depth and stencil arguments have no effect here. The
    // expected bytes are the components times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
    device().Clear(kGfxClearColor, color, 1.0f, 0);
    EXPECT_TRUE(Near(ReadPixel(device(), 10, 10), {51, 102, 153, 255})) << ToString(ReadPixel(device(), 10, 10));

    // Depth cleared to 0.25: a quad at depth 0.5 (window 0.75) fails LESS, one at -0.8 (0.1) passes.
    GpuProgram* program = Program(kColoredShader);
    device().SetShaders(program, nullptr, nullptr);
    device().Clear(kGfxClearColor | kGfxClearDepth, kBlack, 0.25f, 0);
    SetPlainStates(device(), kFuncLess, false);
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0.5f, kRed));
    DrawQuad(device(), Quad(0, -1, 1, 1, -0.8f, kGreen));
    EXPECT_TRUE(Near(ReadPixel(device(), 10, 32), {0, 0, 0, 255})) << "behind the cleared depth";
    EXPECT_TRUE(Near(ReadPixel(device(), 50, 32), {0, 255, 0, 255})) << "in front of it";

    // Stencil cleared to 1: drawing where the stencil equals 1 passes, equal 0 fails.
    device().Clear(kGfxClearColor | kGfxClearStencil, kBlack, 1.0f, 1);
    // The clear just before leaves depth out, so the left half still holds 0.25. A quad at depth 0
    // has window depth 0.5 and would fail the LESS test set earlier; the plain states have to come
    // back first so that the stencil alone decides.
    SetPlainStates(device());
    StencilStateDesc equal;
    equal.stencilEnable = true;
    // Both faces get the same comparison, so the result does not depend on the winding of the
    // quad.
    equal.stencilFuncFront = equal.stencilFuncBack = kFuncEqual;
    device().SetStencilState(device().CreateStencilState(equal), 1);
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kBlue));
    // The reference value is passed beside the state object and is not part of the descriptor. The
    // same description with reference 0 is compared with the stored 1 and fails, which keeps the
    // right half black.
    device().SetStencilState(device().CreateStencilState(equal), 0);
    DrawQuad(device(), Quad(0, -1, 1, 1, 0, kBlue));
    EXPECT_TRUE(Near(ReadPixel(device(), 10, 32), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ReadPixel(device(), 50, 32), {0, 0, 0, 255}));
}

TEST_F(GfxDeviceGLESTest, ColouredAndTexturedQuadsThroughAVertexDeclaration)
{
    ClearTo(kBlack);
    GpuProgram* colored = Program(kColoredShader);
    ASSERT_TRUE(colored->IsSupported());
    device().SetShaders(colored, Params(colored), nullptr);
    // Only the left half is covered, so the second read shows that the quad's edge is where the
    // vertices put it and that nothing spills over.
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kRed));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 0, 0, 255})) << "right half untouched";

    // A 2 x 1 texture, left texel green, right texel blue, sampled nearest over the whole target.
    const uint8_t texels[8] = {0, 255, 0, 255, 0, 0, 255, 255};
    const TextureID tex = GfxDevice::CreateTextureID();
    device().UploadTexture2D(tex, kTexDim2D, texels, sizeof texels, 2, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                             0);
    TextureSamplerDesc nearest;
    // With nearest filtering pixel 8 samples at u = 8.5 / 64 = 0.13, inside the left texel, and
    // pixel 56 at 56.5 / 64 = 0.88, inside the right one. A linear filter would mix the two texels
    // around the border, so the exact colours depend on this setting.
    nearest.filterMode = kTexFilterNearest;
    device().SetTextureParams(tex, kTexDim2D, nearest);
    DrawTexture(tex);
    EXPECT_TRUE(Near(ReadPixel(device(), 8, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 8, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 56, 32), {0, 0, 255, 255})) << ToString(ReadPixel(device(), 56, 32));
    device().DeleteTexture(tex);
}

// A mesh without colours, drawn by a shader that reads them, shows white.
TEST_F(GfxDeviceGLESTest, AnAbsentColourChannelReadsWhite)
{
    ClearTo(kBlack);
    GpuProgram* colored = Program(kColoredShader);
    ASSERT_TRUE(colored->IsSupported());
    device().SetShaders(colored, Params(colored), nullptr);
    const VertexChannelsLayout uncoloured = UncolouredTestVertexLayout();
    // The vertices in memory still hold red; only the layout leaves the colour channel out. Red on
    // the target would mean the attribute was still fed from the vertex data, and black that the
    // unfed attribute had kept a zero colour.
    DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kRed), 1, &uncoloured);
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {255, 255, 255, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 0, 0, 255})) << "right half untouched";
}

// Vertex ids 0..3 are the corners of the left half, 4..7 of the right half.
const char* kHalvesByVertexId = R"(#version 300 es
#ifdef VERTEX
void main()
{
    int corner = gl_VertexID % 4;
    float left = gl_VertexID < 4 ? -1.0 : 0.0;
    gl_Position = vec4(left + ((corner == 1 || corner == 2) ? 1.0 : 0.0), corner >= 2 ? 1.0 : -1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
out highp vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";

// Procedural indexed draws read from their first index: from index 6 the
// second quad of the index buffer, the right half.
TEST_F(GfxDeviceGLESTest, AProceduralIndexedDrawStartsAtItsFirstIndex)
{
    // The shader takes no vertex input and works out its corner from gl_VertexID, which in an
    // indexed draw is the index value. Id 6 gives corner 6 % 4 = 2 and left edge 0, so the
    // position (1, 1), the top right of the right half.
    GpuProgram* halves = Program(kHalvesByVertexId);
    ASSERT_TRUE(halves->IsSupported());
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    // The buffer holds 12 indices of 2 bytes, 24 bytes in all, and the last field of the
    // descriptor is the size of one index.
    GfxBuffer* ib = device().CreateBuffer(
        GfxBufferDesc{sizeof indices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, indices);
    struct Row
    {
        int firstIndex;
        std::array<int, 4> left, right;
    };
    // The first index is counted in indices, not bytes: 6 skips {0, 1, 2, 0, 2, 3} and reads {4,
    // 5, 6, 4, 6, 7}. Each row expects one half magenta and the other at its clear colour, so a
    // draw that ignored the offset would fail the second row on both sides.
    const Row rows[] = {
        {0, {255, 0, 255, 255}, {0, 0, 0, 255}},
        {6, {0, 0, 0, 255}, {255, 0, 255, 255}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.firstIndex);
        // Clearing in every pass keeps the half drawn by the previous row from being taken for
        // this row's result.
        ClearTo(kBlack);
        device().SetShaders(halves, Params(halves), nullptr);
        device().DrawNullGeometryIndexed(kPrimitiveTriangles, ib, 6, 1, row.firstIndex);
        EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), row.left)) << ToString(ReadPixel(device(), 16, 32));
        EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), row.right)) << ToString(ReadPixel(device(), 48, 32));
    }
    device().DeleteBuffer(ib);
}

// Every format the capabilities accept, uploaded as one texel and sampled back.
TEST_F(GfxDeviceGLESTest, EveryAcceptedTextureFormatUploadsAndSamplesBack)
{
    // The texel is given as bytes in memory order and expected is what the shader samples, scaled
    // to 0..255. The tolerance covers formats whose steps do not fall on whole bytes: six-bit
    // green 32 is 32 / 63 x 255 = 129.5, expected as 130.
    struct Case
    {
        int format;
        std::vector<uint8_t> texel;
        std::array<int, 4> expected;
        int tolerance;
    };
    auto half = [](float f) -> std::vector<uint8_t>
    {
        // Positive values of this table only: 0.5 = 0x3800, 1.0 = 0x3C00, 0.25 = 0x3400, 0 = 0.
        const uint16_t h = f == 1.0f ? 0x3C00 : f == 0.5f ? 0x3800 : f == 0.25f ? 0x3400 : 0;
        // The low byte comes first, as the upload reads little-endian 16-bit values. A number
        // other than 1, 0.5 or 0.25 turns silently into 0, so a new table row with another value
        // needs its bit pattern added above.
        return {uint8_t(h & 0xFF), uint8_t(h >> 8)};
    };
    // Joins the channels' bytes in the order given, so a texel of several halves is written
    // channel by channel.
    auto cat = [](std::initializer_list<std::vector<uint8_t>> parts)
    {
        std::vector<uint8_t> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Copies the host's own float representation, four bytes for each value; the vector is sized
    // before the copy.
    auto floats = [](std::initializer_list<float> values)
    {
        std::vector<uint8_t> out(values.size() * 4);
        std::memcpy(out.data(), values.begin(), out.size());
        return out;
    };
    // Channels a format does not have sample as 0 for colour and 1 for alpha, hence the 255 in the
    // rows without alpha and the zero colour for the alpha-only format. The 16-bit red row stores
    // 0x8000, which is 32768 / 65535, about 0.5, and reads as 128. In ARGB and BGRA rows the bytes
    // are permuted while the expected colour stays the same, which shows that the channels are
    // swizzled back.
    const std::vector<Case> cases = {
        {kTexFormatAlpha8, {128}, {0, 0, 0, 128}, 2},
        {kTexFormatRGB24, {255, 128, 0}, {255, 128, 0, 255}, 2},
        {kTexFormatRGBA32, {10, 20, 30, 40}, {10, 20, 30, 40}, 2},
        {kTexFormatARGB32, {40, 10, 20, 30}, {10, 20, 30, 40}, 2},
        {kTexFormatBGRA32, {30, 20, 10, 40}, {10, 20, 30, 40}, 2},
        // 5-6-5: red 31, green 32, blue 0 -> 0xFC00 + ... = (31 << 11) | (32 << 5)
        {kTexFormatRGB565, {0x00, 0xFC}, {255, 130, 0, 255}, 3},
        // 4-4-4-4 as one 16-bit value: r 15, g 8, b 0, a 15 -> 0xF80F
        {kTexFormatRGBA4444, {0x0F, 0xF8}, {255, 136, 0, 255}, 2},
        // alpha in the top nibble: a 15, r 0, g 8, b 15 -> 0xF08F
        {kTexFormatARGB4444, {0x8F, 0xF0}, {0, 136, 255, 255}, 2},
        {kTexFormatR16, {0x00, 0x80}, {128, 0, 0, 255}, 2},
        {kTexFormatRHalf, half(0.5f), {128, 0, 0, 255}, 2},
        {kTexFormatRGHalf, cat({half(0.25f), half(1.0f)}), {64, 255, 0, 255}, 2},
        {kTexFormatRGBAHalf, cat({half(1.0f), half(0.5f), half(0.25f), half(1.0f)}), {255, 128, 64, 255}, 2},
        {kTexFormatRFloat, floats({0.5f}), {128, 0, 0, 255}, 2},
        {kTexFormatRGFloat, floats({0.25f, 1.0f}), {64, 255, 0, 255}, 2},
        {kTexFormatRGBAFloat, floats({1.0f, 0.5f, 0.25f, 0.5f}), {255, 128, 64, 128}, 2},
        // 9-9-9-5: shared exponent 15 (bias 15, scale 2^-9 per mantissa unit): red mantissa 256 -> 0.5
        {kTexFormatRGB9e5Float, {0x00, 0x01, 0x00, 0x78}, {128, 0, 0, 255}, 2},
    };
    int tested = 0;
    for (const Case& c : cases)
    {
        // A format the capabilities refuse is passed over here without a failure. The count
        // compared with the table's size at the end makes sure that such a skip does not go
        // unnoticed.
        if (!GetGfxCaps().SupportsTextureFormat(c.format))
            continue;
        ++tested;
        ClearTo(kBlack);
        const TextureID tex = GfxDevice::CreateTextureID();
        // Each texture is a single texel, so the filter and the sample position cannot change the
        // result, and the byte count is simply the length of the texel's vector.
        device().UploadTexture2D(tex, kTexDim2D, c.texel.data(), c.texel.size(), 1, 1,
                                 GetGraphicsFormat(c.format, false), 1, 0);
        DrawTexture(tex);
        const std::array<int, 4> pixel = ReadPixel(device(), 32, 32);
        EXPECT_TRUE(Near(pixel, c.expected, c.tolerance)) << "format " << c.format << ": " << ToString(pixel);
        device().DeleteTexture(tex);
    }
    // llvmpipe accepts the whole table.
    EXPECT_EQ(tested, int(cases.size()));
}

TEST_F(GfxDeviceGLESTest, RenderTargetsSwitchWithADepthSurface)
{
    // The back buffer is made blue before the targets change. If later clears or draws went to it
    // by mistake, the blue expected after switching back would be gone.
    ClearTo(kBlue);
    const TextureID rtTexture = GfxDevice::CreateTextureID();
    // The colour surface is created under a texture id of its own, which lets DrawTexture sample
    // it later. The depth surface gets a default id, since it is only attached and not sampled in
    // this test.
    RenderSurfaceBase* color =
        device().CreateRenderColorSurface(rtTexture, 32, 32, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* depth =
        device().CreateRenderDepthSurface(TextureID(), 32, 32, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    RenderTargetSetup rt;
    rt.color[0] = color;
    rt.depth = depth;
    device().SetRenderTargets(rt);
    // The device must report the size of the new target, 32, and no longer that of the 64 pixel
    // back buffer.
    EXPECT_EQ(device().GetCurrentTargetWidth(), 32);
    EXPECT_FALSE(device().IsRenderingToBackBuffer());
    ClearTo(kBlack);
    GpuProgram* colored = Program(kColoredShader);
    device().SetShaders(colored, Params(colored), nullptr);
    // Near red first, then a far green quad that the depth test must reject.
    SetPlainStates(device(), kFuncLess, true);
    // Depth -0.5 is window depth 0.25 and 0.5 is 0.75. Green comes second and would cover red if
    // the depth surface were not attached or red had not written its depth; 0.75 is not less than
    // 0.25, so red stays.
    DrawQuad(device(), Quad(-1, -1, 1, 1, -0.5f, kRed));
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0.5f, kGreen));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 16), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 16, 16));

    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    // The back buffer has to be current again before the texture is drawn: sampling a texture that
    // is attached to the current framebuffer has no defined result in OpenGL ES.
    device().SetRenderTargets(back);
    EXPECT_TRUE(device().IsRenderingToBackBuffer());
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {0, 0, 255, 255})) << "the back buffer kept its clear";
    SetPlainStates(device());
    DrawTexture(rtTexture);
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
    // The surface pointer is taken by reference and set to null when the surface is destroyed,
    // which the last check relies on.
    device().DestroyRenderSurface(color);
    device().DestroyRenderSurface(depth);
    EXPECT_EQ(color, nullptr);
}

TEST_F(GfxDeviceGLESTest, AMultisampledSurfaceResolvesWithBlendedEdges)
{
    // The test asks for a four-sample surface, so a context with fewer samples stops here instead
    // of giving a misleading edge count later.
    ASSERT_GE(GetGfxCaps().gles.maxSamples, 4);
    RenderSurfaceBase* msaa =
        device().CreateRenderColorSurface(TextureID(), 32, 32, 4, 1, kTexDim2D, kRTFormatARGB32, 0);
    const TextureID resolvedTexture = GfxDevice::CreateTextureID();
    // A multisampled surface cannot be read directly with glReadPixels, so a second surface of the
    // same size with one sample takes the resolved image.
    RenderSurfaceBase* resolved =
        device().CreateRenderColorSurface(resolvedTexture, 32, 32, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_EQ(msaa->samples, 4);
    RenderTargetSetup rt;
    rt.color[0] = msaa;
    device().SetRenderTargets(rt);
    ClearTo(kBlack);
    GpuProgram* colored = Program(kColoredShader);
    device().SetShaders(colored, Params(colored), nullptr);
    // One triangle: the lower-left half, its edge the diagonal.
    const TestVertex tri[4] = {{-1, -1, 0, 1, 1, 1, 1, 0, 0},
                               {1, -1, 0, 1, 1, 1, 1, 0, 0},
                               {-1, 1, 0, 1, 1, 1, 1, 0, 0},
                               {-1, 1, 0, 1, 1, 1, 1, 0, 0}};
    // DrawQuad takes four vertices. The fourth repeats the third, so the quad's second triangle
    // has no area and a single white triangle remains.
    std::array<TestVertex, 4> quad;
    std::copy(tri, tri + 4, quad.begin());
    DrawQuad(device(), quad);
    // The source comes first and the destination second. The resolved surface is made the current
    // target afterwards because ReadPixel reads from whichever target is bound.
    device().ResolveColorSurface(msaa, resolved);
    RenderTargetSetup read;
    read.color[0] = resolved;
    device().SetRenderTargets(read);
    EXPECT_TRUE(Near(ReadPixel(device(), 4, 4), {255, 255, 255, 255})) << "inside";
    EXPECT_TRUE(Near(ReadPixel(device(), 28, 28), {0, 0, 0, 255})) << "outside";
    // Pixels on the diagonal are partly covered: neither black nor white.
    int blended = 0;
    for (int i = 0; i < 32; ++i)
    {
        // The edge runs from the upper left to the lower right corner and crosses the pixels (i,
        // 31 - i). A pixel with two of its four samples covered averages to about 128, while
        // without multisampling each would be 0 or 255. The bounds 20 and 235 leave both extremes
        // out.
        const int v = ReadPixel(device(), i, 31 - i)[0];
        blended += v > 20 && v < 235;
    }
    // Well under all 32 diagonal pixels are asked for, since how many samples of each are covered
    // depends on the driver's sample positions.
    EXPECT_GT(blended, 8);
    device().DestroyRenderSurface(msaa);
    device().DestroyRenderSurface(resolved);
}

TEST_F(GfxDeviceGLESTest, CopyTextureBlitsOneTextureIntoAnother)
{
    const uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const uint8_t green[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    const TextureID a = GfxDevice::CreateTextureID(), b = GfxDevice::CreateTextureID();
    device().UploadTexture2D(a, kTexDim2D, red, sizeof red, 2, 2, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    device().UploadTexture2D(b, kTexDim2D, green, sizeof green, 2, 2, GetGraphicsFormat(kTexFormatRGBA32, false), 1, 0);
    // The source is the first argument. The destination was filled with green of the same size and
    // format beforehand, so red read from it shows both that the copy happened and that it went in
    // this direction.
    device().CopyTexture(a, b);
    ClearTo(kBlack);
    DrawTexture(b);
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
    device().DeleteTexture(a);
    device().DeleteTexture(b);
}

TEST_F(GfxDeviceGLESTest, TheBlitterCopiesATextureAndARegionOfIt)
{
    // 2 x 2 texels, bottom row red, green; top row blue, white.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const TextureID tex = GfxDevice::CreateTextureID();
    // The first row in memory is the bottom row of the image, so red is expected at the lower left
    // and blue above it. Four different colours reveal a flip along either axis.
    device().UploadTexture2D(tex, kTexDim2D, texels, sizeof texels, 2, 2, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                             0);
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    device().SetTextureParams(tex, kTexDim2D, nearest);
    ClearTo(kBlack);
    device().GetBlitter().DrawFull(device(), tex);
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 16), {255, 0, 0, 255})) << ToString(ReadPixel(device(), 16, 16));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 48), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 48), {255, 255, 255, 255}));

    // The top-right texel alone into the lower-left quarter; viewport and scissor come back.
    ClearTo(kBlack);
    // The scissor is turned on before the region blit so that there is a state to put back; the
    // checks below want it still enabled. It covers the whole target and therefore cuts nothing
    // off itself.
    device().SetScissorRect(RectInt{0, 0, 64, 64});
    // The first rectangle is in texels and picks the single texel at (1, 1), the white one. The
    // second is in pixels of the target, so only x 0..31 and y 0..31 may change and (48, 48) must
    // stay black.
    device().GetBlitter().DrawRegion(device(), 2, 2, tex, RectInt{1, 1, 1, 1}, RectInt{0, 0, 32, 32});
    EXPECT_TRUE(Near(ReadPixel(device(), 8, 8), {255, 255, 255, 255})) << ToString(ReadPixel(device(), 8, 8));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 48), {0, 0, 0, 255}));
    // The blit needs a viewport of its own for the 32 x 32 area. If it were left behind, the next
    // full-target quad would be squeezed into the lower left quarter.
    EXPECT_EQ(device().GetViewport(), (RectInt{0, 0, 64, 64}));
    EXPECT_TRUE(device().IsScissorEnabled());
    device().DisableScissor();

    // Drawing with the device's own program afterwards needs it bound again.
    GpuProgram* colored = Program(kColoredShader);
    device().SetShaders(colored, Params(colored), nullptr);
    // Pixel (48, 48) lies outside the quarter the blitter drew to, so red there confirms both the
    // program that was bound again and the viewport that was put back.
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 48), {255, 0, 0, 255}));
    device().DeleteTexture(tex);
}

TEST_F(GfxDeviceGLESTest, TheBlitterKeepsItsFirstProgramUntilReleased)
{
    // One red texel at half alpha: a program that keeps alpha writes 128, one
    // that forces it writes 255 (the blitter does not blend).
    const uint8_t texel[4] = {255, 0, 0, 128};
    const TextureID tex = GfxDevice::CreateTextureID();
    device().UploadTexture2D(tex, kTexDim2D, texel, sizeof texel, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                             0);
    // One row is two Prepare calls with or without a Release between them; alpha tells which of
    // the two requests made the program that draws.
    struct Case
    {
        bool firstKeepsAlpha;
        bool releaseBetween;
        bool secondKeepsAlpha;
        uint8_t alpha;
    };
    // In the first two rows the second request differs but has no effect: {false, false, true}
    // keeps the program that forces alpha and reads 255. With a Release in between the second
    // request counts, so {false, true, true} reads the texel's own 128.
    const Case cases[] = {
        {false, false, true, 255},
        {true, false, false, 128},
        {false, true, true, 128},
        {true, true, false, 255},
    };
    for (const Case& c : cases)
    {
        // A new blitter for each row starts without a program, so the first Prepare of the row is
        // the one that builds it.
        BlitterGLES blitter;
        ASSERT_TRUE(blitter.Prepare(device(), c.firstKeepsAlpha, false));
        if (c.releaseBetween)
            blitter.Release(device().GetApi());
        // Prepare also returns true when a program is already there and the new options are not
        // taken up. The return value therefore tells that the blitter can draw, not that it draws
        // as last asked.
        ASSERT_TRUE(blitter.Prepare(device(), c.secondKeepsAlpha, false));
        ClearTo(kBlack);
        blitter.DrawFull(device(), tex);
        const auto pixel = ReadPixel(device(), 32, 32);
        EXPECT_TRUE(Near(pixel, {255, 0, 0, c.alpha}))
            << ToString(pixel) << " first " << c.firstKeepsAlpha << " released " << c.releaseBetween;
        // The program belongs to the device's context, so it is released through the device's API
        // before the blitter goes out of scope.
        blitter.Release(device().GetApi());
    }
    device().DeleteTexture(tex);
}

// The colour space query is a plain function pointer and carries no data of its own, so its answer
// is kept in a file-level variable that the test changes between rows. 1 stands for linear; 0 and
// -1 both leave the blit unconverted.
int s_PresentColorSpace = 0;
int PresentColorSpace()
{
    return s_PresentColorSpace;
}

// The presenting blitter forces alpha to 1 and converts to sRGB exactly when
// the player renders in linear colour space on a device with sRGB textures;
// it is made once until released.
TEST_F(GfxDeviceGLESTest, ThePresentingBlitterFollowsTheColourSpace)
{
    // Grey 128 at half alpha; 128/255 in sRGB is 0.7367: 188.
    const uint8_t texel[4] = {128, 128, 128, 128};
    const TextureID tex = GfxDevice::CreateTextureID();
    device().UploadTexture2D(tex, kTexDim2D, texel, sizeof texel, 1, 1, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                             0);
    // From here on the colour space comes from the test's function. It has to be taken out again
    // at the end, or later tests would go on reading this test's variable.
    SetShaderColorSpaceQuery(&PresentColorSpace);
    GraphicsCaps& caps = GetGfxCaps();
    // The capabilities are one shared object reached by reference, and the rows overwrite this
    // flag, so the real value is kept for the end.
    const bool savedSRGB = caps.hasSRGBTextures;
    struct Case
    {
        const char* name;
        int colorSpace;
        bool srgbTextures;
        int grey;
    } cases[] = {
        {"gamma", 0, true, 128},
        {"linear", 1, true, 188},
        {"linear without sRGB textures", 1, false, 128},
        {"unknown", -1, true, 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_PresentColorSpace = c.colorSpace;
        // Colour space and capability are set before the blitter is asked for, because the choice
        // of conversion is made when it is created and not at the draw.
        caps.hasSRGBTextures = c.srgbTextures;
        BlitterGLES& blitter = GetPresentBlitterGLES(device());
        // Asked again under another colour space it is the same blitter.
        s_PresentColorSpace = 1 - c.colorSpace;
        // The answer is switched first, 0 to 1, 1 to 0 and -1 to 2, and the same address must
        // still come back. The draw that follows then has to show the conversion of the original
        // colour space, so the blitter was not rebuilt in place either.
        EXPECT_EQ(&GetPresentBlitterGLES(device()), &blitter);
        ClearTo(kBlack);
        blitter.DrawFull(device(), tex);
        const auto pixel = ReadPixel(device(), 32, 32);
        EXPECT_TRUE(Near(pixel, {c.grey, c.grey, c.grey, 255})) << ToString(pixel);
        // Without this release the next row would be handed the blitter of the current one, with
        // the wrong conversion.
        ReleasePresentBlitterGLES(device().GetApi());
    }
    caps.hasSRGBTextures = savedSRGB;
    SetShaderColorSpaceQuery(nullptr);
    device().DeleteTexture(tex);
}

// The platform's final blit: the blit texture's record takes the rendered
// surface's own GL texture, and the presenting blitter draws it over the
// whole current target (scissor off, alpha forced to 1). A surface without a
// texture of its own (the back buffer's) is not drawn.
TEST_F(GfxDeviceGLESTest, ThePresentBlitDrawsTheRenderedSurfaceThroughTheBlitTexture)
{
    SetShaderColorSpaceQuery(&PresentColorSpace);
    s_PresentColorSpace = 0;
    // The source is 2 x 2 and the target 4 x 4, so a blit that copied pixel for pixel instead of
    // stretching would leave the far corner (3, 3) green.
    RenderSurfaceBase* rendered =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 2, 2, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceBase* target =
        device().CreateRenderColorSurface(GfxDevice::CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_NE(rendered, nullptr);
    ASSERT_NE(target, nullptr);
    // Sets a target with one colour surface and no depth. Every target change in this test but the
    // last goes through it.
    auto bind = [&](RenderSurfaceBase* surface)
    {
        RenderTargetSetup setup;
        setup.color[0] = surface;
        device().SetRenderTargets(setup);
    };
    const float halfRed[4] = {1, 0, 0, 0.5f}, green[4] = {0, 1, 0, 1};
    bind(rendered);
    // Alpha is cleared to a half so that the 255 expected after the blit can only come from the
    // blitter forcing it.
    device().Clear(kGfxClearColor, halfRed, 1.0f, 0);
    // The id has no texture behind it yet. The present blit fills in its record, and the checks
    // after the loop look at that record.
    const TextureID blit = GfxDevice::CreateTextureID();
    struct Case
    {
        const char* name;
        RenderSurfaceBase* source;
        bool drawn;
        std::array<int, 4> pixel;
    } cases[] = {
        {"a surface with its own texture", rendered, true, {255, 0, 0, 255}},
        {"the back buffer, without a texture of its own",
         device().GetBackBufferColorSurface(),
         false,
         {0, 255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bind(target);
        // The clear has to come before the scissor is set, since glClear obeys the scissor and
        // would otherwise leave all but one pixel as they were.
        device().Clear(kGfxClearColor, green, 1.0f, 0);
        // A scissor of one pixel is left on deliberately. If the blit did not turn it off, (0, 0)
        // would be red but (3, 3) would still be green.
        device().SetScissorRect(RectInt{0, 0, 1, 1});
        // The return value says whether anything was drawn. For the back buffer it is false and
        // the green clear must survive at both corners.
        EXPECT_EQ(device().PresentBlit(c.source, blit), c.drawn);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{3, 3}})
        {
            const auto pixel = ReadPixel(device(), x, y);
            EXPECT_TRUE(Near(pixel, c.pixel)) << x << "," << y << ": " << ToString(pixel);
        }
        device().DisableScissor();
    }
    const TextureGLES* record = device().GetTextureRecord(blit);
    ASSERT_NE(record, nullptr);
    // The check runs after both rows, so it also shows that the refused back buffer blit left the
    // record at the rendered surface's texture and size.
    EXPECT_EQ(record->name, rendered->glTexture);
    EXPECT_EQ(record->width, 2);
    EXPECT_EQ(record->height, 2);
    // The record never owned the surface's texture.
    device().UnregisterNativeTexture(blit);
    ReleasePresentBlitterGLES(device().GetApi());
    SetShaderColorSpaceQuery(nullptr);
    RenderTargetSetup back;
    back.color[0] = device().GetBackBufferColorSurface();
    back.depth = device().GetBackBufferDepthSurface();
    // The target surface is still the current one at this point, so the back buffer is bound again
    // before the surfaces are destroyed.
    device().SetRenderTargets(back);
    for (RenderSurfaceBase* s : {rendered, target})
        device().DestroyRenderSurface(s);
}

// Starting the device starts its API layer: that layer is the process-wide
// one, on the context current at the start, with the level in the
// capabilities.
TEST_F(GfxDeviceGLESTest, TheStartedLayerIsTheProcessWideOneOnTheCurrentContext)
{
    EXPECT_EQ(GetGLESApi(), &device().GetApi());
    // The layer stores its context as a 64-bit number, so the platform's pointer is converted the
    // same way before they are compared.
    EXPECT_EQ(device().GetApi().GetCurrentContext(),
              uint64_t(reinterpret_cast<uintptr_t>(plat::eagl::Context::Current())));
    EXPECT_EQ(GetGfxCaps().gles.apiLevel, device().GetAPILevel());
}

// Only builds text, so it needs neither a device nor a context. Level 1 gives GLSL ES 1.00, which
// has no version line and writes gl_FragColor; level 2 gives 3.00 with a declared output, and
// level 12 desktop GLSL 1.50.
TEST(BlitterGLES, ProgramTextFollowsTheContextLevel)
{
    const CoreString es2 = BlitterGLES::MakeFragmentSource(1, false, false);
    EXPECT_EQ(es2.find("#version"), CoreString::npos);
    EXPECT_NE(es2.find("#define FRAG_COLOR gl_FragColor"), CoreString::npos);
    EXPECT_NE(es2.find("FRAG_COLOR = vec4(c.rgb, 1.0);"), CoreString::npos);
    const CoreString es3 = BlitterGLES::MakeFragmentSource(2, true, true);
    // The position must be 0 and not just found: GLSL ES 3.00 accepts the version directive only
    // at the very start of the source.
    EXPECT_EQ(es3.find("#version 300 es\n"), 0u);
    EXPECT_NE(es3.find("DECLARE_FRAG_COLOR out vec4 fragColor"), CoreString::npos);
    EXPECT_NE(es3.find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);"), CoreString::npos);
    EXPECT_EQ(BlitterGLES::MakeVertexSource(12).find("#version 150\n"), 0u);
}

TEST_F(GfxDeviceGLESTest, ParameterValuesAndBuiltinMatricesReachTheUniforms)
{
    const char* source = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
uniform mat4 _Shift;
void main() { gl_Position = orvex_MatrixVP * orvex_ObjectToWorld * _Shift * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform float _Scale;
out vec4 fragColor;
void main() { fragColor = vec4(_Color.rgb * _Scale, 1.0); }
#endif
)";
    ClearTo(kBlack);
    // The vertex stage multiplies view-projection, world and _Shift in that order. Two of them
    // come from the device and one from the sheet, so the quad's final place depends on both
    // routes working.
    GpuProgram* program = Program(source);
    ASSERT_TRUE(program->IsSupported());
    ShaderPropertySheet sheet;
    const float color[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    sheet.SetVector(FastPropertyName("_Color"), color);
    sheet.SetFloat(FastPropertyName("_Scale"), 0.5f);
    // _Shift moves x by -0.5; the world matrix moves y by +0.5; view and projection stay identity.
    Matrix4x4f shift = Matrix4x4f::identity;
    // Get takes the row first and then the column; column 3 holds the translation, so (0, 3) moves
    // along x and (1, 3) along y.
    shift.Get(0, 3) = -0.5f;
    sheet.SetMatrix(FastPropertyName("_Shift"), shift.m_Data);
    Matrix4x4f world = Matrix4x4f::identity;
    world.Get(1, 3) = 0.5f;
    device().SetProjectionMatrix(Matrix4x4f::identity);
    device().SetViewMatrix(Matrix4x4f::identity);
    device().SetWorldMatrix(world);
    device().SetShaders(program, Params(program), &sheet);
    // A quad over the centre quarter lands in the upper-left quarter.
    DrawQuad(device(), Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, kBlack));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 48), {128, 64, 128, 255})) << ToString(ReadPixel(device(), 16, 48));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 16), {0, 0, 0, 255})) << ToString(ReadPixel(device(), 48, 16));
}

// The object's matrices follow the device's dirty flag; a world matrix put
// back by a state restore (which restores the base flag as it was saved)
// still reaches the next draw.
TEST_F(GfxDeviceGLESTest, AWorldMatrixPutBackByARestoreReachesTheNextDraw)
{
    const char* source = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
void main() { gl_Position = orvex_MatrixVP * orvex_ObjectToWorld * in_POSITION0; }
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
)";
    GpuProgram* program = Program(source);
    ASSERT_TRUE(program->IsSupported());
    Matrix4x4f up = Matrix4x4f::identity, down = Matrix4x4f::identity;
    up.Get(1, 3) = 0.5f;
    down.Get(1, 3) = -0.5f;
    device().SetProjectionMatrix(Matrix4x4f::identity);
    device().SetViewMatrix(Matrix4x4f::identity);
    device().SetWorldMatrix(up);
    // The program is bound once for all three draws. What changes between them is the world matrix
    // alone, so each draw has to notice the change by itself.
    device().SetShaders(program, Params(program), nullptr);
    // The centre quarter moved up covers x 16..48, y 32..64; moved down y 0..32.
    const auto drawAndExpect = [&](bool upper)
    {
        // The clear comes first in each call, so a quad left at the other height by the previous
        // draw cannot satisfy the check.
        ClearTo(kBlack);
        DrawQuad(device(), Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, kBlack));
        const std::array<int, 4> green = {0, 255, 0, 255}, black = {0, 0, 0, 255};
        EXPECT_TRUE(Near(ReadPixel(device(), 32, 48), upper ? green : black)) << ToString(ReadPixel(device(), 32, 48));
        EXPECT_TRUE(Near(ReadPixel(device(), 32, 16), upper ? black : green)) << ToString(ReadPixel(device(), 32, 16));
    };
    drawAndExpect(true);
    GfxDeviceState saved;
    // The state is saved while the upper matrix is set, and the lower one is set and drawn
    // afterwards. The uniform therefore holds the lower matrix when the restore brings the upper
    // one back.
    device().SaveDeviceState(saved);
    device().SetWorldMatrix(down);
    drawAndExpect(false);
    device().RestoreDeviceState(saved);
    // Clears the base flag by hand, as a restore does when the state was saved clean. If the draw
    // trusted that flag alone it would keep the lower matrix in the uniform, and the last check
    // would find green at y 16 instead of y 48.
    device().GetDeviceState().dirty = false;
    drawAndExpect(true);
}

// Answer of the colour space query for the gamma colour test; file-level because the query is a
// function pointer without data. 0 leaves flagged colours alone and 1 has them linearised.
int s_TestColorSpace = 0;
int TestColorSpace()
{
    return s_TestColorSpace;
}

TEST_F(GfxDeviceGLESTest, MatricesWrittenAsColumnArraysAreSetAsTheirMatrices)
{
    // The same draw as above, with the matrices declared as the shader
    // compiler writes them: arrays of column vectors under a prefixed name.
    // The shadow-compare prefix of a sampler name goes too.
    const char* source = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4orvex_ObjectToWorld[4];
uniform mat4 orvex_MatrixVP;
uniform vec4 hlslcc_mtx4x4_Shift[4];
void main()
{
    mat4 world = mat4(hlslcc_mtx4x4orvex_ObjectToWorld[0], hlslcc_mtx4x4orvex_ObjectToWorld[1],
                      hlslcc_mtx4x4orvex_ObjectToWorld[2], hlslcc_mtx4x4orvex_ObjectToWorld[3]);
    mat4 shift = mat4(hlslcc_mtx4x4_Shift[0], hlslcc_mtx4x4_Shift[1], hlslcc_mtx4x4_Shift[2], hlslcc_mtx4x4_Shift[3]);
    gl_Position = orvex_MatrixVP * world * shift * in_POSITION0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2DShadow hlslcc_zcmp_ShadowMap;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = vec4(_Color.rgb * 0.5, 1.0) * max(texture(hlslcc_zcmp_ShadowMap, vec3(0.5)), 1.0); }
#endif
)";
    ClearTo(kBlack);
    GpuProgram* program = Program(source);
    ASSERT_TRUE(program->IsSupported());
    // The reflected list is examined before any draw. Names are looked up without the compiler's
    // prefix, since that is how a property sheet addresses them.
    const GpuProgramParameters& params = *Params(program);
    bool shift = false, world = false;
    for (const auto& v : params.GetValueParams())
    {
        if (v.nameId == FastPropertyName("_Shift").index)
        {
            shift = true;
            EXPECT_EQ(v.rows, 4);
            EXPECT_EQ(v.cols, 4);
            EXPECT_EQ(v.arraySize, 0) << "four columns make one matrix, not an array";
        }
        if (v.nameId == FastPropertyName("orvex_ObjectToWorld").index)
            world = true;
    }
    EXPECT_TRUE(shift);
    // The world matrix the device supplies is in its builtin slot only, at
    // its location, set as four column vectors.
    EXPECT_FALSE(world) << "the object-to-world matrix is in no list";
    // A vectorForm of 1 records that the uniform is an array of four vec4, which GL does not
    // accept through the matrix call; the draw below shows that the upload follows it.
    const GpuProgramParameters::BuiltinMatrixParam& slot = params.GetBuiltinMatrixParam(kBuiltinObjectToWorld);
    EXPECT_GE(slot.index, 0);
    EXPECT_EQ(slot.rows, 4);
    EXPECT_EQ(slot.cols, 4);
    EXPECT_EQ(slot.vectorForm, 1);
    // The shadow sampler is read by the fragment stage, so it stays active and is reflected. Its
    // comparison result lies between 0 and 1 and goes through max(..., 1.0), so it always
    // multiplies the colour by 1 although no shadow map is given.
    ASSERT_EQ(params.GetTextureParams().size(), 1u);
    EXPECT_EQ(params.GetTextureParams()[0].nameId, FastPropertyName("_ShadowMap").index);
    ShaderPropertySheet sheet;
    const float color[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    sheet.SetVector(FastPropertyName("_Color"), color);
    // _Shift moves x by -0.5; the world matrix moves y by +0.5.
    Matrix4x4f shiftMatrix = Matrix4x4f::identity;
    shiftMatrix.Get(0, 3) = -0.5f;
    sheet.SetMatrix(FastPropertyName("_Shift"), shiftMatrix.m_Data);
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    worldMatrix.Get(1, 3) = 0.5f;
    device().SetProjectionMatrix(Matrix4x4f::identity);
    device().SetViewMatrix(Matrix4x4f::identity);
    device().SetWorldMatrix(worldMatrix);
    device().SetShaders(program, Params(program), &sheet);
    // The pixels expected are those of the test with plain matrices: half the colour in the upper
    // left quarter and black at (48, 16). A matrix uploaded with rows and columns exchanged would
    // not move the quad there.
    DrawQuad(device(), Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, kBlack));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 48), {128, 64, 128, 255})) << ToString(ReadPixel(device(), 16, 48));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 16), {0, 0, 0, 255})) << ToString(ReadPixel(device(), 48, 16));
}

TEST_F(GfxDeviceGLESTest, ClipDistancesTheVertexStageWritesAreEnabled)
{
    // Without the capability the extension the shader requires would not compile, so the test
    // steps aside.
    if (!GetGfxCaps().gles.hasClipDistance)
        GTEST_SKIP() << "no clip distances";
    // A program marked as writing distance 0 turns clip plane 0 on while it
    // is bound; the next program, writing none, turns it off again.
    const char* clipped = R"(#version 300 es
#extension GL_EXT_clip_cull_distance : require
// HLSLcc_ClipDistances_1
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; gl_ClipDistance[0] = 1.0; }
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
)";
    const char* plain = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
)";
    const GLenum kClipDistance0 = 0x3000;
    struct Case
    {
        const char* name;
        const char* source;
        bool enabled;
    } cases[] = {
        {"writes distance 0", clipped, true},
        {"writes none", plain, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearTo(kRed);
        GpuProgram* program = Program(c.source);
        ASSERT_TRUE(program->IsSupported());
        device().SetShaders(program, Params(program), nullptr);
        // The driver is asked after SetShaders and before the draw, so it is the binding of the
        // program that has to switch the plane.
        EXPECT_EQ(device().GetApi().glIsEnabled(kClipDistance0) == GL_TRUE, c.enabled);
        // A distance of 1 keeps everything: the quad is drawn either way.
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
        EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
    }
}

TEST_F(GfxDeviceGLESTest, IntegerUniformsTakeTheirValuesAsIntegers)
{
    // _Count 2, _Pair (1, 3), _Steps 4, _On true: the colour
    // (2 / 4, 3 / 4, 4 / 4) where _On holds, so (128, 191, 255).
    const char* source = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
uniform int _Count;
uniform ivec2 _Pair;
uniform uint _Steps;
uniform bool _On;
out vec4 fragColor;
void main()
{
    vec3 c = vec3(float(_Count) / 4.0, float(_Pair.y) / 4.0, float(_Steps) / 4.0);
    fragColor = _On ? vec4(c, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
#endif
)";
    ClearTo(kBlack);
    GpuProgram* program = Program(source);
    ASSERT_TRUE(program->IsSupported());
    ShaderPropertySheet sheet;
    // The sheet stores floats whatever the uniform's type is. GL refuses a float call for an int
    // or uint uniform and leaves it at zero, so the values have to be converted to integers before
    // they are uploaded; an unconverted _Count would turn red to 0.
    sheet.SetFloat(FastPropertyName("_Count"), 2.0f);
    const float pair[4] = {1.0f, 3.0f, 0.0f, 0.0f};
    sheet.SetVector(FastPropertyName("_Pair"), pair);
    sheet.SetFloat(FastPropertyName("_Steps"), 4.0f);
    sheet.SetFloat(FastPropertyName("_On"), 1.0f);
    device().SetShaders(program, Params(program), &sheet);
    // Only _Pair's second component is used, 3 / 4 = 0.75, which is 191. The first one differs
    // from it so that mixing up the two would show as 64.
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {128, 191, 255, 255})) << ToString(ReadPixel(device(), 32, 32));
}

// A driver that names one array uniform without its "[0]".
PFNGLGETACTIVEUNIFORMPROC s_RealGetActiveUniform = nullptr;
void GL_APIENTRY GetActiveUniformDroppingTheIndex(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length,
                                                  GLint* size, GLenum* type, GLchar* name)
{
    // The real call fills everything in first and only the one name is changed afterwards, so all
    // other uniforms are reported as the driver names them.
    s_RealGetActiveUniform(program, index, bufSize, length, size, type, name);
    if (std::strcmp(name, "_Weights[0]") == 0)
    {
        // "_Weights" has eight characters, so the terminator goes over the bracket at index 8. GL
        // reports the length without the terminator, which makes it 8 as well.
        name[8] = '\0';
        *length = 8;
    }
}

TEST_F(GfxDeviceGLESTest, AnArrayUniformNamedWithoutItsFirstIndexIsReportedAndLeftOut)
{
    const char* source = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
uniform vec4 _Weights[3];
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color + _Weights[0] + _Weights[2]; }
#endif
)";
    GLESApi& api = device().GetApi();
    s_RealGetActiveUniform = api.glGetActiveUniform;
    // The replacement is in force only while the program is created, which is when its uniforms
    // are listed. The real function is put back before the first assertion, since a failed ASSERT
    // leaves the test at once.
    api.glGetActiveUniform = GetActiveUniformDroppingTheIndex;
    LogCapture log;
    // The shader reads elements 0 and 2 of the array, so the driver keeps it active and its name
    // does reach the replacement.
    GpuProgram* program = Program(source);
    api.glGetActiveUniform = s_RealGetActiveUniform;
    ASSERT_TRUE(program->IsSupported());
    ASSERT_EQ(log.messages.size(), 1u) << log.Take();
    EXPECT_EQ(log.messages[0], "GLSL: unsupported array parameter '_Weights'");
    const auto& values = Params(program)->GetValueParams();
    // The array is dropped from the list entirely while the uniform next to it is kept, and the
    // program as a whole stays usable.
    ASSERT_EQ(values.size(), 1u) << "only _Color";
    EXPECT_EQ(values[0].nameId, FastPropertyName("_Color").index);
}

TEST_F(GfxDeviceGLESTest, GammaColoursReachTheProgramLinearisedOnlyInLinearSpace)
{
    const char* source = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
uniform vec4 _Color;
uniform vec4 _Tint;
out vec4 fragColor;
void main() { fragColor = vec4(_Color.rgb, _Color.a) * _Tint; }
#endif
)";
    GpuProgram* program = Program(source);
    ASSERT_TRUE(program->IsSupported());
    SetShaderColorSpaceQuery(&TestColorSpace);
    // 0.5 in gamma space is ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.2140 linear: 55 of 255.
    struct Case
    {
        int colorSpace;
        int expectedGrey;
    };
    for (Case c : {Case{0, 128}, Case{1, 55}})
    {
        // The answer is set before the sheet is filled and bound, so each step of the pass sees
        // the row's colour space.
        s_TestColorSpace = c.colorSpace;
        ClearTo(kBlack);
        ShaderPropertySheet sheet;
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        sheet.SetVector(FastPropertyName("_Color"), grey, ShaderPropertySheet::kFlagGammaColor);
        // Not flagged: stays as given in both spaces.
        sheet.SetVector(FastPropertyName("_Tint"), white);
        // The product is _Color times a white _Tint, so the pixel is _Color as it reached the
        // program: 0.5 x 255 = 128 when it is passed unchanged and 55 when it is linearised. Alpha
        // is 1 in both rows.
        device().SetShaders(program, Params(program), &sheet);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
        const int g = c.expectedGrey;
        EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {g, g, g, 255})) << ToString(ReadPixel(device(), 32, 32));
    }
    SetShaderColorSpaceQuery(nullptr);
}

TEST_F(GfxDeviceGLESTest, DynamicVertexBufferAndImmediateModeDraw)
{
    ClearTo(kBlack);
    GpuProgram* colored = Program(kColoredShader);
    device().SetShaders(colored, Params(colored), nullptr);
    DynamicVBO& vbo = device().GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // A chunk goes through four steps in a fixed order: GetChunk reserves space and returns where
    // to write, the caller fills both arrays, ReleaseChunk tells how much was really written, and
    // DrawChunk draws it with a layout.
    ASSERT_TRUE(vbo.GetChunk(sizeof(TestVertex), 4, 6, kPrimitiveTriangles, &vertices, &indices));
    const auto quad = Quad(-1, -1, 0, 1, 0, kGreen);
    std::memcpy(vertices, quad.data(), sizeof(TestVertex) * 4);
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indices, order, sizeof order);
    vbo.ReleaseChunk(4, 6);
    vbo.DrawChunk(TestVertexLayout());
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 16, 32));
    // The refusal comes back as false, so callers have to check the result before they write
    // through the pointers.
    EXPECT_FALSE(vbo.GetChunk(0, 4, 0, kPrimitiveTriangles, &vertices, &indices)) << "a zero stride is refused";

    device().ImmediateBegin(kPrimitiveQuads);
    // The colour is set once and holds for the vertices after it. Four vertices make one quad,
    // here over the right half, and the batch is drawn at ImmediateEnd.
    device().ImmediateColor(0, 0, 1, 1);
    device().ImmediateVertex(0, -1, 0);
    device().ImmediateVertex(1, -1, 0);
    device().ImmediateVertex(1, 1, 0);
    device().ImmediateVertex(0, 1, 0);
    device().ImmediateEnd();
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 0, 255, 255})) << ToString(ReadPixel(device(), 48, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {0, 255, 0, 255})) << "the earlier chunk stays";
}

TEST_F(GfxDeviceGLESTest, ImmediateBatchesDrawWithTheChannelsTheyName)
{
    // The same blue-written quad: with the colour channel named the colour
    // reaches the program; with the position alone it does not, and the
    // program reads an unfed colour attribute's constant, white.
    struct Case
    {
        const char* name;
        int channels;
        std::array<int, 4> expected;
    } cases[] = {
        {"every channel", -1, {0, 0, 255, 255}},
        {"position and colour", 0x5, {0, 0, 255, 255}},
        {"position only", 0x1, {255, 255, 255, 255}},
    };
    GpuProgram* colored = Program(kColoredShader);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Red is neither of the two expected colours, so a batch that drew nothing cannot pass for
        // blue or white.
        ClearTo(kRed);
        device().SetShaders(colored, Params(colored), nullptr);
        device().ImmediateBegin(kPrimitiveQuads, c.channels);
        device().ImmediateColor(0, 0, 1, 1);
        device().ImmediateVertex(-1, -1, 0);
        device().ImmediateVertex(1, -1, 0);
        device().ImmediateVertex(1, 1, 0);
        device().ImmediateVertex(-1, 1, 0);
        device().ImmediateEnd();
        EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), c.expected)) << ToString(ReadPixel(device(), 32, 32));
    }
}

// Chunks one after another in a frame: each draws only what was released of
// it (less than was asked for), an earlier draw keeps its own geometry when
// the next chunk is written, and a chunk asked for but never released draws
// nothing.
TEST_F(GfxDeviceGLESTest, DynamicChunksDrawWhatWasReleasedOfThem)
{
    ClearTo(kBlack);
    GpuProgram* colored = Program(kColoredShader);
    device().SetShaders(colored, Params(colored), nullptr);
    DynamicVBO& vbo = device().GetDynamicVBO();
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    // Ask and release are separate in each step: the space asked for varies, while what is written
    // and released is always one quad of 4 vertices and 6 indices.
    struct Step
    {
        float x0, x1;
        const float* color;
        uint32_t askVertices, askIndices;
        bool release;
    };
    // Left half green (twice the space asked), the whole target red (never
    // released), the right half blue.
    const Step steps[] = {{-1, 0, kGreen, 8, 12, true}, {-1, 1, kRed, 4, 6, false}, {0, 1, kBlue, 4, 6, true}};
    for (const Step& step : steps)
    {
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        ASSERT_TRUE(vbo.GetChunk(sizeof(TestVertex), step.askVertices, step.askIndices, kPrimitiveTriangles, &vertices,
                                 &indices));
        const auto quad = Quad(step.x0, -1, step.x1, 1, 0, step.color);
        // The unreleased step is filled in like the others. Its red quad covers the whole target,
        // so if it were drawn, or if the third chunk took its place only in part, red would show
        // at one of the two pixels.
        std::memcpy(vertices, quad.data(), sizeof(TestVertex) * 4);
        std::memcpy(indices, order, sizeof order);
        if (step.release)
            vbo.ReleaseChunk(4, 6);
        // DrawChunk is also called for the step that was not released. It must then draw nothing,
        // and must not draw the previous chunk over again with the new contents.
        vbo.DrawChunk(TestVertexLayout());
    }
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device(), 16, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {0, 0, 255, 255})) << ToString(ReadPixel(device(), 48, 32));
}

TEST_F(GfxDeviceGLESTest, InstancedDrawingReadsPerInstanceArrays)
{
    const char* source = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 _Offsets[4];
uniform vec4 _Colors[4];
out vec4 v_color;
void main() { gl_Position = in_POSITION0 + vec4(_Offsets[gl_InstanceID].xy, 0.0, 0.0); v_color = _Colors[gl_InstanceID]; }
#endif
)" GLESTEST_COLOR_FRAGMENT;
    ClearTo(kBlack);
    GpuProgram* program = Program(source);
    ASSERT_TRUE(program->IsSupported());
    ShaderPropertySheet sheet;
    // Four instances of a quarter-size quad at the lower left, moved to the four quarters.
    const float offsets[16] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0};
    const float colors[16] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1};
    // Each array element is a vec4, so the 16 floats are four instances. The second offset (1, 0)
    // moves the quad by half the target's width, as clip space is two units wide, and puts
    // instance 1 at the lower right in green.
    sheet.SetArray(FastPropertyName("_Offsets"), ShaderPropertySheet::kVector, offsets, 4);
    sheet.SetArray(FastPropertyName("_Colors"), ShaderPropertySheet::kVector, colors, 4);
    device().SetShaders(program, Params(program), &sheet);
    // The counter runs over the whole frame, so the value before the draw is kept and only the
    // difference is compared.
    const uint32_t drawsBefore = device().GetFrameStats().drawCalls;
    DrawQuad(device(), Quad(-1, -1, 0, 0, 0, kBlack), 4);
    EXPECT_EQ(device().GetFrameStats().drawCalls - drawsBefore, 1u) << "one draw for all instances";
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 16), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 48), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 48), {255, 255, 255, 255}));
}

// A buffer draw is one batch however many ranges it has; each range counts
// its vertices once per instance, and stereo instancing draws each instance
// once per eye.
TEST_F(GfxDeviceGLESTest, BufferDrawsCountTheirBatchAndVerticesPerInstance)
{
    GpuProgram* colored = Program(kColoredShader);
    ASSERT_TRUE(colored->IsSupported());
    device().SetShaders(colored, Params(colored), nullptr);
    // All eight vertices lie at one point, so nothing is rasterised. The test is about the
    // statistics, which are worked out from the ranges and not from what becomes visible.
    std::vector<TestVertex> vertices(8, TestVertex{0, 0, 0, 1, 1, 1, 1, 0, 0});
    const uint16_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    GfxBuffer* vb = device().CreateBuffer(GfxBufferDesc{uint32_t(sizeof(TestVertex) * 8), kGfxBufferTargetVertex,
                                                        kGfxBufferModeImmutable, sizeof(TestVertex)},
                                          vertices.data());
    GfxBuffer* ib = device().CreateBuffer(
        GfxBufferDesc{sizeof indices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, indices);
    VertexStreamSource stream{vb, sizeof(TestVertex), 0};
    // Fills in only the four fields that matter for the counts; the others keep the defaults of
    // the range type.
    auto range = [](int topology, uint32_t indexCount, uint32_t vertexCount, uint32_t instances)
    {
        DrawBuffersRange r;
        r.topology = topology;
        r.indexCount = indexCount;
        r.vertexCount = vertexCount;
        r.instanceCount = instances;
        return r;
    };
    struct Row
    {
        const char* name;
        bool indexed;
        std::vector<DrawBuffersRange> ranges;
        uint32_t drawCalls, triangles, batches;
        uint64_t vertices;
        // Comes last and has a default, so rows without stereo can leave it out. 2 is the
        // instanced mode.
        int stereoMode = 0;
    };
    const Row rows[] = {
        // 7 strip indices: 5 triangles, 3 instances of 5 vertices.
        {"a strip of 7 indices, 3 instances", true, {range(kPrimitiveTriangleStrip, 7, 5, 3)}, 1, 15, 1, 15},
        // 6 / 3 + 3 / 3 triangles; instance count 0 draws one; 4 + 3 vertices.
        {"two triangle ranges",
         true,
         {range(kPrimitiveTriangles, 6, 4, 0), range(kPrimitiveTriangles, 3, 3, 1)},
         2,
         3,
         1,
         7},
        // 4 vertices: 3 lines, twice.
        {"a line strip of 4 vertices, 2 instances", false, {range(kPrimitiveLineStrip, 0, 4, 2)}, 1, 6, 1, 8},
        // Stereo instancing: 2 instances become 4 (2 triangles, 4 vertices each), 0 becomes 2.
        {"stereo instancing, 2 instances", true, {range(kPrimitiveTriangles, 6, 4, 2)}, 1, 8, 1, 16, 2},
        {"stereo instancing, 0 instances", true, {range(kPrimitiveTriangles, 6, 4, 0)}, 1, 4, 1, 8, 2},
    };
    for (const Row& row : rows)
    {
        device().SetSinglePassStereo(row.stereoMode);
        // This has to be a copy. The reference taken after the draw refers to the live counters,
        // and two references would always show a difference of 0.
        const GfxDeviceFrameStats before = device().GetFrameStats();
        // All ranges of a row go out in one call, which is why two ranges count as two draw calls
        // and still one batch. A null index buffer makes the draw non-indexed, and the ranges then
        // count by their vertexCount.
        device().DrawBuffers(row.indexed ? ib : nullptr, &stream, 1, row.ranges.data(), int(row.ranges.size()),
                             device().GetVertexDeclaration(TestVertexLayout()));
        const GfxDeviceFrameStats& after = device().GetFrameStats();
        EXPECT_EQ(after.drawCalls - before.drawCalls, row.drawCalls) << row.name;
        EXPECT_EQ(after.triangles - before.triangles, row.triangles) << row.name;
        EXPECT_EQ(after.batches - before.batches, row.batches) << row.name;
        EXPECT_EQ(after.vertices - before.vertices, row.vertices) << row.name;
    }
    device().SetSinglePassStereo(0);
    device().DeleteBuffer(vb);
    device().DeleteBuffer(ib);
}

// Side-by-side eyes: the left eye draws into the left half, the right eye
// into the right half, each eye only when the eye mask holds it; the eye
// switched to stays current, so the next draw starts from it.
TEST_F(GfxDeviceGLESTest, SideBySideStereoDrawsEachMaskedEyeInItsViewport)
{
    GpuProgram* colored = Program(kColoredShader);
    ASSERT_TRUE(colored->IsSupported());
    device().SetShaders(colored, Params(colored), nullptr);
    SetPlainStates(device());
    // The two viewports are 32 pixels wide and do not overlap, so (16, 32) can only be drawn by
    // the left eye and (48, 32) only by the right.
    device().SetStereoViewport(0, RectInt{0, 0, 32, 64});
    device().SetStereoViewport(1, RectInt{32, 0, 32, 64});
    const std::array<int, 4> red = {255, 0, 0, 255}, black = {0, 0, 0, 255};
    struct Row
    {
        const char* name;
        int mask;
        uint32_t drawCalls;
        std::array<int, 4> left, right;
        int eyeAfter; // eye current after the first draw; a second draw ends on the other
    };
    const Row rows[] = {
        {"both eyes", 3, 2, red, red, 1},
        {"left eye only", 1, 1, red, black, 0},
        {"right eye only", 2, 1, black, red, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Stereo is turned off and on again in every pass, so each row begins with the left eye
        // current, whichever eye the row before ended on.
        device().SetSinglePassStereo(0);
        ClearTo(kBlack);
        device().SetSinglePassStereo(1); // starts on the left eye
        // Bit 0 of the mask is the left eye and bit 1 the right, so 3 draws both.
        device().SetStereoActiveEye(row.mask);
        const GfxDeviceFrameStats before = device().GetFrameStats();
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed));
        EXPECT_EQ(device().GetFrameStats().drawCalls - before.drawCalls, row.drawCalls);
        // With both eyes the first draw goes left then right and ends on eye 1. The second begins
        // with the eye that is current, draws right then left and ends on eye 0, which saves a
        // switch between draws.
        EXPECT_EQ(device().GetStereoSupport().currentEye, row.eyeAfter);
        EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), row.left)) << ToString(ReadPixel(device(), 16, 32));
        EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), row.right)) << ToString(ReadPixel(device(), 48, 32));
        if (row.mask == 3)
        {
            // Right eye first this time, then back to the left.
            DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed));
            EXPECT_EQ(device().GetStereoSupport().currentEye, 0);
        }
    }
    {
        // A viewport over the whole target set since (as a target change
        // sets it): the first eye still draws in its own half. A quad over
        // the left half of the view covers x 0..15 for the left eye and
        // 32..47 for the right; pixel 24 ((24.5 / 32) x 2 - 1 = 0.53 in the
        // left eye's view) stays black (drawn over the whole target, the
        // quad would cover 0..31 and it would be red), pixel 40 is red,
        // pixel 56 black.
        SCOPED_TRACE("both eyes after a whole-target viewport");
        device().SetSinglePassStereo(0);
        ClearTo(kBlack);
        device().SetSinglePassStereo(1);
        device().SetStereoActiveEye(3);
        // Set after stereo was entered, so the device's viewport no longer matches the current
        // eye's. The first eye needs its own viewport set again although no eye change takes
        // place.
        device().SetViewport(RectInt{0, 0, 64, 64});
        DrawQuad(device(), Quad(-1, -1, 0, 1, 0, kRed));
        EXPECT_TRUE(Near(ReadPixel(device(), 8, 32), red)) << ToString(ReadPixel(device(), 8, 32));
        EXPECT_TRUE(Near(ReadPixel(device(), 24, 32), black)) << ToString(ReadPixel(device(), 24, 32));
        EXPECT_TRUE(Near(ReadPixel(device(), 40, 32), red)) << ToString(ReadPixel(device(), 40, 32));
        EXPECT_TRUE(Near(ReadPixel(device(), 56, 32), black)) << ToString(ReadPixel(device(), 56, 32));
    }
    // The mask is put back to both eyes before the mode is left, so a later test that enters
    // stereo does not inherit a hidden eye.
    device().SetStereoActiveEye(3);
    device().SetSinglePassStereo(0);
    // Leaving the mode restores the whole viewport.
    ClearTo(kBlack);
    device().SetViewport(RectInt{0, 0, 64, 64});
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), red));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), red));
}

// Reads the per-eye stereo block: red is the right eye's projection [0][0],
// green its view-projection [0][0], blue the left eye's projection [0][0].
const char* kStereoBlockShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
layout(std140) uniform OrvexStereoGlobals_LeftRight { mat4 _StereoMatrices[16]; vec4 _StereoVectors[4]; };
out highp vec4 fragColor;
void main()
{
    fragColor = vec4(_StereoMatrices[1][0][0], _StereoMatrices[7][0][0], _StereoMatrices[0][0][0], 1.0);
}
#endif
)";

// Instanced eyes with one eye masked out: that eye's projection and
// view-projection read zero while the draw runs and are back afterwards.
TEST_F(GfxDeviceGLESTest, InstancedStereoZeroesTheHiddenEyesMatricesForTheDraw)
{
    if (!GetGfxCaps().gles.hasUniformBuffers)
        GTEST_SKIP() << "no uniform buffers";
    GpuProgram* reader = Program(kStereoBlockShader);
    ASSERT_TRUE(reader->IsSupported());
    // Identity matrices have 1 at [0][0], which the shader shows as 255, while a zeroed matrix
    // shows as 0. Each colour channel is therefore a yes or no for one matrix.
    for (int eye = 0; eye < 2; ++eye)
    {
        device().SetStereoMatrix(eye, kStereoMatrixProjection, Matrix4x4f::identity);
        // View-projection = projection x view = identity.
        device().SetStereoMatrix(eye, kStereoMatrixView, Matrix4x4f::identity);
    }
    device().SetStereoViewport(0, RectInt{0, 0, 32, 64});
    device().SetStereoViewport(1, RectInt{32, 0, 32, 64});
    SetPlainStates(device());
    struct Row
    {
        const char* name;
        int mode, mask;
        std::array<int, 4> pixel;
    };
    // Hiding the right eye clears red and green, its projection and view-projection, and hiding
    // the left one clears blue. The fifth row repeats the first to show that the matrices come
    // back after masked draws, and the last that separate draws for each eye need no zeroing.
    const Row rows[] = {
        {"instanced, both eyes", 2, 3, {255, 255, 255, 255}},
        {"instanced, left eye only", 2, 1, {0, 0, 255, 255}},
        {"instanced, right eye only (left zeroed)", 2, 2, {255, 255, 0, 255}},
        {"multiview, left eye only", 3, 1, {0, 0, 255, 255}},
        {"after the masked draws, both eyes again", 2, 3, {255, 255, 255, 255}},
        {"side by side never zeroes", 1, 1, {255, 255, 255, 255}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        device().SetSinglePassStereo(0);
        device().SetSinglePassStereo(row.mode);
        device().SetStereoActiveEye(row.mask);
        device().SetShaders(reader, Params(reader), nullptr);
        ClearTo(kBlack);
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed));
        EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), row.pixel)) << ToString(ReadPixel(device(), 16, 32));
        // What the draw zeroed is the mirror's again.
        const StereoGlobalsBlock& mirror = device().GetStereoSupport().block[1];
        // The device's own copy must hold the identity again after the draw, whatever the draw put
        // in the block, or the next draw with both eyes would lose one.
        EXPECT_EQ(mirror.projection[1][0], 1.0f);
        EXPECT_EQ(mirror.viewProjection[0][0], 1.0f);
    }
    device().SetStereoActiveEye(3);
    device().SetSinglePassStereo(0);
}

// Program point size switched on and off, recorded (and kept from the
// driver: the OpenGL ES context has no such switch).
constexpr GLenum kProgramPointSize = 0x8642; // a desktop enum
// Written by the two recorders below in the order of the calls, so {1, -1} reads as on and then
// off. A test clears it before each draw it watches.
std::vector<int> g_PointSizeSwitches;        // +1 enable, -1 disable
// These two hold the driver's own functions. The hook table pairs each with its recorder, which
// passes on everything but the recorded switch, so they must be filled in before the first call
// arrives.
PFNGLENABLEPROC g_RealEnable;
PFNGLDISABLEPROC g_RealDisable;
// Every other capability goes through to the driver unchanged; swallowing them would leave the
// device's cached state and the real state apart.
void GL_APIENTRY RecordEnable(GLenum cap)
{
    if (cap == kProgramPointSize)
        g_PointSizeSwitches.push_back(1);
    else
        g_RealEnable(cap);
}
void GL_APIENTRY RecordDisable(GLenum cap)
{
    if (cap == kProgramPointSize)
        g_PointSizeSwitches.push_back(-1);
    else
        g_RealDisable(cap);
}
// Keyed by the GL name the loader asks for: a request for one of these names gets the recorder,
// and the real address ends up in the variable named beside it.
const GlProcHook kPointSizeHooks[] = {
    {"glEnable", WrapInto<g_RealEnable, &RecordEnable>},
    {"glDisable", WrapInto<g_RealDisable, &RecordDisable>},
};

// Differs from its base only in the resolver the test device loads its GL functions with. The
// hooks must already be in place when the device is created, so they are supplied by an override
// and not from within a test.
class PointSizeGLESTest : public GfxDeviceGLESTest
{
protected:
    GLProcResolver Resolver() override { return HookedResolver<kPointSizeHooks>; }
};

// A desktop context needing it has program point size on around each point
// draw and only then; an OpenGL ES context never switches it.
TEST_F(PointSizeGLESTest, ProgramPointSizeIsOnAroundPointDrawsOfContextsThatNeedIt)
{
    GpuProgram* colored = Program(kColoredShader);
    ASSERT_TRUE(colored->IsSupported());
    device().SetShaders(colored, Params(colored), nullptr);
    GraphicsCapsGLES& gles = GetGfxCaps().gles;
    // A copy of the whole structure, taken because the rows change two of its flags through the
    // reference; it is assigned back after the loop.
    const GraphicsCapsGLES kept = gles;
    struct Row
    {
        const char* name;
        bool esLevel, needs;
        int topology;
        std::vector<int> switches;
    };
    const Row rows[] = {
        {"desktop context, points", false, true, kPrimitivePoints, {1, -1}},
        {"desktop context, triangles", false, true, kPrimitiveTriangles, {}},
        {"desktop context without the need, points", false, false, kPrimitivePoints, {}},
        {"OpenGL ES context, points", true, true, kPrimitivePoints, {}},
    };
    std::vector<TestVertex> vertices(3, TestVertex{0, 0, 0, 1, 1, 1, 1, 0, 0});
    GfxBuffer* vb = device().CreateBuffer(GfxBufferDesc{uint32_t(sizeof(TestVertex) * 3), kGfxBufferTargetVertex,
                                                        kGfxBufferModeImmutable, sizeof(TestVertex)},
                                          vertices.data());
    VertexStreamSource stream{vb, sizeof(TestVertex), 0};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Only the capability record changes. The context stays OpenGL ES throughout, which is why
        // the recorders hold the desktop switch back from it.
        gles.isGLESLevel = row.esLevel;
        gles.needsProgramPointSize = row.needs;
        g_PointSizeSwitches.clear();
        DrawBuffersRange range;
        range.topology = row.topology;
        range.vertexCount = 3;
        device().DrawBuffers(nullptr, &stream, 1, &range, 1, device().GetVertexDeclaration(TestVertexLayout()));
        // Comparing the whole list checks the order and the number at once: the switch goes on
        // once and off once around a point draw, and an empty list means it was not touched.
        EXPECT_EQ(g_PointSizeSwitches, row.switches);
    }
    gles = kept;
    device().DeleteBuffer(vb);
}

namespace
{
// The first argument is the pointer registered with the hook and must be a std::string. That
// string has to outlive the registration, so tests remove the hook before they look at the text or
// leave the scope.
void CaptureConsole(void* text, const char* s, size_t n)
{
    static_cast<std::string*>(text)->append(s, n);
}
} // namespace

// Geometry, hull and domain stages cut from the one source: a geometry
// stage passing triangles through, a hull and domain pair drawing each
// triangle as a patch of three, an adjacency input refused, and a block of
// at most two characters left out.
const char* kGeometryPassThrough = R"(#version 320 es
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef GEOMETRY
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main()
{
    for (int i = 0; i < 3; ++i)
    {
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 c;
void main() { c = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
)";
// All tessellation levels are 1, so each patch yields a single triangle, and the domain stage
// weights the three corners with the barycentric coordinates. The result covers exactly what the
// input triangle covered, so any green on the target has passed through both stages.
const char* kTessellated = R"(#version 320 es
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef HULL
layout(vertices = 3) out;
void main()
{
    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
    gl_TessLevelOuter[0] = 1.0;
    gl_TessLevelOuter[1] = 1.0;
    gl_TessLevelOuter[2] = 1.0;
    gl_TessLevelInner[0] = 1.0;
}
#endif
#ifdef DOMAIN
layout(triangles) in;
void main()
{
    gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
                  gl_TessCoord.z * gl_in[2].gl_Position;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 c;
void main() { c = vec4(0.0, 1.0, 0.0, 1.0); }
#endif
)";
// With adjacency each primitive has six vertices and the triangle's own are at 0, 2 and 4, hence i
// * 2. The GLSL is valid; the program is refused for the input type it declares.
const char* kAdjacencyInput = R"(#version 320 es
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef GEOMETRY
layout(triangles_adjacency) in;
layout(triangle_strip, max_vertices = 3) out;
void main()
{
    for (int i = 0; i < 3; ++i)
    {
        gl_Position = gl_in[i * 2].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)";
// Nothing but a line break stands between the geometry stage's #ifdef and #endif. Handing that to
// the compiler would fail for want of a main function, so the program must link from its vertex
// and fragment stages alone and draw blue.
const char* kEmptyGeometryBlock = "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\n"
                                  "void main() { gl_Position = in_POSITION0; }\n#endif\n#ifdef GEOMETRY\n#endif\n"
                                  "#ifdef FRAGMENT\nout highp vec4 c;\nvoid main() { c = vec4(0.0, 0.0, 1.0, 1.0); }\n"
                                  "#endif\n";

TEST_F(GfxDeviceGLESTest, GeometryAndTessellationStagesAreBuiltFromTheirBlocks)
{
    const uint32_t shaderCaps = GetGfxCaps().shaderCaps;
    // The second mask covers two bits and both are needed, so the result is compared with the
    // whole mask; a plain non-zero test would accept a context with one of them.
    if (!(shaderCaps & 0x1000) || (shaderCaps & 0x30000) != 0x30000)
        GTEST_SKIP() << "no geometry or tessellation stages on this context";
    SetPlainStates(device());
    struct Row
    {
        const char* name;
        const char* source;
        bool supported;
        // Indexed directly by stage number: 1 is vertex, 2 fragment, 3 geometry, and 4 and 5 are
        // the tessellation pair. Element 0 only fills the gap and is not checked.
        std::array<bool, 6> stages; // by stage index
        int geometryInput, patchVertices;
        std::array<int, 4> pixel;
    };
    const Row rows[] = {
        {"geometry stage",
         kGeometryPassThrough,
         true,
         {false, true, true, true, false, false},
         kPrimitiveTriangles,
         0,
         {255, 0, 0, 255}},
        {"hull and domain stages", kTessellated, true, {false, true, true, false, true, true}, -1, 3, {0, 255, 0, 255}},
        {"a one-character geometry block",
         kEmptyGeometryBlock,
         true,
         {false, true, true, false, false, false},
         -1,
         0,
         {0, 0, 255, 255}},
        {"adjacency input", kAdjacencyInput, false, {}, -1, 0, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        LogCapture log;
        GpuProgram* program = Program(row.source);
        ASSERT_NE(program, nullptr);
        ASSERT_EQ(program->IsSupported(), row.supported) << log.Take();
        if (!row.supported)
        {
            EXPECT_NE(
                log.Take().find("GLSL shader program has a geometry shader with unsupported primitive input type"),
                std::string::npos)
                << log.Take();
            // A refused program has no stages or pixel to check, so the row ends with its message.
            continue;
        }
        const auto* glsl = static_cast<GlslGpuProgramGLES*>(program);
        // -1 means there is no geometry stage and so no topology to match, and a patch size of 0
        // means there is no tessellation.
        EXPECT_EQ(glsl->GetGeometryInputTopology(), row.geometryInput);
        EXPECT_EQ(glsl->GetPatchVertices(), row.patchVertices);
        device().SetShaders(program, Params(program), nullptr);
        for (int stage = 1; stage <= 5; ++stage)
            EXPECT_EQ(device().IsShaderStageActive(stage), row.stages[stage]) << "stage " << stage;
        ClearTo(kBlack);
        // The quad is given as ordinary triangles. With hull and domain stages bound GL accepts
        // only patches, so the device has to draw it as patches of the three vertices the program
        // reports.
        DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed));
        EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), row.pixel)) << ToString(ReadPixel(device(), 16, 32));
        EXPECT_TRUE(log.messages.empty()) << log.Take();
    }
}

// A draw whose topology the geometry stage does not take in is reported once.
TEST_F(GfxDeviceGLESTest, ADrawTheGeometryStageDoesNotTakeInIsReportedOnce)
{
    if (!(GetGfxCaps().shaderCaps & 0x1000))
        GTEST_SKIP() << "no geometry stage on this context";
    GpuProgram* program = Program(kGeometryPassThrough);
    ASSERT_TRUE(program->IsSupported());
    device().SetShaders(program, Params(program), nullptr);
    std::vector<TestVertex> vertices(3, TestVertex{0, 0, 0, 1, 1, 1, 1, 0, 0});
    GfxBuffer* vb = device().CreateBuffer(GfxBufferDesc{uint32_t(sizeof(TestVertex) * 3), kGfxBufferTargetVertex,
                                                        kGfxBufferModeImmutable, sizeof(TestVertex)},
                                          vertices.data());
    VertexStreamSource stream{vb, sizeof(TestVertex), 0};
    const char* kMismatch =
        "The given primitive topology does not match with the topology expected by the geometry shader";
    LogCapture log;
    // The mismatch comes twice in a row between two matching draws. One message in all shows that
    // the repeat is not reported again and that the triangles cause none.
    for (int topology : {kPrimitiveTriangles, kPrimitiveLines, kPrimitiveLines, kPrimitiveTriangles})
    {
        DrawBuffersRange range;
        range.topology = topology;
        range.vertexCount = topology == kPrimitiveLines ? 2 : 3;
        device().DrawBuffers(nullptr, &stream, 1, &range, 1, device().GetVertexDeclaration(TestVertexLayout()));
    }
    ASSERT_EQ(log.messages.size(), 1u) << log.Take();
    EXPECT_EQ(log.messages[0], kMismatch);
    device().DeleteBuffer(vb);
}

TEST_F(GfxDeviceGLESTest, CompileAndLinkFailuresAreReportedAndTheProgramIsRefused)
{
    std::string console;
    SetConsolePrintHook(CaptureConsole, &console);
    // The vertex stage uses an undeclared name, so it fails to compile. The second program
    // compiles in both stages but passes a vec4 to a vec3 input of the same name, which only the
    // linker can notice.
    GpuProgram* broken = Program("#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = oops; }\n#endif\n"
                                 "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n");
    GpuProgram* unlinked = Program("#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nout vec4 v_a;\n"
                                   "void main() { gl_Position = in_POSITION0; v_a = vec4(1.0); }\n#endif\n"
                                   "#ifdef FRAGMENT\nin vec3 v_a;\nout vec4 c;\nvoid main() { c = vec4(v_a, 1.0); }\n"
                                   "#endif\n");
    SetConsolePrintHook(nullptr);
    // A failed build still returns an object, one that reports itself unsupported, so callers have
    // to ask IsSupported and not just test for null.
    ASSERT_NE(broken, nullptr);
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_NE(console.find("-------- Shader compilation failed"), std::string::npos) << console;
    EXPECT_NE(console.find("-------- failed compiling:\nvertex shader\n"), std::string::npos) << console;
    // No shader name was handed over with the source, so the note falls back to the placeholder.
    EXPECT_NE(console.find("Note: Creation of internal variant of shader '<unknown>' failed."), std::string::npos);
    ASSERT_NE(unlinked, nullptr);
    EXPECT_FALSE(unlinked->IsSupported());
    EXPECT_NE(console.find("-------- GLSL link error: "), std::string::npos) << console;

    // A refused program draws nothing, even after a good one was bound.
    ClearTo(kBlack);
    GpuProgram* colored = Program(kColoredShader);
    device().SetShaders(colored, Params(colored), nullptr);
    // The good program is bound just before, so a device that simply ignored the refused one would
    // draw the quad in red. The black pixel shows that the draw itself is dropped.
    device().SetShaders(broken, nullptr, nullptr);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kRed));
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {0, 0, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
}

TEST_F(GfxDeviceGLESTest, DeletingAProgramKeepsTheCurrentOneInUse)
{
    GpuProgram* kept = Program(kColoredShader);
    GpuProgram* other = Program(kTexturedShader);
    GLESApi& api = device().GetApi();
    const GLuint keptName = static_cast<GlslGpuProgramGLES*>(kept)->GetProgramName();
    // The program is made current through the API layer, so the layer's record and the driver
    // agree on it before the other one is deleted.
    api.UseProgram(keptName);
    device().DestroyGpuProgram(other);
    // The fixture's list still names the program just destroyed. Taking it out keeps the dangling
    // pointer from being used again when the list is gone through.
    m_Programs.erase(std::remove(m_Programs.begin(), m_Programs.end(), other), m_Programs.end());
    GLint current = 0;
    // Asks the driver itself, since a cached value would not show a program that was unbound on
    // the way.
    api.glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), keptName);
}

TEST_F(GfxDeviceGLESTest, GLErrorsAreReportedAndDrained)
{
    std::string console;
    SetConsolePrintHook(CaptureConsole, &console);
    GLESApi& api = device().GetApi();
    api.glEnable(0x1234); // not a capability
    // The check returns false when it found an error and takes what it found off the queue, so the
    // same check repeated at once returns true.
    EXPECT_FALSE(CheckGLError(api, "a test", __FILE__, __LINE__));
    EXPECT_TRUE(CheckGLError(api, "a test", __FILE__, __LINE__)) << "the queue was drained";
    // An upload the capabilities refuse is reported and leaves no GL error.
    device().UploadTexture2D(GfxDevice::CreateTextureID(), kTexDim2D, nullptr, 0, 4, 4, GetGraphicsFormat(63, false), 1,
                             0);
    SetConsolePrintHook(nullptr);
    EXPECT_NE(console.find("a test: GL_INVALID_ENUM: enum argument out of range"), std::string::npos) << console;
    EXPECT_NE(console.find("Texture format 63 is not supported on this device"), std::string::npos) << console;
    EXPECT_TRUE(CheckGLError(api, "after", __FILE__, __LINE__));
}

namespace
{
// A driver error queue the check drains in place of the GL's (which holds
// one error at a time).
std::vector<GLenum> s_QueuedErrors;
// Behaves like glGetError: it hands out the oldest code and removes it, and gives GL_NO_ERROR once
// nothing is left. The test refills the queue for each case.
GLenum GL_APIENTRY QueuedError()
{
    if (s_QueuedErrors.empty())
        return GL_NO_ERROR;
    const GLenum e = s_QueuedErrors.front();
    s_QueuedErrors.erase(s_QueuedErrors.begin());
    return e;
}

// Counts the places where the text occurs, moving on one character after each hit, so that a test
// can ask for exactly one report and not just for its presence.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

TEST_F(GfxDeviceGLESTest, AnErrorCheckReportsEachCodeByItsTextAndAtMostElevenOfThem)
{
    // Each row is a queue of codes, the lines it must produce and what must be left over. With
    // fifteen errors the check prints eleven, then the message about the count, and stops with 15
    // - 11 = 4 still queued, so an endless error source cannot hold it in its loop.
    struct Case
    {
        const char* what;
        const char* context;
        std::vector<GLenum> queue;
        std::vector<std::string> lines; // each expected once, as the report ends
        size_t reports;                 // lines of the check in the console
        bool countMessage;
        size_t left; // errors still queued afterwards
    };
    const std::string overflow = "GLES: error count exceeds 10, stop reporting errors";
    const Case cases[] = {
        {"no error", "ctx", {}, {}, 0, false, 0},
        {"every named code, in order",
         "ctx",
         {0x500, 0x501, 0x502, 0x503, 0x504, 0x505, 0x506, 0x507},
         {"ctx: GL_INVALID_ENUM: enum argument out of range (Filename",
          "ctx: GL_INVALID_VALUE: Numeric argument out of range (Filename",
          "ctx: GL_INVALID_OPERATION: Operation illegal in current state (Filename",
          "ctx: GL_STACK_OVERFLOW_KHR: OpenGL stack overflow (Filename",
          "ctx: GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow (Filename",
          "ctx: GL_OUT_OF_MEMORY: Not enough memory left to execute command (Filename",
          "ctx: GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command (Filename",
          "ctx: Unknown error (Filename"},
         8,
         false,
         0},
        {"without a context message the text stands alone",
         "",
         {0x502},
         {"GL_INVALID_OPERATION: Operation illegal"},
         1,
         false,
         0},
        {"eleven of fifteen are reported, then the count once", "ctx", std::vector<GLenum>(15, 0x501), {}, 11, true, 4},
    };
    GLESApi& api = device().GetApi();
    const auto saved = api.glGetError;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_QueuedErrors = c.queue;
        // The replacement stays only for the one check and is taken out before the expectations,
        // so other code that asks for errors gets the driver's answer.
        api.glGetError = QueuedError;
        std::string console;
        SetConsolePrintHook(CaptureConsole, &console);
        const bool ok = CheckGLError(api, c.context, __FILE__, __LINE__);
        SetConsolePrintHook(nullptr);
        api.glGetError = saved;
        EXPECT_EQ(ok, c.queue.empty());
        for (const std::string& line : c.lines)
            EXPECT_EQ(Count(console, line), 1u) << console;
        // Named codes print as the context followed by "GL_", but an unknown one has no such
        // prefix and is counted by its own text. For the eight codes that makes 7 + 1 = 8.
        EXPECT_EQ(Count(console, *c.context ? std::string(c.context) + ": GL_" : std::string("GL_")) +
                      Count(console, "Unknown error"),
                  c.reports)
            << console;
        EXPECT_EQ(Count(console, overflow), c.countMessage ? 1u : 0u) << console;
        EXPECT_EQ(s_QueuedErrors.size(), c.left);
    }
    s_QueuedErrors.clear();
}

TEST_F(GfxDeviceGLESTest, APluginsGLErrorsAreReportedAndTheCacheIsResynchronisedAfterIt)
{
    // The plug-in leaves an error and turns depth writes off behind the
    // cache's back; afterwards the device's default depth state (writes on)
    // is what the driver holds again.
    static GLESApi* s_Api;
    // The callback is a plain function pointer, so its lambda cannot capture anything. It reaches
    // the API through this static pointer, which is set afresh on each run.
    s_Api = &device().GetApi();
    std::string console;
    SetConsolePrintHook(CaptureConsole, &console);
    device().InvokePluginEvent(
        [](int32_t, void*)
        {
            s_Api->glEnable(0x1234);
            // Goes straight to the driver, so the device's cache still believes that depth writes
            // are on. Setting the default state again would look redundant and be skipped, unless
            // the cached state is thrown away after the event.
            s_Api->glDepthMask(GL_FALSE);
        },
        1, nullptr);
    SetConsolePrintHook(nullptr);
    EXPECT_NE(console.find("OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range"),
              std::string::npos)
        << console;
    GLint writes = 0;
    // Read from the driver and not from the cache, as it is the driver's value the plug-in
    // changed.
    s_Api->glGetIntegerv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_TRUE);
    EXPECT_TRUE(CheckGLError(device().GetApi(), "after", __FILE__, __LINE__));
}

TEST_F(GfxDeviceGLESTest, EqualDescriptorsGiveOneStateObjectAndRebindingIsFree)
{
    DepthStateDesc a;
    DepthStateDesc b;
    // The comparison is by address: two descriptors with equal contents must lead to one shared
    // object, and a single different field to another one.
    EXPECT_EQ(device().CreateDepthState(a), device().CreateDepthState(b));
    b.depthFunc = kFuncGreater;
    EXPECT_NE(device().CreateDepthState(a), device().CreateDepthState(b));
    BlendStateDesc blend;
    const DeviceBlendState* one = device().CreateBlendState(blend);
    blend.renderTarget[7].writeMask = 0;
    EXPECT_NE(one, device().CreateBlendState(blend)) << "a difference in the last target counts";
}
} // namespace

namespace
{
// Makes and destroys its own device, because it needs an OpenGL ES 2 context. The source has no
// version line and uses attribute, varying and gl_FragColor, as GLSL ES 1.00 does.
TEST(GfxDeviceGLES2, AnOpenGLES2DeviceDrawsWithGLSLES100)
{
    GfxDeviceGLES* device = CreateTestDeviceGLES(8);
    // A null device means that no such context could be made on this machine, which is not counted
    // as a failure.
    if (!device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    EXPECT_EQ(device->GetAPILevel(), 1);
    EXPECT_EQ(device->GetRenderer(), 8);
    ASSERT_GE(GetGfxCaps().gles.supportedProgramTypeCount, 1);
    EXPECT_EQ(GetGfxCaps().gles.supportedProgramTypes[0], kShaderGpuProgramGLES);
    device->BeginFrame();
    SetPlainStates(*device);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    const char* source = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\n"
                         "varying lowp vec4 v;\nvoid main() { gl_Position = _glesVertex; v = _glesColor; }\n#endif\n"
                         "#ifdef FRAGMENT\nvarying lowp vec4 v;\nvoid main() { gl_FragColor = v; }\n#endif\n";
    CreateGpuProgramOutput output;
    GpuProgram* program = device->CreateGpuProgram(kShaderGpuProgramGLES, CoreString(source), output);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsSupported());
    // The mask is collected from the attributes the vertex stage reads: bit 0 for the position and
    // bit 2 for the colour, the same bits an immediate batch uses to name its channels.
    EXPECT_EQ(output.channelMask, 0b101) << "position and colour";
    CreateGpuProgramOutput refused;
    // A program type the context cannot take gives null at once, unlike a source that fails to
    // compile, which gives an unsupported program object.
    EXPECT_EQ(device->CreateGpuProgram(kShaderGpuProgramGLES3, CoreString(source), refused), nullptr)
        << "an OpenGL ES 2 context does not take GLSL ES 3.00";
    device->SetShaders(program, output.parameters, nullptr);
    DrawQuad(*device, Quad(-1, -1, 1, 1, 0, kGreen));
    EXPECT_TRUE(Near(ReadPixel(*device, 32, 32), {0, 255, 0, 255})) << ToString(ReadPixel(*device, 32, 32));
    // The program goes before the device, since destroying it needs the device's context.
    device->DestroyGpuProgram(program);
    DestroyTestDeviceGLES(device);
}
} // namespace

namespace
{
// The device's depth bias is added to the bound state's before the sum is
// made whole, so a fractional device bias can cancel a state's unit.
TEST_F(GfxDeviceGLESTest, TheDeviceDepthBiasIsAddedBeforeTheSumIsTruncated)
{
    struct Row
    {
        float deviceBias;
        int32_t stateBias;
        float expectedUnits;
    };
    // Rounding goes towards zero, as the two negative sums show: -0.5 becomes 0 and -1.25 becomes
    // -1. The second and third rows tell the order of the steps: cutting -0.5 to 0 before adding 1
    // would give 1 instead of 0, and cutting 0.5 before adding -1 would give -1.
    const Row rows[] = {
        {0.5f, 1, 1.0f},   // 1.5 -> 1
        {-0.5f, 1, 0.0f},  // 0.5 -> 0
        {0.5f, -1, 0.0f},  // -0.5 -> 0
        {-2.25f, 1, -1.0f} // -1.25 -> -1
    };
    using GetFloatv = void (*)(GLenum, GLfloat*);
    const GetFloatv getFloatv = reinterpret_cast<GetFloatv>(plat::eagl::GetGlProcAddress("glGetFloatv", 3));
    ASSERT_NE(getFloatv, nullptr);
    for (const Row& row : rows)
    {
        RasterStateDesc desc;
        desc.depthBias = row.stateBias;
        // The device bias is set before the raster state is bound, so that both parts are known
        // when the sum is handed to GL.
        m_Device->SetDepthBias(row.deviceBias, 0.0f);
        m_Device->SetRasterState(m_Device->CreateRasterState(desc));
        // A start value that no row expects, so a query that wrote nothing would be noticed.
        float units = 99.0f;
        getFloatv(GL_POLYGON_OFFSET_UNITS, &units);
        EXPECT_FLOAT_EQ(units, row.expectedUnits) << "device " << row.deviceBias << ", state " << row.stateBias;
    }
    // Both parts go back to their defaults; a bias left behind would shift the depth of whatever
    // is drawn next.
    m_Device->SetDepthBias(0.0f, 0.0f);
    m_Device->SetRasterState(m_Device->CreateRasterState(RasterStateDesc{}));
}

// Storage blocks at bindings 0 and 2 (1 unused), a counter of the second by
// its "_counter" name and one of no block, two images (one of a buffer), a
// buffer sampled as a texture and an ordinary texture.
const char* kStorageResources = R"(#version 320 es
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
precision highp float;
layout(std430, binding = 0) buffer Colors { vec4 colors[]; };
layout(std430, binding = 2) buffer Hits { uint hits[]; };
layout(binding = 1, offset = 4) uniform atomic_uint Hits_counter;
layout(binding = 0, offset = 0) uniform atomic_uint Lonely_counter;
layout(rgba8, binding = 3) uniform writeonly highp image2D _Target;
layout(r32f, binding = 5) uniform readonly highp imageBuffer _Lookup;
uniform highp samplerBuffer _Table;
uniform sampler2D _MainTex;
out vec4 c;
void main()
{
    uint n = atomicCounterIncrement(Hits_counter);
    atomicCounterIncrement(Lonely_counter);
    hits[0] = n;
    imageStore(_Target, ivec2(0), vec4(1.0));
    c = colors[0] + texelFetch(_Table, 0) + texture(_MainTex, vec2(0.5)) + imageLoad(_Lookup, 0);
}
#endif
)";

// At OpenGL ES 3.1 and above, where storage blocks, images and counters exist.
class GfxDeviceGLES31Test : public GfxDeviceGLESTest
{
protected:
    // Replaces the fixture's choice of API with the level these tests need; everything else is
    // inherited.
    int SelectedApi() override { return 4; }
};

TEST_F(GfxDeviceGLES31Test, StorageResourcesAreReflectedIntoTheirParameterEntries)
{
    if (!(GetGfxCaps().shaderCaps & 0x4000u) || !GetGfxCaps().gles.hasTextureBuffer)
        GTEST_SKIP() << "no storage blocks, images or buffer textures on this context";
    GpuProgram* program = Program(kStorageResources);
    ASSERT_TRUE(program->IsSupported());
    const GpuProgramParameters& params = *Params(program);

    const auto& counterBuffers = params.GetCounterBufferBindings();
    // The set takes away any dependence on the order of the bindings, and the size checked next
    // makes sure that a binding used by two counters would not be listed twice.
    EXPECT_EQ(std::set<int32_t>(counterBuffers.begin(), counterBuffers.end()), (std::set<int32_t>{0, 1}));
    EXPECT_EQ(counterBuffers.size(), 2u);

    ASSERT_EQ(params.GetTextureParams().size(), 1u);
    const int32_t textureUnit = params.GetTextureParams()[0].unit;
    const auto& buffers = params.GetBufferParams();
    ASSERT_EQ(buffers.size(), 5u);
    // The sampled buffer, at the texture unit _MainTex does not take.
    EXPECT_EQ(buffers[0].nameId, FastPropertyName("_Table").index);
    EXPECT_EQ(uint32_t(buffers[0].binding) & 0x80000000u, 0x80000000u);
    // Two samplers share the units 0 and 1 and either may come first, so the buffer's unit is
    // worked out as 1 minus the texture's. The top bit marks an entry that is sampled as a
    // texture, and the low 16 bits hold its unit.
    EXPECT_EQ(int32_t(uint32_t(buffers[0].binding) & 0xFFFFu), 1 - textureUnit);
    struct Row
    {
        const char* name; // null: the unused binding
        int32_t binding, counterBinding, counterOffset;
    };
    // Binding 1 has no block but still takes an entry, without a name, so the blocks stay in step
    // with their bindings. Hits picks up its counter at binding 1, offset 4, by the name in front
    // of "_counter". Lonely has a counter but no block, so it follows at the end with binding -1.
    const Row rows[] = {{"Colors", 0, -1, -1}, {nullptr, 0, -1, -1}, {"Hits", 2, 1, 4}, {"Lonely", -1, 0, 0}};
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        // Entry 0 is the sampled buffer checked above, so the rows begin at entry 1.
        const auto& b = buffers[i + 1];
        EXPECT_EQ(b.nameId, rows[i].name ? FastPropertyName(rows[i].name).index : -1) << i;
        EXPECT_EQ(b.binding, rows[i].binding) << i;
        EXPECT_EQ(b.counterBinding, rows[i].counterBinding) << i;
        EXPECT_EQ(b.counterOffset, rows[i].counterOffset) << i;
    }

    std::map<int32_t, int32_t> images;
    for (const auto& image : params.GetImageParams())
        images[image.nameId] = image.unit;
    // Collected in a map because the order of the images is not part of the check. An image of a
    // buffer carries an extra flag, 0x40000000, on top of its unit 5, while the ordinary image is
    // just 3.
    EXPECT_EQ(images, (std::map<int32_t, int32_t>{{FastPropertyName("_Target").index, 3},
                                                  {FastPropertyName("_Lookup").index, 5 | 0x40000000}}));
}

// Marks the storage block at binding 0 and counts its fragments on the
// block's counter.
const char* kMarksStorage = R"(#version 310 es
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
precision highp float;
layout(std430, binding = 0) buffer Marks { uint marks[]; };
layout(binding = 0, offset = 0) uniform atomic_uint Marks_counter;
out vec4 c;
void main()
{
    atomicCounterIncrement(Marks_counter);
    marks[0] = 7u;
    c = vec4(1.0);
}
#endif
)";

TEST_F(GfxDeviceGLES31Test, RandomWriteTargetsAreBoundByEachDrawWithTheProgramsCounter)
{
    if (!(GetGfxCaps().shaderCaps & 0x8000u))
        GTEST_SKIP() << "no random-write targets on this context";
    SetPlainStates(device());
    GpuProgram* program = Program(kMarksStorage);
    ASSERT_TRUE(program->IsSupported());
    // 16 bytes with a stride of 4 make four uint elements, and the flag gives the buffer a counter
    // of its own. The second buffer has room for one value and receives the count.
    const ComputeBufferID marks = device().CreateComputeBuffer(16, 4, kComputeBufferCounter);
    const ComputeBufferID count = device().CreateComputeBuffer(4, 4, 0);
    ASSERT_NE(marks, 0u);
    ASSERT_NE(count, 0u);
    const uint32_t zeros[4] = {};
    // Contents and counter both start from zero, so the 7 and the fragment count read later can
    // only come from the draw.
    device().SetComputeBufferData(marks, zeros, 16, 0);
    device().SetComputeBufferCounterValue(marks, 0);
    const GLuint name = GLuint(device().GetNativeComputeBufferPointer(marks));
    using GetIntegeri = void (*)(GLenum, GLuint, GLint*);
    const GetIntegeri getIntegeri = reinterpret_cast<GetIntegeri>(plat::eagl::GetGlProcAddress("glGetIntegeri_v", 3));
    ASSERT_NE(getIntegeri, nullptr);
    // Asks the driver which buffer sits at storage binding 0. The start value -1 cannot be
    // mistaken for 0, which means that nothing is bound.
    auto storageBinding = [&]
    {
        GLint bound = -1;
        getIntegeri(GL_SHADER_STORAGE_BUFFER_BINDING, 0, &bound);
        return GLuint(bound);
    };
    device().SetRandomWriteTargetBuffer(0, marks);
    EXPECT_TRUE(device().HasRandomWriteTargets());
    // Setting a target only records it; the binding is made by the draw, as the next check of the
    // same point shows. This lets the program bound at the draw decide which counter goes with the
    // buffer.
    EXPECT_NE(storageBinding(), name) << "setting a target binds nothing";
    device().SetShaders(program, Params(program), nullptr);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    EXPECT_EQ(storageBinding(), name);
    uint32_t written[4] = {};
    device().GetComputeBufferData(marks, written, 16, 0);
    EXPECT_EQ(written[0], 7u);
    // One count per fragment of the whole target, on the buffer's own counter.
    device().CopyComputeBufferCount(marks, count, 0);
    uint32_t fragments = 0;
    device().GetComputeBufferData(count, &fragments, 4, 0);
    // The two triangles of the quad share an edge, but no pixel is shaded twice, so on a 64 x 64
    // target the count is 4096.
    EXPECT_EQ(fragments, uint32_t(device().GetCurrentTargetWidth() * device().GetCurrentTargetHeight()));
    device().ClearRandomWriteTargets();
    EXPECT_FALSE(device().HasRandomWriteTargets());
    // Clearing the targets also removes the binding at once, without waiting for another draw.
    EXPECT_EQ(storageBinding(), 0u) << "a cleared target is not written by later draws";
    device().DestroyComputeBuffer(marks);
    device().DestroyComputeBuffer(count);
}

// Reads element 1 of a buffer property through a buffer texture.
const char* kSampledBuffer = R"(#version 310 es
#extension GL_EXT_texture_buffer : require
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp samplerBuffer _Table;
out vec4 c;
void main() { c = vec4(texelFetch(_Table, 1).r, 0.0, 0.0, 1.0); }
#endif
)";

TEST_F(GfxDeviceGLES31Test, ABufferSampledAsATextureIsBoundAsAViewAtItsUnit)
{
    if (!GetGfxCaps().gles.hasTextureBuffer)
        GTEST_SKIP() << "no buffer textures on this context";
    SetPlainStates(device());
    ClearTo(kBlack);
    GpuProgram* program = Program(kSampledBuffer);
    ASSERT_TRUE(program->IsSupported());
    // 8 bytes with a stride of 4 hold two floats. The shader fetches element 1, so a view that
    // began at the wrong place or read only the first element would show 0.25, which is 64.
    const ComputeBufferID table = device().CreateComputeBuffer(8, 4, 0);
    ASSERT_NE(table, 0u);
    const float values[2] = {0.25f, 0.75f};
    device().SetComputeBufferData(table, values, 8, 0);
    ShaderPropertySheet sheet;
    // The buffer goes into the sheet like any other property; because the shader declares it as a
    // samplerBuffer, the device has to bind a texture view of it.
    sheet.SetBuffer(FastPropertyName("_Table"), table);
    device().SetShaders(program, Params(program), &sheet);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    // 0.75 x 255 = 191.25.
    EXPECT_TRUE(Near(ReadPixel(device(), 32, 32), {191, 0, 0, 255})) << ToString(ReadPixel(device(), 32, 32));
    device().DestroyComputeBuffer(table);
}

TEST_F(GfxDeviceGLESTest, ReflectedValuesCarryTheirValueTypeAndMatrixFlags)
{
    const char* source = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform int _Count;
uniform uvec3 _Steps;
uniform bool _On;
uniform vec2 _Offset;
uniform mat4 _Plain;
uniform vec4 hlslcc_mtx4x4_Columns[4];
uniform vec4 hlslcc_mtx4x4_Pair[8];
uniform vec4 _Weights[3];
out vec4 fragColor;
void main()
{
    fragColor = vec4(float(_Count) + float(_Steps.z) + (_On ? 1.0 : 0.0) + _Offset.x) + _Plain[1] + hlslcc_mtx4x4_Columns[2] +
                hlslcc_mtx4x4_Pair[7] + _Weights[2];
}
#endif
)";
    // The fragment stage reads the last element of _Weights and of both column arrays, since a
    // driver may report an array only up to the highest element that is used.
    GpuProgram* program = Program(source);
    ASSERT_TRUE(program->IsSupported());
    struct Row
    {
        const char* name;
        int32_t type, rows, cols;
        uint8_t flags;
        int32_t arraySize; // 0: not an array
    };
    // In the flags 1 stands for a matrix and 2 for one declared as column vectors, so a plain mat4
    // has 1 and a column array 3. Eight columns are 8 / 4 = 2 matrices and give an array size of
    // 2, while four give a single matrix with size 0.
    const Row rows[] = {
        {"_Count", 1, 1, 1, 0, 0}, {"_Steps", 5, 1, 3, 0, 0},   {"_On", 2, 1, 1, 0, 0},   {"_Offset", 0, 1, 2, 0, 0},
        {"_Plain", 0, 4, 4, 1, 0}, {"_Columns", 0, 4, 4, 3, 0}, {"_Pair", 0, 4, 4, 3, 2}, {"_Weights", 0, 1, 4, 0, 3},
    };
    const auto& values = Params(program)->GetValueParams();
    for (const Row& row : rows)
    {
        // Searched by name id, because the list is not in the order of the declarations.
        const auto it = std::find_if(values.begin(), values.end(),
                                     [&](const GpuProgramParameters::ValueParameter& v)
                                     { return v.nameId == FastPropertyName(row.name).index; });
        ASSERT_NE(it, values.end()) << row.name;
        EXPECT_EQ(it->type, row.type) << row.name;
        EXPECT_EQ(it->rows, row.rows) << row.name;
        EXPECT_EQ(it->cols, row.cols) << row.name;
        EXPECT_EQ(it->flags, row.flags) << row.name;
        EXPECT_EQ(it->arraySize, row.arraySize) << row.name;
    }
}

TEST_F(GfxDeviceGLESTest, TheOutputRecordOwnsTheParametersCollectsTheNamesAndNamesTheShader)
{
    const char* source = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform vec4 _Tint;
uniform sampler2D _MainTex;
uniform mat4 orvex_MatrixV;
uniform vec4 _Weights[2];
out vec4 fragColor;
void main()
{
    fragColor = _Tint * texture(_MainTex, vec2(0.5)) + orvex_MatrixV[0] + _Weights[1];
}
#endif
)";
    dynamic_array<int32_t> names(kMemGfxDevice);
    // An id already in the set stays once.
    names.push_back(FastPropertyName("_Tint").index);
    const CoreString shaderName("Sprites/Outlined");
    CreateGpuProgramOutput output;
    // The names are added to a list the caller owns, which may already hold ids from other
    // programs; here _Tint is in it beforehand.
    output.propertyNames = &names;
    output.shaderName = &shaderName;
    GpuProgram* program = device().CreateGpuProgram(kShaderGpuProgramGLES3, CoreString(source), output);
    m_Programs.push_back(program);
    ASSERT_TRUE(program && program->IsSupported());
    auto* glsl = static_cast<GlslGpuProgramGLES*>(program);
    EXPECT_EQ(glsl->GetGlslProgram(), glsl);
    // The record's own parameters: a copy the caller adopts, not the program's.
    ASSERT_NE(output.parameters, nullptr);
    // The record must hold parameters of its own, so that they can outlive the program or be
    // destroyed apart from it.
    EXPECT_NE(output.parameters, Params(program));
    EXPECT_EQ(output.parameters->GetValueParams().size(), 3u) << "_Tint, orvex_MatrixV, _Weights";
    EXPECT_EQ(output.parameters->GetTextureParams().size(), 1u);
    // Every ordinary name once, in id order; the builtin matrix is left out.
    std::vector<int32_t> expected = {FastPropertyName("_Tint").index, FastPropertyName("_MainTex").index,
                                     FastPropertyName("_Weights").index};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<int32_t>(names.begin(), names.end()), expected);
    // Frees the record's parameters and sets the pointer to null. The program keeps its own set
    // and stays usable.
    output.Destroy();
    EXPECT_EQ(output.parameters, nullptr);

    // Messages carry the shader's name.
    std::string console;
    SetConsolePrintHook(CaptureConsole, &console);
    CreateGpuProgramOutput failed;
    failed.shaderName = &shaderName;
    // The vertex stage uses an undeclared name and so cannot compile. The returned object goes
    // straight into the fixture's list, like the other programs, so that it is cleaned up with
    // them.
    m_Programs.push_back(device().CreateGpuProgram(
        kShaderGpuProgramGLES3, CoreString("#version 300 es\n#ifdef VERTEX\nvoid main() { oops; }\n#endif\n"), failed));
    SetConsolePrintHook(nullptr);
    EXPECT_NE(console.find("Note: Creation of internal variant of shader 'Sprites/Outlined' failed."),
              std::string::npos)
        << console;
    EXPECT_EQ(failed.parameters, nullptr) << "a failed program hands no parameters over";
}

// Turns an id back into its text, so a failed comparison names the property. The index is written
// directly, without a lookup, so the id must be one that was registered before.
std::string NameOfId(int32_t id)
{
    FastPropertyName n;
    n.index = id;
    return n.GetName();
}

TEST_F(GfxDeviceGLESTest, ReflectedValuesAreSortedIntoFloatsVectorsAndMatricesAndSized)
{
    const char* source = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform mat4 _M;
uniform vec4 _V4;
uniform float _F;
uniform vec2 _V2;
uniform bool _B;
uniform ivec4 _I4;
uniform int _I;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main()
{
    fragColor = _M[0] + _V4 + vec4(_F + _V2.x + float(_I4.w) + float(_I), _B ? 1.0 : 0.0, 0.0, 1.0) +
                vec4(0.0, 0.0, 0.0, texture(_MainTex, vec2(0.5)).a);
}
#endif
)";
    GpuProgram* program = Program(source);
    ASSERT_TRUE(program->IsSupported());
    const GpuProgramParameters& params = *Params(program);
    const auto& values = params.GetValueParams();
    ASSERT_EQ(values.size(), 7u);
    // One component first (a bool and an int among the floats), then the
    // vectors by column count (the integer vector among them), the matrix last.
    EXPECT_EQ(params.GetFloatCount(), 3);
    EXPECT_EQ(params.GetVectorCount(), 3);
    EXPECT_EQ(params.GetMatrixCount(), 1);
    const std::set<std::string> floats = {NameOfId(values[0].nameId), NameOfId(values[1].nameId),
                                          NameOfId(values[2].nameId)};
    EXPECT_EQ(floats, (std::set<std::string>{"_F", "_B", "_I"}));
    EXPECT_EQ(NameOfId(values[3].nameId), "_V2");
    const std::set<std::string> fours = {NameOfId(values[4].nameId), NameOfId(values[5].nameId)};
    EXPECT_EQ(fours, (std::set<std::string>{"_V4", "_I4"}));
    EXPECT_EQ(NameOfId(values[6].nameId), "_M");
    // 3 floats x 8 + 3 vectors x 20 + 1 matrix x 68 + the list's end 4, one
    // texture 12, the closing 12.
    EXPECT_EQ(params.GetValuesSize(), 3 * 8 + 3 * 20 + 68 + 4 + 12 + 12);

    // Each value still reaches its own uniform after the sort.
    ShaderPropertySheet sheet;
    const float v4[4] = {0.0f, 0.5f, 0.0f, 0.0f};
    sheet.SetVector(FastPropertyName("_V4"), v4);
    sheet.SetFloat(FastPropertyName("_F"), 0.25f);
    float m[16] = {};
    m[2] = 0.5f; // column 0, row 2: blue
    sheet.SetMatrix(FastPropertyName("_M"), m);
    device().SetShaders(program, Params(program), &sheet);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    const auto pixel = ReadPixel(device(), 32, 32);
    // Red is _F alone, 0.25 or 64; green comes from _V4 and blue from the matrix's first column,
    // 0.5 or 128 each. The properties that were not set count as zero, and alpha is at least 1 and
    // is clamped. A value sent to the wrong uniform after the sort would move to another channel.
    EXPECT_TRUE(Near(pixel, {64, 128, 128, 255})) << ToString(pixel);
}

TEST_F(GfxDeviceGLESTest, ADrawTakesTheChangedMatricesAndClearsTheChangeBits)
{
    GpuProgram* colored = Program(kColoredShader);
    device().SetViewMatrix(Matrix4x4f::identity);
    device().SetProjectionMatrix(Matrix4x4f::identity);
    // View and projection have one bit each, and 3 shows that both are marked although they were
    // set to the identity.
    EXPECT_EQ(device().GetMatrixChangeBits(), 3);
    device().SetShaders(colored, Params(colored), nullptr);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    EXPECT_EQ(device().GetMatrixChangeBits(), 0);
}
// Uniform uploads counted through the swappable resolver.
struct UniformCalls
{
    // One count for each kind of upload. A call is counted once however many elements it sends, so
    // a whole array adds 1.
    int vec4 = 0, mat4 = 0, float1 = 0, vec2 = 0;
};
// The counters only grow. A test copies them before the step it watches and compares differences,
// so uploads made while the device started do not matter.
UniformCalls g_UniformCalls;
PFNGLUNIFORM4FVPROC g_Uniform4fv = nullptr;
PFNGLUNIFORMMATRIX4FVPROC g_UniformMatrix4fv = nullptr;
PFNGLUNIFORM1FVPROC g_Uniform1fv = nullptr;
PFNGLUNIFORM2FVPROC g_Uniform2fv = nullptr;
// Counts and passes on, so the uniforms really change and drawing still works while calls are
// being watched; the three functions after it do the same for their own kind.
void GL_APIENTRY CountUniform4fv(GLint location, GLsizei count, const GLfloat* v)
{
    ++g_UniformCalls.vec4;
    g_Uniform4fv(location, count, v);
}
void GL_APIENTRY CountUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v)
{
    ++g_UniformCalls.mat4;
    g_UniformMatrix4fv(location, count, transpose, v);
}
void GL_APIENTRY CountUniform1fv(GLint location, GLsizei count, const GLfloat* v)
{
    ++g_UniformCalls.float1;
    g_Uniform1fv(location, count, v);
}
void GL_APIENTRY CountUniform2fv(GLint location, GLsizei count, const GLfloat* v)
{
    ++g_UniformCalls.vec2;
    g_Uniform2fv(location, count, v);
}
const GlProcHook kUniformHooks[] = {
    {"glUniform4fv", WrapInto<g_Uniform4fv, &CountUniform4fv>},
    {"glUniformMatrix4fv", WrapInto<g_UniformMatrix4fv, &CountUniformMatrix4fv>},
    {"glUniform1fv", WrapInto<g_Uniform1fv, &CountUniform1fv>},
    {"glUniform2fv", WrapInto<g_Uniform2fv, &CountUniform2fv>},
};

// Has its device load the GL functions through the counting table, for which the override has to
// be there before the device is created.
class UniformUploadsGLESTest : public GLESFrameTest
{
protected:
    GLProcResolver Resolver() override { return HookedResolver<kUniformHooks>; }
};

TEST_F(UniformUploadsGLESTest, UnchangedValuesUpToSixtyFourWordsAreSkippedAndMatricesAlwaysGoOut)
{
    // The arrays are indexed with a value known only at run time, so the compiler cannot shorten
    // them and they are reported with their full 64, 65, 32 and 33 elements.
    GpuProgram* program = Program(GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
precision highp float;
uniform vec4 _Tint;
uniform mat4 _Xform;
uniform float _Short[64];
uniform float _Long[65];
uniform vec2 _Pairs[32];
uniform vec2 _MorePairs[33];
out vec4 fragColor;
void main()
{
    int i = int(_Tint.w);
    fragColor = _Tint + _Xform[1] + vec4(_Short[i] + _Long[i], _Pairs[i] + _MorePairs[i], 0.0);
}
#endif
)");
    ASSERT_TRUE(program->IsSupported());
    const GpuProgramParameters* params = &static_cast<GlslGpuProgramGLES*>(program)->GetParameters();
    // Large enough for 65 elements of four floats. Vector arrays are read with four floats for
    // each element even where the uniform is a vec2, so 33 pairs already need 132 floats.
    std::vector<float> floats(65 * 4, 0.25f);
    ShaderPropertySheet sheet;
    const float tint[4] = {1, 0, 0, 1};
    sheet.SetVector(FastPropertyName("_Tint"), tint);
    sheet.SetMatrix(FastPropertyName("_Xform"), Matrix4x4f::identity.m_Data);
    sheet.SetArray(FastPropertyName("_Short"), ShaderPropertySheet::kFloat, floats.data(), 64);
    sheet.SetArray(FastPropertyName("_Long"), ShaderPropertySheet::kFloat, floats.data(), 65);
    sheet.SetArray(FastPropertyName("_Pairs"), ShaderPropertySheet::kVector, floats.data(), 32);
    sheet.SetArray(FastPropertyName("_MorePairs"), ShaderPropertySheet::kVector, floats.data(), 33);
    device().SetShaders(program, params, &sheet);
    // Copied after the first set, which has to upload everything. What the second set adds is the
    // number of values that were sent again although nothing had changed.
    const UniformCalls first = g_UniformCalls;
    device().SetShaders(program, params, &sheet);
    struct Row
    {
        const char* what;
        // A pointer to member, so that one loop can look at a different counter in each row.
        int UniformCalls::*calls;
        int again; // calls the second, unchanged set issues
    };
    // The limit is counted in words the uniform takes and not in elements: 32 pairs are 64 words
    // and are compared, while 33 pairs are 66 and go out each time. _Tint has 4 words and is
    // skipped.
    const Row rows[] = {
        {"a vector of 4 words is compared", &UniformCalls::vec4, 0},
        {"a matrix is never compared", &UniformCalls::mat4, 1},
        // 64 floats compared, 65 not: one call each set for _Long.
        {"floats: 64 compared, 65 sent again", &UniformCalls::float1, 1},
        // 32 x 2 = 64 words compared, 33 x 2 = 66 sent again.
        {"pairs: 64 words compared, 66 sent again", &UniformCalls::vec2, 1},
    };
    for (const Row& row : rows)
    {
        EXPECT_GE(first.*row.calls, 1) << row.what << ": the first set uploads";
        EXPECT_EQ(g_UniformCalls.*row.calls - first.*row.calls, row.again) << row.what;
    }
}
// Number of glDeleteShader calls since it was last set to zero, which the test does before each
// program it builds.
int g_ShaderDeletes = 0;
PFNGLDELETESHADERPROC g_DeleteShader = nullptr;
void GL_APIENTRY CountDeleteShader(GLuint shader)
{
    ++g_ShaderDeletes;
    g_DeleteShader(shader);
}
const GlProcHook kShaderDeleteHooks[] = {
    {"glDeleteShader", WrapInto<g_DeleteShader, &CountDeleteShader>},
};

class ShaderObjectsGLESTest : public GLESFrameTest
{
protected:
    GLProcResolver Resolver() override { return HookedResolver<kShaderDeleteHooks>; }
};

TEST_F(ShaderObjectsGLESTest, TheProgramKeepsItsShaderObjectsUntilItIsDestroyed)
{
    struct Case
    {
        const char* what;
        const char* source;
        bool supported;
        // The two counts separate when a shader object goes: during the compile check in creation,
        // or later together with the program. Their sum is 2 in both rows, one vertex and one
        // fragment shader.
        int deletedByTheCheck; // a stage that fails its compile check goes at once
        int deletedWithTheProgram;
    };
    const Case cases[] = {
        {"a linked program",
         GLESTEST_POSITION_VERTEX "#ifdef FRAGMENT\nout highp vec4 c;\nvoid main() { c = vec4(1.0); "
                                  "}\n#endif\n",
         true, 0, 2},
        {"a fragment stage that does not compile",
         GLESTEST_POSITION_VERTEX "#ifdef FRAGMENT\nout highp vec4 c;\nvoid main() { c = oops; }\n#endif\n", false, 1,
         1},
    };
    for (const Case& c : cases)
    {
        g_ShaderDeletes = 0;
        std::string console;
        SetConsolePrintHook(CaptureConsole, &console);
        // Made with MakeProgram and not through the fixture, since the test destroys the program
        // itself and counts what that deletes.
        GpuProgram* program = MakeProgram(device(), c.source);
        SetConsolePrintHook(nullptr);
        ASSERT_NE(program, nullptr) << c.what;
        EXPECT_EQ(program->IsSupported(), c.supported) << c.what;
        const auto* glsl = static_cast<GlslGpuProgramGLES*>(program);
        EXPECT_NE(glsl->GetShaderName(1), 0u) << c.what << ": vertex";
        // The name of a stage that failed is set to 0 when its shader is deleted, so the program
        // does not delete it a second time later. The vertex shader compiled and keeps its name
        // even in the refused program.
        EXPECT_EQ(glsl->GetShaderName(2) != 0u, c.deletedByTheCheck == 0) << c.what << ": fragment";
        for (int stage = 3; stage <= 5; ++stage)
            EXPECT_EQ(glsl->GetShaderName(stage), 0u) << c.what << ": stage " << stage;
        EXPECT_EQ(g_ShaderDeletes, c.deletedByTheCheck) << c.what << ": kept while the program lives";
        device().DestroyGpuProgram(program);
        EXPECT_EQ(g_ShaderDeletes - c.deletedByTheCheck, c.deletedWithTheProgram)
            << c.what << ": the kept shaders go with it";
    }
}
} // namespace

namespace
{
// A block member, a loose vector, a loose matrix and a texture.
const char* kStreamReaderShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 _Move;
void main() { gl_Position = _Move * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision highp float;
layout(std140) uniform Props { vec4 _BlockColor; };
uniform vec4 _LooseColor;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = _BlockColor + _LooseColor + texture(_MainTex, vec2(0.5)); }
#endif
)";

using GetUniformfv = void (*)(GLuint, GLint, GLfloat*);
using GetUniformLocation = GLint (*)(GLuint, const GLchar*);

// Reads a uniform back from the driver by name. The result starts out as -1, so a name that is not
// found leaves values no test expects. The caller must ask for at least as many floats as the
// uniform has, as GL writes them all.
std::vector<float> ReadUniform(GLuint program, const char* name, size_t floats)
{
    const auto location =
        reinterpret_cast<GetUniformLocation>(plat::eagl::GetGlProcAddress("glGetUniformLocation", 3))(program, name);
    std::vector<float> out(floats, -1.0f);
    reinterpret_cast<GetUniformfv>(plat::eagl::GetGlProcAddress("glGetUniformfv", 3))(program, location, out.data());
    return out;
}
} // namespace

// The program reads the value stream the parameters write: loose values to
// their uniforms, the block's member into its constant buffer, the texture
// to its unit; a binding's stream defaults what no sheet holds (a zero
// vector, the identity), and an overriding stream changes only what its
// sheet holds.
TEST_F(GfxDeviceGLESTest, TheProgramReadsTheValueStreamIntoUniformsBlocksAndTextures)
{
    if (!GetGfxCaps().gles.hasUniformBuffers)
        GTEST_SKIP() << "no uniform buffers";
    GpuProgram* program = Program(kStreamReaderShader);
    ASSERT_TRUE(program->IsSupported());
    auto* glsl = static_cast<GlslGpuProgramGLES*>(program);
    const GpuProgramParameters& params = *Params(program);
    const uint8_t blue[4] = {0, 0, 255, 255};
    const TextureID tex = GfxDevice::CreateTextureID();
    device().UploadTexture2D(tex, kTexDim2D, blue, sizeof blue, 1, 1, kTexFormatRGBA32, 1, 0);

    ShaderPropertySheet sheet;
    // Column by column: x is scaled by 0.5 in the first column and moved by 0.5 in the last, so -1
    // goes to 0 and 1 stays 1.
    float move[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1}; // the right half
    const float block[4] = {0.5f, 0, 0, 0}, loose[4] = {0, 0.5f, 0, 0};
    sheet.SetMatrix(FastPropertyName("_Move"), move);
    sheet.SetVector(FastPropertyName("_BlockColor"), block);
    sheet.SetVector(FastPropertyName("_LooseColor"), loose);
    sheet.SetTexture(FastPropertyName("_MainTex"), tex);

    // Straight from a stream: the texture section comes back for the device.
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    // Writes the sheet's values for these parameters into a byte stream. Nothing reaches GL yet,
    // so the stream can be applied by hand below.
    params.PrepareValues(&sheet, nullptr, stream, 0, nullptr, nullptr, nullptr);
    // Binds the program without a sheet. It has to be current before the values are applied,
    // because the glUniform calls act on the current program.
    device().SetShaders(program, &params, nullptr);
    GpuProgramParameters::StreamContents contents;
    // Uploads the loose uniforms and writes block members to their constant buffer. Textures are
    // only listed in contents, because binding them is the device's task.
    ASSERT_TRUE(glsl->ApplyValues(stream.data(), stream.size(), contents));
    const GLuint name = glsl->GetProgramName();
    EXPECT_EQ(ReadUniform(name, "_LooseColor", 4), (std::vector<float>{0, 0.5f, 0, 0}));
    EXPECT_EQ(ReadUniform(name, "_Move", 16), std::vector<float>(move, move + 16));
    ConstantBuffersGLES& buffers = device().GetConstantBuffers();
    // The buffer is looked up by the block's name and its size, one vec4 or 16 bytes; a negative
    // result means there is none.
    const int props = buffers.Find(FastPropertyName("Props").index, 16);
    ASSERT_GE(props, 0);
    float inBlock[4];
    std::memcpy(inBlock, buffers.GetContents(props), sizeof inBlock);
    EXPECT_EQ(std::vector<float>(inBlock, inBlock + 4), (std::vector<float>{0.5f, 0, 0, 0}));
    ASSERT_EQ(contents.textures.size(), 1u);
    EXPECT_EQ(contents.textures[0].samplerUnit, 0);
    EXPECT_EQ(contents.textures[0].textureID.m_ID, tex.m_ID);

    // Through the device: drawn red + green + the texture's blue, right half only.
    ClearTo(kBlack);
    // The same values by the ordinary route. The pixel is the sum of block red 0.5, loose green
    // 0.5 and texture blue 1, so (128, 128, 255), with alpha 1 from the texture alone.
    device().SetShaders(program, &params, &sheet);
    DrawQuad(device(), Quad(-1, -1, 1, 1, 0, kBlack));
    EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), {128, 128, 255, 255})) << ToString(ReadPixel(device(), 48, 32));
    EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), {0, 0, 0, 255})) << ToString(ReadPixel(device(), 16, 32));

    // Only the loose colour overridden: the rest keeps what it had.
    ShaderPropertySheet overriding;
    const float red[4] = {1, 0, 0, 0};
    overriding.SetVector(FastPropertyName("_LooseColor"), red);
    // Applies the second sheet on top of the program already bound. Properties it does not hold
    // are left as they are and not reset, which the unchanged matrix shows.
    device().ApplyShaderProperties(overriding);
    EXPECT_EQ(ReadUniform(name, "_LooseColor", 4), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(ReadUniform(name, "_Move", 16), std::vector<float>(move, move + 16));

    // A binding with a sheet lacking them: a zero vector and the identity.
    ShaderPropertySheet empty;
    // A full binding works the other way: what its sheet lacks gets a default, so the red and the
    // matrix from the earlier draws must not linger.
    device().SetShaders(program, &params, &empty);
    EXPECT_EQ(ReadUniform(name, "_LooseColor", 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(ReadUniform(name, "_Move", 16), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // The block's member is reset in the constant buffer as well, so the defaults reach values in
    // blocks and not just the loose ones.
    std::memcpy(inBlock, buffers.GetContents(props), sizeof inBlock);
    EXPECT_EQ(std::vector<float>(inBlock, inBlock + 4), (std::vector<float>{0, 0, 0, 0}));
    device().DeleteTexture(tex);
}
