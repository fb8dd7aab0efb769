// The Metal stand-in on real GL (llvmpipe): every case draws and reads its
// pixels back.
#include "platform/core/AssertionHandler.h"
#include "platform/core/Log.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/CommandQueue.h"
#include "platform/mtl/Device.h"
#include "platform/mtl/GlQueue.h"
#include "platform/mtl/GlUtil.h"

#include <GLES3/gl32.h>
// After the core header, whose types it uses.
#include <GLES2/gl2ext.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

using namespace plat;
using namespace plat::mtl;

namespace
{
// Shaders of the cases: positions and colours from the vertex descriptor,
// an optional per-instance offset, a textured path with a tint block.
const char* kSource = R"(
struct Unused { vec4 x; };
#pragma orvex_function vertex vs_color
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec4 a_color;
out vec4 v_color;
void vs_color() { gl_Position = a_pos; v_color = a_color; }

#pragma orvex_function vertex vs_inst
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_offset;
out vec4 v_color;
void vs_inst() { gl_Position = vec4(a_pos.xy + a_offset, a_pos.zw); v_color = a_color; }

#pragma orvex_function fragment fs_color
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void fs_color() { o_color = v_color; }

#pragma orvex_function vertex vs_tex
#pragma orvex_buffer VParams 3
layout(location = 0) in vec4 a_pos;
uniform VParams { vec4 scale; };
out vec2 v_uv;
void vs_tex() { gl_Position = vec4(a_pos.xy * scale.xy, a_pos.zw); v_uv = a_pos.xy * vec2(0.5, -0.5) + 0.5; }

#pragma orvex_function fragment fs_tex
#pragma orvex_texture u_tex 2
#pragma orvex_buffer FParams 0
uniform sampler2D u_tex;
uniform FParams { vec4 tint; };
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
void fs_tex() { o_color = texture(u_tex, v_uv) * tint; }
)";

// Sixteen bytes without padding, matching the Float4 attribute and the stride of 16 that
// pipeline() sets for buffer 0.
struct Vertex
{
    float x, y, z, w;
};
// Four bytes in memory order r, g, b, a. It serves both as the normalized colour attribute with
// stride 4 and as one texel of an RGBA8 readback.
struct Rgba
{
    uint8_t r, g, b, a;
};

// Builds a device, a queue and the library of kSource for each test, and holds the helpers that
// make targets, pipelines and quads and read pixels back.
class MetalGpu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Mesa reads these variables when GL starts up, so they have to be set before the device
        // is created below. The last argument overwrites values from the caller's environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        // The framework has to be marked present before Load can succeed, and the device is
        // requested only after that.
        frameworks::SetPresent({"Metal"});
        ASSERT_TRUE(frameworks::Load("Metal"));
        device = CreateSystemDefaultDevice();
        ASSERT_TRUE(device) << "llvmpipe gives the stand-in its GL";
        queue = device->newCommandQueue();
        std::string error;
        library = device->newLibraryWithSource(kSource, &error);
        ASSERT_TRUE(library) << error;
    }
    // The handler, the sink, the hold and the framework list are global state that outlives the
    // fixture. Resetting them keeps one test from changing the next: a hold left on would keep
    // later command buffers from completing.
    void TearDown() override
    {
        SetAssertionHandler(nullptr);
        SetLogSink(nullptr);
        SetCompletionHold(false);
        frameworks::SetPresent({"GameKit", "GameController"});
    }

    // An 8x8 colour target, so one pixel spans 0.25 in clip space and the halves meet between
    // columns 3 and 4 and between rows 3 and 4.
    std::shared_ptr<Texture> target(uint32_t format = kPixelFormatRGBA8Unorm, uint32_t samples = 1)
    {
        TextureDescriptor d = TextureDescriptor::Texture2D(format, 8, 8, false);
        d.usage = kTextureUsageRenderTarget | kTextureUsageShaderRead;
        d.sampleCount = samples;
        // The sample count alone is not enough: the texture type has to say multisample as well.
        if (samples > 1)
            d.textureType = kTextureType2DMultisample;
        return device->newTexture(d);
    }
    // Makes a pipeline with one vertex buffer per attribute: positions in buffer 0, colours in 1,
    // instance offsets in 2. The formats and the sample count must fit the pass it is used in, so
    // callers with depth, stencil or multisampling pass them here.
    std::shared_ptr<RenderPipelineState> pipeline(const char* vs, const char* fs, bool instanced = false,
                                                  uint32_t depthFormat = 0, uint32_t samples = 1,
                                                  std::function<void(ColorAttachmentDescriptor&)> blend = nullptr,
                                                  uint32_t stencilFormat = 0)
    {
        RenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName(vs);
        d.fragmentFunction = library->newFunctionWithName(fs);
        auto vd = std::make_shared<VertexDescriptor>();
        vd->attributes[0] = {kVertexFormatFloat4, 0, 0};
        vd->layouts[0].stride = 16;
        // vs_tex reads positions only, so its descriptor has no colour attribute and nothing needs
        // to be bound at index 1.
        if (std::string(vs) != "vs_tex")
        {
            vd->attributes[1] = {kVertexFormatUChar4Normalized, 0, 1};
            vd->layouts[1].stride = 4;
        }
        if (instanced)
        {
            // Two floats make the stride of 8. The layout advances once per instance and not per
            // vertex, so all four corners of a quad share one offset.
            vd->attributes[2] = {kVertexFormatFloat2, 0, 2};
            vd->layouts[2] = {8, kStepPerInstance, 1};
        }
        d.vertexDescriptor = vd;
        d.colorAttachments[0].pixelFormat = kPixelFormatRGBA8Unorm;
        // Runs after the pixel format is set and may change any part of the attachment: the cases
        // use it for blend factors and for the write mask.
        if (blend)
            blend(d.colorAttachments[0]);
        d.depthAttachmentPixelFormat = depthFormat;
        d.stencilAttachmentPixelFormat = stencilFormat;
        d.sampleCount = samples;
        std::string error;
        auto p = device->newRenderPipelineState(d, &error);
        // An EXPECT, since gtest's ASSERT macros return without a value and cannot stand in a
        // function that returns one. On failure the caller gets the null pointer.
        EXPECT_TRUE(p) << error;
        return p;
    }
    // A quad over [x0,x1] x [y0,y1] in clip space at depth z, one colour.
    void quad(RenderCommandEncoder& e, float x0, float y0, float x1, float y1, float z, Rgba c)
    {
        // Strip order: bottom left, bottom right, top left, top right. With w = 1 the coordinates
        // are unchanged by the perspective divide, so z is the depth that gets tested.
        const Vertex v[4] = {{x0, y0, z, 1}, {x1, y0, z, 1}, {x0, y1, z, 1}, {x1, y1, z, 1}};
        const Rgba colors[4] = {c, c, c, c};
        // Index 0 and index 1 are the buffers named in pipeline(). A pipeline from that helper
        // with a colour attribute has to be set before quad is called.
        e.setVertexBytes(v, sizeof v, 0);
        e.setVertexBytes(colors, sizeof colors, 1);
        e.drawPrimitives(kPrimitiveTriangleStrip, 0, 4);
    }
    // Reads level 0 tightly packed, with row 0 at the top, so pixel (x, y) is at y * width + x.
    // The row size assumes four bytes per texel, which rules out the wider formats.
    std::vector<Rgba> read(Texture& t)
    {
        std::vector<Rgba> px(size_t(t.width()) * t.height());
        EXPECT_TRUE(t.getBytes(px.data(), t.width() * 4, Region::Make2D(0, 0, t.width(), t.height()), 0));
        return px;
    }

    std::shared_ptr<Device> device;
    std::shared_ptr<CommandQueue> queue;
    std::shared_ptr<Library> library;
};

