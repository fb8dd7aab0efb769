// Vertex attribute setup on OpenGL ES: which attribute each channel goes to,
// where it points, the default streams past the given ones, the attribute
// limit and the base vertex of indexed ranges. The attribute state is read
// back from the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/core/log/Console.h"
#include "platform/eagl/GlLoader.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
// Position, normal and texture coordinate 0: attributes 0, 1 and 2.
const char* kNormalShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec4 v_color;
void main() { gl_Position = in_POSITION0; v_color = vec4(in_TEXCOORD0, in_NORMAL0.z, 1.0); }
#endif
)" GLESTEST_COLOR_FRAGMENT;

// Position, colour and texture coordinate 0: attributes 0, 1 and 2.
const char* kColorUvShader = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 v_color;
void main() { gl_Position = in_POSITION0; v_color = in_COLOR0 + vec4(in_TEXCOORD0 * 0.0, 0.0, 0.0); }
#endif
)" GLESTEST_COLOR_FRAGMENT;

using GetVertexAttribiv = void (*)(GLuint, GLenum, GLint*);
using GetVertexAttribPointerv = void (*)(GLuint, GLenum, void**);

// One attribute as the driver holds it.
struct Attribute
{
    bool enabled;
    GLint buffer;
    GLint stride;
    // With a buffer bound, GL gives the attribute pointer back as a pointer type whose value is a
    // byte offset into that buffer, so it is kept as an integer and never dereferenced.
    uintptr_t offset;
};