// Compares channel by channel, with the tolerance included. The bytes are promoted to int before
// the subtraction, so 127 - 128 is -1 and does not wrap to 255.
bool Near(Rgba a, Rgba b, int tolerance = 2)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// to_string takes the bytes as integers, so they print as numbers; streaming a uint8_t directly
// would print characters.
std::string Str(Rgba c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};
} // namespace

TEST_F(MetalGpu, DrawsLandWherePassesAndStatesPutThem)
{
    // A pixel and the colour it must have, counted from the top left of the 8x8 target.
    struct Probe
    {
        int x, y;
        Rgba expected;
    };
    // One drawing with its expected pixels. The loop below runs pass before the encoder exists,
    // because load actions and clear values are part of the descriptor the encoder is made from.
    struct Case
    {
        const char* what;
        // Fills the pass (given a target with depth-stencil when asked), encodes.
        std::function<void(RenderPassDescriptor&)> pass;
        std::function<void(RenderCommandEncoder&)> encode;
        std::vector<Probe> probes;
        // Last and defaulted, so that cases without depth or stencil can leave it out of their
        // initializer.
        bool depthStencil = false;
    };
    auto colorPipe = pipeline("vs_color", "fs_color");
    // Cases that attach the depth-stencil texture need a pipeline made for that format. colorPipe
    // is made without one and serves the colour-only passes.
    auto dsPipe = pipeline("vs_color", "fs_color", false, kPixelFormatDepth32Float_Stencil8, 1, nullptr,
                           kPixelFormatDepth32Float_Stencil8);
    auto instPipe = pipeline("vs_inst", "fs_color", true);
    // Only the RGB factors are changed; the alpha factors keep their defaults, which the expected
    // alpha of the blending case depends on.
    auto blendPipe = pipeline("vs_color", "fs_color", false, 0, 1,
                              [](ColorAttachmentDescriptor& c)
                              {
                                  c.blendingEnabled = true;
                                  c.sourceRGBBlendFactor = kBlendSourceAlpha;
                                  c.destinationRGBBlendFactor = kBlendOneMinusSourceAlpha;
                              });
    // With colour writes masked off, a draw still updates the stencil, so the mask can be laid
    // down without leaving green in the target.
    auto noColorWrite = pipeline(
        "vs_color", "fs_color", false, kPixelFormatDepth32Float_Stencil8, 1,
        [](ColorAttachmentDescriptor& c) { c.writeMask = kColorWriteNone; }, kPixelFormatDepth32Float_Stencil8);
    ASSERT_TRUE(colorPipe && dsPipe && instPipe && blendPipe && noColorWrite);
    DepthStencilDescriptor lessWrite;
    lessWrite.depthCompareFunction = kCompareLess;
    lessWrite.depthWriteEnabled = true;
    auto depthLess = device->newDepthStencilState(lessWrite);
    DepthStencilDescriptor stencilWrite;
    stencilWrite.stencilEnabled = true;
    // Replace stores the reference value set on the encoder wherever a fragment passes its tests.
    stencilWrite.frontFaceStencil.depthStencilPassOperation = kStencilReplace;
    // Both faces get the same operation, so the result does not depend on the winding of the quad.
    // The testing state below does likewise.
    stencilWrite.backFaceStencil = stencilWrite.frontFaceStencil;
    auto stencilReplace = device->newDepthStencilState(stencilWrite);
    DepthStencilDescriptor stencilTest;
    stencilTest.stencilEnabled = true;
    stencilTest.frontFaceStencil.stencilCompareFunction = kCompareEqual;
    stencilTest.backFaceStencil = stencilTest.frontFaceStencil;
    auto stencilEqual = device->newDepthStencilState(stencilTest);
    auto clearTo = [](double r, double g, double b)
    {
        // Captures by value: the returned function runs in the loop below, long after r, g and b
        // have gone out of scope.
        return [=](RenderPassDescriptor& p)
        {
            p.colorAttachments[0].loadAction = kLoadActionClear;
            p.colorAttachments[0].clearColor[0] = r;
            p.colorAttachments[0].clearColor[1] = g;
            p.colorAttachments[0].clearColor[2] = b;
            p.colorAttachments[0].clearColor[3] = 1;
        };
    };
    const Case cases[] = {
        {"clear", clearTo(1, 0, 0), [](RenderCommandEncoder&) {}, {{0, 0, kRed}, {7, 7, kRed}}},
        // Row 0 is the top row: a quad over the upper half of clip space
        // fills rows 0 to 3.
        {"upper half",
         clearTo(0, 0, 0),
         [&](RenderCommandEncoder& e)
         {
             e.setRenderPipelineState(colorPipe);
             quad(e, -1, 0, 1, 1, 0.5f, kBlue);
         },
         {{0, 0, kBlue}, {7, 3, kBlue}, {0, 4, kBlack}, {7, 7, kBlack}}},
        // Two vertex buffers (positions, colours) and an indexed draw whose
        // base vertex skips four vertices of another colour.
        {"indexed with base vertex",
         clearTo(0, 0, 0),
         [&](RenderCommandEncoder& e)
         {
             e.setRenderPipelineState(colorPipe);
             const Vertex v[8] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1},
                                  {-1, -1, 0, 1}, {0, -1, 0, 1}, {-1, 1, 0, 1}, {0, 1, 0, 1}};
             const Rgba c[8] = {kRed, kRed, kRed, kRed, kGreen, kGreen, kGreen, kGreen};
             // With base vertex 4 these indices fetch vertices 4 to 7, the green quad over x
             // -1..0, which is columns 0 to 3. If the base were ignored, the red quad would fill
             // the target and the black probes at columns 4 and 7 would fail.
             const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
             e.setVertexBuffer(device->newBuffer(v, sizeof v, 0), 0, 0);
             e.setVertexBuffer(device->newBuffer(c, sizeof c, 0), 0, 1);
             e.drawIndexedPrimitives(kPrimitiveTriangle, 6, kIndexTypeUInt16, device->newBuffer(idx, sizeof idx, 0), 0,
                                     1, 4);
         },
         {{0, 0, kGreen}, {3, 7, kGreen}, {4, 0, kBlack}, {7, 7, kBlack}}},
        // Two instances, each offset by its per-instance attribute.
        {"instanced",
         clearTo(0, 0, 0),
         [&](RenderCommandEncoder& e)
         {
             e.setRenderPipelineState(instPipe);
             // Two pairs, (0, 0) and (1, 0). The quad covers x -1..0 and y -1..0, so instance 0
             // fills columns 0 to 3 and instance 1 columns 4 to 7, both in rows 4 to 7.
             const float offsets[4] = {0, 0, 1, 0};
             e.setVertexBytes(offsets, sizeof offsets, 2);
             const Vertex v[4] = {{-1, -1, 0, 1}, {0, -1, 0, 1}, {-1, 0, 0, 1}, {0, 0, 0, 1}};
             const Rgba c[4] = {kBlue, kBlue, kBlue, kBlue};
             e.setVertexBytes(v, sizeof v, 0);
             e.setVertexBytes(c, sizeof c, 1);
             e.drawPrimitives(kPrimitiveTriangleStrip, 0, 4, 2);
         },
         {{0, 7, kBlue}, {7, 7, kBlue}, {0, 0, kBlack}, {7, 0, kBlack}}},
        // Source-alpha blending of half-transparent red over blue.
        {"blending",
         clearTo(0, 0, 1),
         [&](RenderCommandEncoder& e)
         {
             e.setRenderPipelineState(blendPipe);
             quad(e, -1, -1, 1, 1, 0, {255, 0, 0, 128});
         },
         // 255 * 128/255 = 128 red; 255 * (1 - 128/255) = 127 blue; alpha
         // keeps its default factors (one, zero): the source's 128.
         {{4, 4, {128, 0, 127, 128}}}},
        // The nearer quad wins under "less", whatever the order.
        {"depth",
         [&](RenderPassDescriptor& p)
         {
             // Reuses the colour clear and adds the depth clear to it. 1.0 is the far end, so the
             // first quad passes "less" over the whole target.
             clearTo(0, 0, 0)(p);
             p.depthAttachment.loadAction = kLoadActionClear;
             p.depthAttachment.clearDepth = 1.0;
         },
         [&](RenderCommandEncoder& e)
         {
             e.setRenderPipelineState(dsPipe);
             e.setDepthStencilState(depthLess);
             // Green stores 0.25 over the whole target. Red at 0.75 is not less and is dropped,
             // though it is drawn later. Blue at 0.1 is less and replaces columns 4 to 7.
             quad(e, -1, -1, 1, 1, 0.25f, kGreen);
             quad(e, -1, -1, 1, 1, 0.75f, kRed);
             quad(e, 0, -1, 1, 1, 0.1f, kBlue);
         },
         {{0, 0, kGreen}, {3, 7, kGreen}, {4, 0, kBlue}, {7, 7, kBlue}},
         true},
        // Stencil 1 written on the left half without colour, then red where it equals 1.
        {"stencil",
         [&](RenderPassDescriptor& p)
         {
             clearTo(0, 0, 0)(p);
             p.stencilAttachment.loadAction = kLoadActionClear;
             // The clear value has to differ from the reference 1 used below, or the red quad
             // would pass on the right half too.
             p.stencilAttachment.clearStencil = 0;
         },
         [&](RenderCommandEncoder& e)
         {
             e.setRenderPipelineState(noColorWrite);
             e.setDepthStencilState(stencilReplace);
             // Set once for both draws: the first writes this value into columns 0 to 3, the
             // second compares against it after the pipeline and the depth-stencil state have
             // changed.
             e.setStencilReferenceValue(1);
             quad(e, -1, -1, 0, 1, 0.5f, kGreen);
             e.setRenderPipelineState(dsPipe);
             e.setDepthStencilState(stencilEqual);
             quad(e, -1, -1, 1, 1, 0.5f, kRed);
         },
         {{0, 0, kRed}, {3, 7, kRed}, {4, 0, kBlack}, {7, 7, kBlack}},
         true},
        // Scissor and viewport as given, counted from the top-left.
        {"scissor",
         clearTo(0, 0, 0),
         [&](RenderCommandEncoder& e)
         {
             e.setRenderPipelineState(colorPipe);
             // x 2, y 1, width 3, height 2: columns 2 to 4 and rows 1 to 2. The probes sit just
             // inside and just outside these edges.
             e.setScissorRect({2, 1, 3, 2});
             quad(e, -1, -1, 1, 1, 0, kGreen);
         },
         {{2, 1, kGreen}, {4, 2, kGreen}, {1, 1, kBlack}, {5, 1, kBlack}, {2, 0, kBlack}, {2, 3, kBlack}}},
        {"viewport",
         clearTo(0, 0, 0),
         [&](RenderCommandEncoder& e)
         {
             e.setRenderPipelineState(colorPipe);
             // Origin (4, 0), size 4 by 2, depth range 0 to 1. The quad covers all of clip space,
             // so it fills the viewport exactly: columns 4 to 7 and rows 0 to 1.
             e.setViewport({4, 0, 4, 2, 0, 1});
             quad(e, -1, -1, 1, 1, 0, kRed);
         },
         {{4, 0, kRed}, {7, 1, kRed}, {3, 0, kBlack}, {4, 2, kBlack}}},
        // Culling of back faces with Metal's default clockwise front: the
        // strip's first triangle (-1,-1),(1,-1),(-1,1) runs counter-clockwise
        // on screen (y up in clip space is up on screen), so it is culled.
        {"culling",
         clearTo(0, 0, 0),
         [&](RenderCommandEncoder& e)
         {
             e.setRenderPipelineState(colorPipe);
             e.setCullMode(kCullBack);
             quad(e, -1, -1, 1, 1, 0, kRed);
             // Drawn with the opposite mode, the same winding is kept. If front and back were
             // swapped, red would be drawn and green culled, so the probes tell the two apart.
             e.setCullMode(kCullFront);
             quad(e, -1, -1, 1, 1, 0, kGreen);
         },
         {{0, 0, kGreen}, {7, 7, kGreen}}},
    };
    for (const Case& c : cases)
    {
        // A new target for each case, so no pixels carry over from the case before.
        auto color = target();
        std::shared_ptr<Texture> ds;
        RenderPassDescriptor p;
        p.colorAttachments[0].texture = color;
        if (c.depthStencil)
        {
            TextureDescriptor d = TextureDescriptor::Texture2D(kPixelFormatDepth32Float_Stencil8, 8, 8, false);
            d.usage = kTextureUsageRenderTarget;
            ds = device->newTexture(d);
            // One texture serves both attachments, since the format holds depth and stencil
            // together.
            p.depthAttachment.texture = ds;
            p.stencilAttachment.texture = ds;
        }
        c.pass(p);
        auto cb = queue->commandBuffer();
        auto e = cb->renderCommandEncoder(p);
        ASSERT_TRUE(e) << c.what;
        c.encode(*e);
        // The encoder has to be ended before the commit: committing with one open is an assertion
        // failure, as RefusalsAndFailuresSayWhy checks.
        e->endEncoding();
        cb->commit();
        // No wait is needed: without a completion hold, the buffer has completed by the time
        // commit returns, as the completion handler test checks.
        const std::vector<Rgba> px = read(*color);
        for (const Probe& probe : c.probes)
        {
            const Rgba got = px[size_t(probe.y) * 8 + size_t(probe.x)];
            EXPECT_TRUE(Near(got, probe.expected)) << c.what << " at (" << probe.x << ", " << probe.y << "): got "
                                                   << Str(got) << ", expected " << Str(probe.expected);
        }
    }
}

// Checks that depth is stored as z / w in Metal's 0..1 range. Under GL's default mapping from
// -1..1, the depth of 0.25 would be stored as 0.25 * 0.5 + 0.5 = 0.625.
TEST_F(MetalGpu, StoredDepthIsZOverW)
{
    auto color = target();
    TextureDescriptor d = TextureDescriptor::Texture2D(kPixelFormatDepth32Float, 8, 8, false);
    d.usage = kTextureUsageRenderTarget;
    auto depth = device->newTexture(d);
    RenderPassDescriptor p;
    p.colorAttachments[0].texture = color;
    p.depthAttachment.texture = depth;
    p.depthAttachment.loadAction = kLoadActionClear;
    p.depthAttachment.clearDepth = 1.0;
    auto pipe = pipeline("vs_color", "fs_color", false, kPixelFormatDepth32Float);
    DepthStencilDescriptor ds;
    ds.depthCompareFunction = kCompareLessEqual;
    ds.depthWriteEnabled = true;
    auto cb = queue->commandBuffer();
    auto e = cb->renderCommandEncoder(p);
    e->setRenderPipelineState(pipe);
    e->setDepthStencilState(device->newDepthStencilState(ds));
    // z = 0.5 at w = 2 on the left half: depth 0.25.
    const Vertex v[4] = {{-2, -2, 0.5f, 2}, {0, -2, 0.5f, 2}, {-2, 2, 0.5f, 2}, {0, 2, 0.5f, 2}};
    // x runs from -2 to 0 at w = 2, so after the divide the quad covers -1..0, or columns 0 to 3,
    // at full height.
    const Rgba c[4] = {kRed, kRed, kRed, kRed};
    e->setVertexBytes(v, sizeof v, 0);
    e->setVertexBytes(c, sizeof c, 1);
    e->drawPrimitives(kPrimitiveTriangleStrip, 0, 4);
    e->endEncoding();
    cb->commit();
    float values[64];
    // 32 bytes per row are eight floats, so values[y * 8 + x] is the depth at (x, y).
    ASSERT_TRUE(depth->getBytes(values, 32, Region::Make2D(0, 0, 8, 8), 0));
    EXPECT_NEAR(values[0], 0.25f, 1e-5f);
    // Row 7, column 3: the last covered column in the bottom row. Together with values[0] it shows
    // that the depth is the same across the quad.
    EXPECT_NEAR(values[8 * 7 + 3], 0.25f, 1e-5f);
    // Compared exactly, since no fragment reaches column 4 and the clear value of 1.0 has an exact
    // float form.
    EXPECT_EQ(values[4], 1.0f) << "the cleared far depth on the right";
}