// Asks the driver instead of the device's own bookkeeping, so a test sees what really reached GL.
// It needs a current context. The two entry points are looked up on the first call and kept in
// function statics for later ones.
Attribute ReadAttribute(int index)
{
    static auto getiv = reinterpret_cast<GetVertexAttribiv>(plat::eagl::GetGlProcAddress("glGetVertexAttribiv", 3));
    static auto getPointer =
        reinterpret_cast<GetVertexAttribPointerv>(plat::eagl::GetGlProcAddress("glGetVertexAttribPointerv", 3));
    GLint enabled = 0, buffer = 0, stride = 0;
    void* pointer = nullptr;
    getiv(GLuint(index), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    getiv(GLuint(index), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    getiv(GLuint(index), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    getPointer(GLuint(index), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    return {enabled != 0, buffer, stride, reinterpret_cast<uintptr_t>(pointer)};
}

// The cast is unchecked: the buffer must come from the GLES device. The name is what GL reports as
// an attribute's buffer binding, which makes the two comparable.
GLuint NameOf(GfxBuffer* buffer)
{
    return static_cast<BufferGLES*>(buffer)->GetName();
}

// Console hook whose user pointer must be a live std::string for as long as the hook is set. Text
// is appended by length, so several prints pile up in order and an exact comparison also catches
// unexpected extra output.
void CaptureConsole(void* text, const char* s, size_t n)
{
    static_cast<std::string*>(text)->append(s, n);
}

// Base-vertex draws and attribute pointer changes, counted.
int g_BaseVertexDraws = 0, g_AttribPointers = 0;
// The counting functions below forward through these two pointers, so they must be filled before a
// counted call is made.
PFNGLDRAWELEMENTSBASEVERTEXPROC g_DrawElementsBaseVertex;
PFNGLVERTEXATTRIBPOINTERPROC g_VertexAttribPointer;
// Passes the call on unchanged after counting it, so the draw still happens and its pixels can be
// checked beside the count.
void GL_APIENTRY CountDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint base)
{
    ++g_BaseVertexDraws;
    g_DrawElementsBaseVertex(mode, count, type, indices, base);
}
void GL_APIENTRY CountVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                          const void* pointer)
{
    ++g_AttribPointers;
    g_VertexAttribPointer(index, size, type, normalized, stride, pointer);
}
// The core and the OES name of the base-vertex draw share one counter and one saved pointer, so a
// draw is counted whichever of the names the loader resolves.
const GlProcHook kCounted[] = {
    {"glDrawElementsBaseVertex", WrapInto<g_DrawElementsBaseVertex, &CountDrawElementsBaseVertex>},
    {"glDrawElementsBaseVertexOES", WrapInto<g_DrawElementsBaseVertex, &CountDrawElementsBaseVertex>},
    {"glVertexAttribPointer", WrapInto<g_VertexAttribPointer, &CountVertexAttribPointer>},
};

// Gives each test a zero-filled buffer of 8 vertices x 20 bytes = 160 bytes, enough for tests that
// read attribute state and draw nothing from it. The GL hooks are in place for each test too, but
// their counters are globals the fixture does not reset, so a test that reads them zeroes them
// first.
class VertexDeclarationGLESTest : public GLESFrameTest
{
protected:
    GLProcResolver Resolver() override { return HookedResolver<kCounted>; }
    void SetUpDevice() override
    {
        // Twenty bytes a vertex: position (x, y, z) and (u, v).
        const std::vector<uint8_t> zeros(20 * 8, 0);
        m_Vertices = m_Device->CreateBuffer(GfxBufferDesc{20 * 8, kGfxBufferTargetVertex, kGfxBufferModeImmutable, 20},
                                            zeros.data());
    }
    void TearDownDevice() override { m_Device->DeleteBuffer(m_Vertices); }
    // Makes the program and sets it on the device with its own parameter block. The result is
    // handed back because the tests pass its channel mask to the vertex setup.
    GlslGpuProgramGLES* Use(const char* source)
    {
        auto* p = static_cast<GlslGpuProgramGLES*>(Program(source));
        m_Device->SetShaders(p, &p->GetParameters(), nullptr);
        return p;
    }
    const VertexDeclarationGLES* Declaration(const VertexChannelsLayout& layout)
    {
        return static_cast<const VertexDeclarationGLES*>(m_Device->GetVertexDeclaration(layout));
    }

    GfxBuffer* m_Vertices = nullptr;
};
} // namespace

TEST_F(VertexDeclarationGLESTest, ChannelsTakeTheProgramsAttributeOrderAndTheFirstVertexOffset)
{
    GlslGpuProgramGLES* program = Use(kNormalShader);
    // Bits 0, 1 and 3 are set, yet texture coordinate 0 goes to attribute 2: a channel's attribute
    // is its rank among the channels the program uses, not its bit number.
    ASSERT_EQ(program->GetChannelMask(), 0b1011u) << "position, normal, texture coordinate 0";
    VertexChannelsLayout layout; // no normals
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kVertexFormatFloat, 2};
    const VertexStreamSource stream{m_Vertices, 20, 0};
    struct Case
    {
        int32_t firstVertex;
        uintptr_t position, uv; // byte offsets: channel offset + first vertex x 20
    };
    // The first vertex is folded into the pointers: for vertex 3 the position is at 0 + 3 x 20 =
    // 60 and the texture coordinate at 12 + 60 = 72. The row for vertex 0 shows the bare channel
    // offsets.
    for (const Case& c : {Case{0, 0, 12}, Case{3, 60, 72}})
    {
        SCOPED_TRACE(c.firstVertex);
        device().SetVertexStateGLES(program->GetChannelMask(), Declaration(layout), &stream, c.firstVertex, 1, 4);
        const Attribute position = ReadAttribute(0), normal = ReadAttribute(1), uv = ReadAttribute(2);
        EXPECT_TRUE(position.enabled);
        EXPECT_EQ(position.buffer, GLint(NameOf(m_Vertices)));
        EXPECT_EQ(position.stride, 20);
        EXPECT_EQ(position.offset, c.position);
        EXPECT_FALSE(normal.enabled) << "the declaration has no normals";
        EXPECT_TRUE(uv.enabled) << "texture coordinate 0 keeps attribute 2";
        EXPECT_EQ(uv.offset, c.uv);
    }
}