TEST_F(MetalGpu, MultisampleResolveAveragesCoverage)
{
    auto ms = target(kPixelFormatRGBA8Unorm, 4);
    auto resolved = target();
    ASSERT_TRUE(ms && resolved);
    // The pipeline's sample count of 4 matches the multisample target.
    auto pipe = pipeline("vs_color", "fs_color", false, 0, 4);
    RenderPassDescriptor p;
    p.colorAttachments[0].texture = ms;
    p.colorAttachments[0].loadAction = kLoadActionClear;
    p.colorAttachments[0].clearColor[0] = p.colorAttachments[0].clearColor[1] = p.colorAttachments[0].clearColor[2] = 0;
    // The resolve averages the four samples of each pixel into the single-sample texture. Only
    // that texture is read back.
    p.colorAttachments[0].storeAction = kStoreActionMultisampleResolve;
    p.colorAttachments[0].resolveTexture = resolved;
    auto cb = queue->commandBuffer();
    auto e = cb->renderCommandEncoder(p);
    e->setRenderPipelineState(pipe);
    // A triangle whose edge is the pixel diagonal of every pixel on it:
    // fully covered pixels are white, the diagonal ones partly.
    const Vertex v[3] = {{-1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};
    const Rgba c[3] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    e->setVertexBytes(v, sizeof v, 0);
    e->setVertexBytes(c, sizeof c, 1);
    e->drawPrimitives(kPrimitiveTriangle, 0, 3);
    e->endEncoding();
    cb->commit();
    const std::vector<Rgba> px = read(*resolved);
    // Row 1, column 0. The triangle covers the part of clip space where y is greater than x, which
    // is the upper left of the picture.
    EXPECT_TRUE(Near(px[size_t(1) * 8 + 0], {255, 255, 255, 255})) << "inside: all samples";
    // Row 6, column 7, on the far side of the diagonal. Only the RGB clear values were set, so the
    // expected alpha of 255 comes from the default clear alpha of 1.
    EXPECT_TRUE(Near(px[size_t(6) * 8 + 7], {0, 0, 0, 255})) << "outside: none";
    // Pixel (3, 4) spans x -0.25..0 and y -0.25..0 in clip space: the
    // diagonal y = x halves it.
    const Rgba edge = px[size_t(4) * 8 + 3];
    // With four samples, one to three covered ones give about 64, 128 or 191. The bounds of 10 and
    // 245 accept all of these and reject none or all, so the test does not depend on where the
    // samples lie.
    EXPECT_GT(edge.r, 10) << "on the diagonal: some samples, " << Str(edge);
    EXPECT_LT(edge.r, 245) << "on the diagonal: not all, " << Str(edge);
}

TEST_F(MetalGpu, TexturesSampleThroughIndicesAndConstantBlocks)
{
    // A 2x2 BGRA texture: top-left red, top-right green, bottom-left blue, bottom-right white.
    auto tex = device->newTexture(TextureDescriptor::Texture2D(kPixelFormatBGRA8Unorm, 2, 2, false));
    // Bytes run blue, green, red, alpha, so {0, 0, 255, 255} is opaque red. A row is two texels,
    // hence the 8 bytes per row in the upload.
    const uint8_t bgra[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    ASSERT_TRUE(tex->replaceRegion(Region::Make2D(0, 0, 2, 2), 0, bgra, 8));
    auto pipe = pipeline("vs_tex", "fs_tex");
    ASSERT_TRUE(pipe);
    auto color = target();
    RenderPassDescriptor p;
    p.colorAttachments[0].texture = color;
    p.colorAttachments[0].loadAction = kLoadActionClear;
    auto cb = queue->commandBuffer();
    auto e = cb->renderCommandEncoder(p);
    e->setRenderPipelineState(pipe);
    const Vertex v[4] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {-1, 1, 0, 1}, {1, 1, 0, 1}};
    // Created by size alone. The vertices are written into it later through contents().
    auto vb = device->newBuffer(sizeof v, 0);
    e->setVertexBuffer(vb, 0, 0);
    const float scale[4] = {1, 1, 0, 0};
    e->setVertexBytes(scale, sizeof scale, 3);
    // Scales alpha only: 255 * 0.5 is 127.5, so the probes expect 128 and Near takes up the
    // rounding.
    const float tint[4] = {1, 1, 1, 0.5f};
    e->setFragmentBytes(tint, sizeof tint, 0);
    e->setFragmentTexture(tex, 2);
    e->drawPrimitives(kPrimitiveTriangleStrip, 0, 4);
    e->endEncoding();
    // Written after encoding, before commit: the draw sees it.
    std::memcpy(vb->contents(), v, sizeof v);
    cb->commit();
    const std::vector<Rgba> px = read(*color);
    // The centre of pixel (0, 0) is at clip (-0.875, 0.875). vs_tex turns that into uv (0.0625,
    // 0.0625), well inside the top left texel. The factor -0.5 on y makes the top of the picture
    // read the first texture row.
    EXPECT_TRUE(Near(px[0], {255, 0, 0, 128})) << Str(px[0]);
    EXPECT_TRUE(Near(px[7], {0, 255, 0, 128})) << Str(px[7]);
    // Index 56 is row 7, column 0, and 63 is row 7, column 7: the two bottom corners. A vertical
    // flip would swap them with the top ones.
    EXPECT_TRUE(Near(px[56], {0, 0, 255, 128})) << Str(px[56]);
    EXPECT_TRUE(Near(px[63], {255, 255, 255, 128})) << Str(px[63]);
}

TEST_F(MetalGpu, SamplersFilterAnisotropicallyUpToTheirLevel)
{
    // The level reaches the GL sampler, capped by what the context offers;
    // level 1 leaves GL's own default of no anisotropy.
    GLfloat maximum = 0;
    // GL calls go through the shared queue, which runs them where the context is. The lambda fills
    // a local that is read on the next line, so run has to have finished the work when it returns.
    ASSERT_TRUE(GlQueue::Shared().run([&] { glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum); }));
    // With a maximum of at least 16 none of the levels below is capped, so each must come back
    // exactly as requested.
    ASSERT_GE(maximum, 16.0f) << "llvmpipe filters up to 16 samples";
    // 9 is not a power of two, so it would show a level being rounded on its way to GL.
    for (uint32_t level : {1u, 4u, 9u, 16u})
    {
        SamplerDescriptor d;
        d.minFilter = d.magFilter = kFilterLinear;
        d.maxAnisotropy = level;
        auto sampler = device->newSamplerState(d);
        ASSERT_TRUE(sampler);
        GLfloat applied = 0;
        ASSERT_TRUE(GlQueue::Shared().run(
            [&]
            {
                // The name is fetched inside the lambda, so it is asked for on the same queue as
                // the GL call that uses it.
                const GLuint name = sampler->glName();
                glGetSamplerParameterfv(name, GL_TEXTURE_MAX_ANISOTROPY_EXT, &applied);
            }));
        EXPECT_EQ(applied, GLfloat(level)) << "level " << level;
    }
}