// One stream is given, so stream index 1 equals the count and selects a default stream, while
// index 2 lies beyond that and leaves the attribute disabled. The format of the channel decides
// which default stream is used.
TEST_F(VertexDeclarationGLESTest, AStreamIndexEqualToTheStreamCountReadsTheDefaultStream)
{
    GlslGpuProgramGLES* program = Use(kNormalShader);
    struct Case
    {
        const char* what;
        uint8_t normalStream, normalFormat;
        uint32_t defaultVertices;
        // Passed to GetDefaultVertexStream to find the expected buffer; at -1 that lookup is
        // skipped and the attribute must be disabled.
        int kind;     // of the default stream expected; -1 none
        GLint stride; // its bytes a vertex
    };
    const Case cases[] = {
        {"float normals from the float stream", 1, kVertexFormatFloat, 4, 2, 28},
        {"byte normals from the byte stream", 1, kVertexFormatSNorm8, 4, 1, 8},
        {"no vertex count: not fed", 1, kVertexFormatFloat, 0, -1, 0},
        {"past the stream count: not fed", 2, kVertexFormatFloat, 4, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VertexChannelsLayout layout;
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
        // Float normals have three components (12 bytes) and signed-byte ones four (4 bytes), so
        // the component count has to follow the format of the row.
        layout.channels[kShaderChannelNormal] =
            ChannelInfo{c.normalStream, 0, c.normalFormat, uint8_t(c.normalFormat == kVertexFormatFloat ? 3 : 4)};
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kVertexFormatFloat, 2};
        const VertexStreamSource stream{m_Vertices, 20, 0};
        // The 1 is the number of streams given, which the normal's stream index is measured
        // against. The last argument is the vertex count for the default streams; at 0 none is
        // bound, even for index 1.
        device().SetVertexStateGLES(program->GetChannelMask(), Declaration(layout), &stream, 0, 1, c.defaultVertices);
        const Attribute normal = ReadAttribute(1);
        EXPECT_EQ(normal.enabled, c.kind >= 0);
        if (c.kind >= 0)
        {
            // Relies on a second request with the same kind and 4 vertices returning the very
            // buffer the setup bound, as the names are compared.
            EXPECT_EQ(normal.buffer, GLint(NameOf(device().GetDefaultVertexStream(c.kind, 4))));
            EXPECT_EQ(normal.stride, c.stride);
            EXPECT_EQ(normal.offset, 0u);
        }
        EXPECT_TRUE(ReadAttribute(2).enabled) << "the channel after it keeps its attribute";
    }
}

TEST_F(VertexDeclarationGLESTest, ChannelsPastTheAttributeLimitAreWarnedAboutAndNotSet)
{
    GlslGpuProgramGLES* program = Use(kColorUvShader);
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kVertexFormatColor, 4};
    // Shares offset 12 with the colour. Nothing is drawn here, so the overlap does not matter; the
    // channel is there to need a third attribute.
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kVertexFormatFloat, 2};
    const VertexStreamSource stream{m_Vertices, 20, 0};
    // A device of two attributes, after the program was made.
    GraphicsCaps& caps = GetGfxCaps();
    // The caps are a reference to shared state, so the limit is put back right after the one call
    // under test; otherwise later setups would run with two attributes.
    const int saved = caps.gles.maxVertexAttributes;
    caps.gles.maxVertexAttributes = 2;
    std::string console;
    // Hooked around the single setup call, so the string holds just what that call prints. The
    // hook must be cleared before the string goes out of scope.
    SetConsolePrintHook(CaptureConsole, &console);
    device().SetVertexStateGLES(program->GetChannelMask(), Declaration(layout), &stream, 0, 1, 4);
    SetConsolePrintHook(nullptr);
    caps.gles.maxVertexAttributes = saved;
    // The "got 2" matches the zero-based attribute of the texture coordinate, the first that does
    // not fit under a limit of 2; the program itself uses three channels.
    EXPECT_EQ(console, "OpenGL warning: Trying to bind too many vertex attributes (got 2 max is 2).\n");
    EXPECT_TRUE(ReadAttribute(0).enabled);
    EXPECT_TRUE(ReadAttribute(1).enabled);
    EXPECT_FALSE(ReadAttribute(2).enabled);
}

// The same six indices, all from 0 to 3, draw the red quad with base 0 and the green one with base
// 4, so the pixels tell which base took effect. The counts tell how: by a base-vertex draw, or by
// moving the attribute pointers.
TEST_F(VertexDeclarationGLESTest, IndexedRangesDrawFromTheirBaseVertex)
{
    GlslGpuProgramGLES* program = Use(kColoredShader);
    ASSERT_TRUE(program->IsSupported());
    // Vertices 0 to 3: a red quad on the left half; 4 to 7: a green one on the right.
    std::array<TestVertex, 8> vertices;
    const auto left = Quad(-1, -1, 0, 1, 0, kRed), right = Quad(0, -1, 1, 1, 0, kGreen);
    std::copy(left.begin(), left.end(), vertices.begin());
    std::copy(right.begin(), right.end(), vertices.begin() + 4);
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    GfxBuffer* vb = device().CreateBuffer(
        GfxBufferDesc{uint32_t(sizeof vertices), kGfxBufferTargetVertex, kGfxBufferModeImmutable, sizeof(TestVertex)},
        vertices.data());
    GfxBuffer* ib = device().CreateBuffer(
        GfxBufferDesc{sizeof kIndices, kGfxBufferTargetIndex, kGfxBufferModeImmutable, 2}, kIndices);
    const VertexStreamSource stream{vb, sizeof(TestVertex), 0};
    struct Case
    {
        const char* what;
        bool baseVertexDraws; // the device has base-vertex draws
        std::vector<int32_t> bases;
        std::array<int, 4> left, right;
        int baseVertexCalls; // draws through the base-vertex entry point
        int attributeSetups; // times the two attributes were pointed
    };
    // With base-vertex draws, bases 0 and 4 share one attribute setup: base 0 uses the plain draw
    // and base 4 the base-vertex one, hence 1 call and 1 setup. Without them the base goes into
    // the pointers, so each range needs its own setup: 0 calls and 2 setups. Base 4 alone leaves
    // the left half at the black clear colour.
    const Case cases[] = {
        {"base vertex 4 alone", true, {4}, {0, 0, 0, 255}, {0, 255, 0, 255}, 1, 1},
        {"base 0 then base 4 in one call", true, {0, 4}, {255, 0, 0, 255}, {0, 255, 0, 255}, 1, 1},
        {"base vertex 4 alone, no base-vertex draws", false, {4}, {0, 0, 0, 255}, {0, 255, 0, 255}, 0, 1},
        {"base 0 then base 4, no base-vertex draws", false, {0, 4}, {255, 0, 0, 255}, {0, 255, 0, 255}, 0, 2},
    };
    GLESApi& api = device().GetApi();
    // Checked before the loop changes the features, since the first two rows need the real entry
    // point.
    if (!api.GetFeatures().baseVertex)
        GTEST_SKIP() << "no base-vertex draws on this context";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A copy, so the switched-off feature reaches the API through InitTranslation while the
        // shared caps stay as they are.
        GraphicsCaps caps = GetGfxCaps();
        caps.gles.hasBaseVertex = c.baseVertexDraws;
        api.InitTranslation(caps, api.GetLevel());
        device().Clear(kGfxClearAll, kBlack, 1.0f, 0);
        // Attributes pointed elsewhere first, so the first range points them afresh.
        device().SetVertexStateGLES(program->GetChannelMask(), Declaration(TestVertexLayout()), &stream, 1, 1, 4);
        // Zeroed after the setup above, whose own pointer calls must not count. That setup starts
        // at vertex 1, a base no row uses, so its pointers cannot match those of the first range.
        g_BaseVertexDraws = g_AttribPointers = 0;
        std::vector<DrawBuffersRange> ranges;
        for (int32_t base : c.bases)
        {
            DrawBuffersRange r;
            r.indexCount = 6;
            r.vertexCount = 4;
            r.baseVertex = base;
            ranges.push_back(r);
        }
        // All ranges go in one call, which is what lets ranges with different bases share an
        // attribute setup.
        device().DrawBuffers(ib, &stream, 1, ranges.data(), int(ranges.size()),
                             device().GetVertexDeclaration(TestVertexLayout()));
        EXPECT_TRUE(Near(ReadPixel(device(), 16, 32), c.left)) << ToString(ReadPixel(device(), 16, 32));
        EXPECT_TRUE(Near(ReadPixel(device(), 48, 32), c.right)) << ToString(ReadPixel(device(), 48, 32));
        EXPECT_EQ(g_BaseVertexDraws, c.baseVertexCalls);
        // Position and colour each pointed once per setup.
        EXPECT_EQ(g_AttribPointers, 2 * c.attributeSetups);
    }
    // Rebuilds the API's translation from the unchanged shared caps, undoing the last row, which
    // had base-vertex draws off.
    api.InitTranslation(GetGfxCaps(), api.GetLevel());
    device().DeleteBuffer(vb);
    device().DeleteBuffer(ib);
}