TEST_F(MetalGpu, BlitsCopyAndMakeMipmaps)
{
    // Mipmapped, so a 4x4 image has levels of 4x4, 2x2 and 1x1. The two destination textures have
    // level 0 only.
    auto src = device->newTexture(TextureDescriptor::Texture2D(kPixelFormatRGBA8Unorm, 4, 4, true));
    std::vector<uint8_t> pixels(64);
    for (size_t i = 0; i < 16; ++i)
    {
        // Left half black, right half white: level 1 (2x2) keeps the halves, level 2 is grey.
        const uint8_t v = (i % 4) >= 2 ? 255 : 0;
        pixels[i * 4 + 0] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = v;
        pixels[i * 4 + 3] = 255;
    }
    ASSERT_TRUE(src->replaceRegion(Region::Make2D(0, 0, 4, 4), 0, pixels.data(), 16));
    auto dst = device->newTexture(TextureDescriptor::Texture2D(kPixelFormatRGBA8Unorm, 4, 4, false));
    auto fromBuffer = device->newTexture(TextureDescriptor::Texture2D(kPixelFormatRGBA8Unorm, 4, 4, false));
    auto staging = device->newBuffer(64, 0);
    // Room for one 4-byte texel at offset 16, with space to spare. The nonzero offset shows that
    // the copy honours it.
    auto readback = device->newBuffer(4 * 4 + 16, 0);
    auto cb = queue->commandBuffer();
    auto b = cb->blitCommandEncoder();
    // Encoded first, because the copy to the readback buffer takes its texel from level 2, which
    // has no content until the mipmaps are made.
    b->generateMipmaps(src);
    // Takes columns 2 and 3 at full height and puts them at the origin of dst, so its columns 0
    // and 1 become white and 2 and 3 keep their initial content.
    b->copyFromTexture(src, 0, 0, {2, 0, 0}, {2, 4, 1}, dst, 0, 0, {0, 0, 0});
    b->copyFromBuffer(staging, 0, 16, {4, 4, 1}, fromBuffer, 0, 0, {});
    // Level 2 is a single texel, so the region is 1x1 and a row is 4 bytes, written at byte 16 of
    // the buffer.
    b->copyFromTextureToBuffer(src, 0, 2, {}, {1, 1, 1}, readback, 16, 4);
    b->endEncoding();
    // Filled after the copy was encoded: the blit has to read the buffer when it executes, not
    // when it is recorded.
    std::memset(staging->contents(), 200, 64);
    cb->commit();
    uint8_t level1[16];
    // Level 1 has two texels of 4 bytes per row. Byte 0 averages four black texels and byte 4 four
    // white ones, so both values are exact.
    ASSERT_TRUE(src->getBytes(level1, 8, Region::Make2D(0, 0, 2, 2), 1));
    EXPECT_EQ(level1[0], 0);
    EXPECT_EQ(level1[4], 255);
    const uint8_t* level2 = static_cast<uint8_t*>(readback->contents()) + 16;
    // (0 + 255) / 2 is 127.5, which may be rounded either way, hence the tolerance.
    EXPECT_NEAR(level2[0], 128, 2) << "level 2 averages the halves";
    uint8_t copied[64];
    ASSERT_TRUE(dst->getBytes(copied, 16, Region::Make2D(0, 0, 4, 4), 0));
    EXPECT_EQ(copied[0], 255) << "the right half moved to the left";
    // Byte 8 is the third texel of the top row, the first column the copy did not touch.
    EXPECT_EQ(copied[8], 0) << "the rest untouched (zero)";
    uint8_t fromBytes[4];
    // The last texel of the image, so a copy that stopped short of the far corner would show.
    ASSERT_TRUE(fromBuffer->getBytes(fromBytes, 4, Region::Make2D(3, 3, 1, 1), 0));
    EXPECT_EQ(fromBytes[0], 200) << "the buffer's bytes at commit";
}

TEST_F(MetalGpu, FormatsUploadAndReadBack)
{
    // A format and the bytes of one texel. The size of texel also serves as the bytes per pixel in
    // the loop.
    struct Case
    {
        uint32_t format;
        std::vector<uint8_t> texel;
    };
    // Half floats as raw bits: 0x3C00 is 1.0 and 0x3800, with an exponent one lower, is 0.5.
    const uint16_t halfOne = 0x3C00, halfHalf = 0x3800;
    auto bytesOf = [](const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        return std::vector<uint8_t>(b, b + n);
    };
    const uint16_t rgbaHalf[4] = {halfOne, halfHalf, 0, halfOne};
    const float rgbaFloat[4] = {0.25f, 0.5f, 1.0f, 0.75f};
    const float r32 = 0.125f;
    const Case cases[] = {
        {kPixelFormatR8Unorm, {77}},
        {kPixelFormatRG8Unorm, {10, 200}},
        {kPixelFormatRGBA8Unorm, {1, 2, 3, 4}},
        {kPixelFormatRGBA8Unorm_sRGB, {10, 20, 30, 40}},
        {kPixelFormatBGRA8Unorm, {5, 6, 7, 8}},
        {kPixelFormatRGBA16Float, bytesOf(rgbaHalf, 8)},
        {kPixelFormatRGBA32Float, bytesOf(rgbaFloat, 16)},
        {kPixelFormatR32Float, bytesOf(&r32, 4)},
        {kPixelFormatR16Float, bytesOf(&halfHalf, 2)},
    };
    for (const Case& c : cases)
    {
        // Three texels wide on purpose: an R8 row is 3 bytes and an RG8 row 6, neither a multiple
        // of the 4-byte row alignment GL assumes by default. Upload and readback both have to
        // treat the rows as tightly packed.
        auto t = device->newTexture(TextureDescriptor::Texture2D(c.format, 3, 2, false));
        ASSERT_TRUE(t) << c.format;
        const size_t bpp = c.texel.size();
        std::vector<uint8_t> image(bpp * 6);
        for (size_t i = 0; i < 6; ++i)
            std::memcpy(image.data() + i * bpp, c.texel.data(), bpp);
        ASSERT_TRUE(t->replaceRegion(Region::Make2D(0, 0, 3, 2), 0, image.data(), bpp * 3)) << c.format;
        std::vector<uint8_t> back(bpp * 6);
        ASSERT_TRUE(t->getBytes(back.data(), bpp * 3, Region::Make2D(0, 0, 3, 2), 0)) << c.format;
        // Compared byte for byte with no tolerance. An sRGB conversion or a swapped BGRA order on
        // one of the two ways would fail here.
        EXPECT_EQ(back, image) << "format " << c.format;
    }
    // Cube faces, array slices and 3D images keep what each was given.
    struct Kind
    {
        uint32_t type;
        uint32_t slices;
    };
    for (Kind k : {Kind{kTextureTypeCube, 6}, Kind{kTextureType2DArray, 3}})
    {
        TextureDescriptor d = TextureDescriptor::Texture2D(kPixelFormatRGBA8Unorm, 2, 2, true);
        d.textureType = k.type;
        // A cube keeps an array length of 1: its six faces are addressed through the slice
        // argument and do not count as array layers.
        d.arrayLength = k.type == kTextureType2DArray ? 3 : 1;
        auto t = device->newTexture(d);
        ASSERT_TRUE(t);
        for (uint32_t s = 0; s < k.slices; ++s)
            for (uint32_t level = 0; level < 2; ++level)
            {
                // Differs for each slice and level, for example 21 for slice 2 at level 1. The
                // highest, 51 for cube face 5, fits a byte.
                const uint8_t v = uint8_t(s * 10 + level);
                // Sixteen bytes cover the 2x2 level. The 1x1 level uses the first four of them.
                const std::vector<uint8_t> img(16, v);
                ASSERT_TRUE(t->replaceRegion(Region::Make2D(0, 0, 2 >> level, 2 >> level), level, s, img.data(), 8));
            }
        // Reads back only after all slices and levels are written, so an upload that landed in
        // another slice or level would be noticed.
        for (uint32_t s = 0; s < k.slices; ++s)
            for (uint32_t level = 0; level < 2; ++level)
            {
                uint8_t px[4] = {};
                ASSERT_TRUE(t->getBytes(px, 4, Region::Make2D(0, 0, 1, 1), level, s));
                EXPECT_EQ(px[0], s * 10 + level) << "type " << k.type << " slice " << s << " level " << level;
            }
    }
    TextureDescriptor vol = TextureDescriptor::Texture2D(kPixelFormatRGBA8Unorm, 2, 2, false);
    vol.textureType = kTextureType3D;
    vol.depth = 4;
    auto volume = device->newTexture(vol);
    ASSERT_TRUE(volume);
    // Each 2x2 slice takes 16 bytes. Slice z starts at z * 16 and is filled with z + 1.
    std::vector<uint8_t> images(16 * 4);
    for (size_t z = 0; z < 4; ++z)
        std::fill(images.begin() + long(z * 16), images.begin() + long(z * 16 + 16), uint8_t(z + 1));
    // One call uploads the whole volume: the region is four slices deep and a row is 8 bytes.
    ASSERT_TRUE(volume->replaceRegion({{0, 0, 0}, {2, 2, 4}}, 0, 0, images.data(), 8));
}

TEST_F(MetalGpu, RefusalsAndFailuresSayWhy)
{
    std::vector<std::string> lines;
    SetLogSink([&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(device->newTexture(TextureDescriptor::Texture2D(kPixelFormatPVRTC_RGB_2BPP, 8, 8, false)), nullptr);
    ASSERT_FALSE(lines.empty());
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(lines.back().rfind("Metal: ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find("PVRTC"), std::string::npos);
    RenderPassDescriptor none;
    // This command buffer is used through the rest of the test. A refused encoder must not count
    // as open, or the valid one requested further down could not be made.
    auto cb = queue->commandBuffer();
    EXPECT_EQ(cb->renderCommandEncoder(none), nullptr);
    EXPECT_NE(lines.back().find("no attachments"), std::string::npos);
    RenderPassDescriptor mismatch;
    // An 8x8 attachment next to a 16x16 one: the sizes in one pass have to agree.
    mismatch.colorAttachments[0].texture = target();
    TextureDescriptor big = TextureDescriptor::Texture2D(kPixelFormatRGBA8Unorm, 16, 16, false);
    big.usage = kTextureUsageRenderTarget;
    mismatch.colorAttachments[1].texture = device->newTexture(big);
    EXPECT_EQ(cb->renderCommandEncoder(mismatch), nullptr);
    EXPECT_EQ(device->newBuffer(0, 0), nullptr);
    SamplerDescriptor badSampler;
    // Zero is refused; 1, the lowest level in the sampler test, stands for no anisotropy.
    badSampler.maxAnisotropy = 0;
    EXPECT_EQ(device->newSamplerState(badSampler), nullptr);

    std::string error;
    EXPECT_EQ(
        device->newLibraryWithSource("#pragma orvex_function vertex v\nvoid v() { gl_Position = nope; }\n", &error),
        nullptr);
    EXPECT_NE(error.find("does not compile"), std::string::npos) << error;
    EXPECT_NE(error.find("nope"), std::string::npos) << "the GL's log: " << error;
    EXPECT_EQ(device->newLibraryWithSource("#pragma orvex_buffer B 1\n", &error), nullptr);
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    // The function is accepted and the index 99 is out of range, so the message has to point at
    // the second line.
    EXPECT_EQ(device->newLibraryWithSource("#pragma orvex_function vertex v\n#pragma orvex_buffer B 99\nvoid v(){}\n",
                                           &error),
              nullptr);
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // Names are identifiers (they reach the patterns that find declarations);
    // a kernel's buffer must name one of its blocks.
    struct Bad
    {
        const char* source;
        const char* says;
    };
    // The first two have malformed names and are reported by line. The last two are well formed
    // but name nothing the kernel declares, so the message quotes the name instead.
    for (const Bad& b :
         {Bad{"#pragma orvex_function kernel k(\nvoid k(){}\n", "line 1"},
          Bad{"#pragma orvex_function kernel k\n#pragma orvex_buffer B[ 1\nvoid k(){}\n", "line 2"},
          Bad{"#pragma orvex_function kernel k\n#pragma orvex_buffer B 1\nvoid k(){}\n", "no block 'B'"},
          Bad{"#pragma orvex_function kernel k\n#pragma orvex_texture T 1\nvoid k(){}\n", "no sampler or image 'T'"}})
    {
        EXPECT_EQ(device->newLibraryWithSource(b.source, &error), nullptr) << b.source;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
    // Stage interfaces that do not meet fail at link, with the GL's log.
    auto lib = device->newLibraryWithSource("#pragma orvex_function vertex v\nvoid v() { gl_Position = vec4(0.0); }\n"
                                            "#pragma orvex_function fragment f\nin vec4 v_missing;\n"
                                            "layout(location = 0) out vec4 o;\nvoid f() { o = v_missing; }\n",
                                            &error);
    // Each stage is valid alone, so the library is made. v_missing, which no vertex output feeds,
    // comes to light only when the pipeline links the two stages.
    ASSERT_TRUE(lib) << error;
    RenderPipelineDescriptor d;
    d.vertexFunction = lib->newFunctionWithName("v");
    d.fragmentFunction = lib->newFunctionWithName("f");
    d.colorAttachments[0].pixelFormat = kPixelFormatRGBA8Unorm;
    EXPECT_EQ(device->newRenderPipelineState(d, &error), nullptr);
    EXPECT_NE(error.find("do not link"), std::string::npos) << error;
    EXPECT_EQ(lib->newFunctionWithName("absent"), nullptr);
    // A vertex function reading an attribute its descriptor lacks.
    d.vertexFunction = library->newFunctionWithName("vs_color");
    d.fragmentFunction = library->newFunctionWithName("fs_color");
    // d was never given a vertex descriptor, while vs_color reads a_pos and a_color.
    EXPECT_EQ(device->newRenderPipelineState(d, &error), nullptr);
    EXPECT_NE(error.find("not in the vertex descriptor"), std::string::npos) << error;

    // Encoding errors a validating GPU catches are assertion failures.
    SetAssertionHandler(ThrowingAssertionHandler);
    RenderPassDescriptor p;
    p.colorAttachments[0].texture = target();
    auto e = cb->renderCommandEncoder(p);
    ASSERT_TRUE(e);
    EXPECT_THROW(e->drawPrimitives(kPrimitiveTriangle, 0, 3), AssertionFailed) << "no pipeline";
    EXPECT_THROW(cb->blitCommandEncoder(), AssertionFailed) << "an encoder is open";
    // From 4 with size 8 the rectangle reaches 12, past the 8x8 target.
    EXPECT_THROW(e->setScissorRect({4, 4, 8, 8}), AssertionFailed);
    // The pass has no depth attachment, so this pipeline's depth format does not match it.
    auto wrong = pipeline("vs_color", "fs_color", false, kPixelFormatDepth32Float);
    EXPECT_THROW(e->setRenderPipelineState(wrong), AssertionFailed) << "made for a depth attachment";
    EXPECT_THROW(cb->commit(), AssertionFailed) << "an encoder is open";
    // The failed calls above must leave the encoder and the buffer usable: ending and committing
    // now have to go through without an assertion.
    e->endEncoding();
    cb->commit();
}

TEST_F(MetalGpu, CompletionHandlersRunOncePerBufferInCommitOrder)
{
    std::vector<int> order;
    std::thread::id handlerThread;
    for (int i = 0; i < 3; ++i)
    {
        auto cb = queue->commandBuffer();
        // i is captured by value because the loop variable changes and goes out of scope; the rest
        // is shared by reference.
        cb->addCompletedHandler(
            [&, i](CommandBuffer& b)
            {
                // Runs on another thread without a lock. That works because commit returns only
                // after the handler has run, so this thread does not touch order at the same time.
                order.push_back(i);
                handlerThread = std::this_thread::get_id();
                EXPECT_EQ(b.status(), CommandBufferStatus::Completed);
            });
        cb->commit();
        EXPECT_EQ(order.size(), size_t(i + 1)) << "completed before commit returned";
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(handlerThread, std::this_thread::get_id()) << "on the GPU's thread";

    // Held completions wait, then run oldest first.
    order.clear();
    SetCompletionHold(true);
    // Keeps the buffers reachable after the loop, so that their status can be read and one of them
    // waited for.
    std::vector<std::shared_ptr<CommandBuffer>> held;
    for (int i = 0; i < 3; ++i)
    {
        auto cb = queue->commandBuffer();
        cb->addCompletedHandler([&, i](CommandBuffer&) { order.push_back(i); });
        cb->commit();
        held.push_back(cb);
    }
    EXPECT_TRUE(order.empty());
    // Committed, not Completed: under a hold, commit returns with the completion still pending,
    // and the handler has not run.
    EXPECT_EQ(held[0]->status(), CommandBufferStatus::Committed);
    EXPECT_EQ(HeldCompletionCount(), 3u);
    // Waits on a thread of its own, because this thread has to make the release that ends the
    // wait. Waiting here would never return.
    std::thread waiter([&] { held[1]->waitUntilCompleted(); });
    // Two are needed: the oldest is buffer 0 and the second is buffer 1, which the waiter is
    // blocked on. Releasing one would leave the join below stuck.
    EXPECT_EQ(ReleaseHeldCompletions(2), 2u);
    waiter.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    // Ending the hold also completes what is still held, so the third handler has run by the time
    // the call returns.
    SetCompletionHold(false);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}
