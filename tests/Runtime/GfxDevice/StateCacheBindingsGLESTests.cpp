// The state cache's further switches and bindings, counted through the
// resolver: capabilities by their table, clip distances bit by bit, patch
// vertices, the indexed buffer bindings, sampler objects made once per key,
// and the sampling parameters a texture's settings send.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
// What the hooks below saw since the last reset. Tests assign a fresh Calls{} right before the
// step they measure, and the vectors keep call order, so comparing a whole list checks the order
// too.
struct Calls
{
    std::vector<std::pair<bool, GLenum>> switches;      // enable (true) or disable, and the enum
    std::vector<std::pair<GLenum, GLuint>> bufferBases; // target, index
    int patchParameters = 0, genSamplers = 0;
    std::vector<std::pair<GLuint, GLuint>> samplerBindings; // unit, sampler
    std::vector<std::pair<GLenum, GLint>> samplerParameters;
    int stencilFuncs = 0, stencilOps = 0, stencilMasks = 0, cullFaces = 0;
};
Calls g_Calls;
// Gates the recording only: the hooks forward to the driver either way, so the GL state is the
// same whether or not calls are being counted.
bool g_Counting = false;

// The functions the hooks below forward to. The kCounted table pairs each pointer with its hook,
// and the pointer has to be filled before the hook runs, because the hooks call it without a
// check.
PFNGLENABLEPROC g_Enable;
PFNGLDISABLEPROC g_Disable;
PFNGLBINDBUFFERBASEPROC g_BindBufferBase;
PFNGLPATCHPARAMETERIPROC g_PatchParameteri;
PFNGLGENSAMPLERSPROC g_GenSamplers;
PFNGLBINDSAMPLERPROC g_BindSampler;
PFNGLSAMPLERPARAMETERIPROC g_SamplerParameteri;
PFNGLSTENCILFUNCSEPARATEPROC g_StencilFuncSeparate;
PFNGLSTENCILOPSEPARATEPROC g_StencilOpSeparate;
PFNGLSTENCILMASKPROC g_StencilMask;
PFNGLCULLFACEPROC g_CullFace;

// Like the other counting hooks, it records and then passes the call on unchanged, so tests can
// compare the number of calls with the state glGet reports.
void GL_APIENTRY CountStencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    if (g_Counting)
        ++g_Calls.stencilFuncs;
    g_StencilFuncSeparate(face, func, ref, mask);
}
void GL_APIENTRY CountStencilOpSeparate(GLenum face, GLenum fail, GLenum depthFail, GLenum pass)
{
    if (g_Counting)
        ++g_Calls.stencilOps;
    g_StencilOpSeparate(face, fail, depthFail, pass);
}
void GL_APIENTRY CountStencilMask(GLuint mask)
{
    if (g_Counting)
        ++g_Calls.stencilMasks;
    g_StencilMask(mask);
}
void GL_APIENTRY CountCullFace(GLenum face)
{
    if (g_Counting)
        ++g_Calls.cullFaces;
    g_CullFace(face);
}

void GL_APIENTRY CountEnable(GLenum c)
{
    if (g_Counting)
        g_Calls.switches.push_back({true, c});
    g_Enable(c);
}
void GL_APIENTRY CountDisable(GLenum c)
{
    if (g_Counting)
        g_Calls.switches.push_back({false, c});
    g_Disable(c);
}
// Leaves the buffer name out of the record; tests compare target and index, since names are handed
// out by the driver.
void GL_APIENTRY CountBindBufferBase(GLenum target, GLuint index, GLuint buffer)
{
    if (g_Counting)
        g_Calls.bufferBases.push_back({target, index});
    g_BindBufferBase(target, index, buffer);
}
// Serves both the EXT and the OES entry point, so the count doesn't depend on which of the two
// names the device resolves.
void GL_APIENTRY CountPatchParameteri(GLenum p, GLint v)
{
    if (g_Counting)
        ++g_Calls.patchParameters;
    g_PatchParameteri(p, v);
}
// Counts calls, not names: one call that makes several samplers adds 1.
void GL_APIENTRY CountGenSamplers(GLsizei n, GLuint* s)
{
    if (g_Counting)
        ++g_Calls.genSamplers;
    g_GenSamplers(n, s);
}
void GL_APIENTRY CountBindSampler(GLuint unit, GLuint sampler)
{
    if (g_Counting)
        g_Calls.samplerBindings.push_back({unit, sampler});
    g_BindSampler(unit, sampler);
}
// The sampler name is not recorded, so a list mixes the parameters of different samplers unless
// the test resets in between.
void GL_APIENTRY CountSamplerParameteri(GLuint sampler, GLenum p, GLint v)
{
    if (g_Counting)
        g_Calls.samplerParameters.push_back({p, v});
    g_SamplerParameteri(sampler, p, v);
}

// Desktop polygon modes are not in OpenGL ES: the calls are only recorded.
std::vector<GLenum> g_PolygonModes;
// Doesn't look at g_Counting, so a test has to clear g_PolygonModes itself. A call for a single
// face would leave no trace in the list.
void GL_APIENTRY RecordPolygonMode(GLenum face, GLenum mode)
{
    if (face == GL_FRONT_AND_BACK)
        g_PolygonModes.push_back(mode);
}

// Filled whether or not g_Counting is set, so tests clear it before the call they measure. The
// call is still forwarded, and a parameter OpenGL ES doesn't know then leaves a GL error to be
// drained.
std::vector<std::pair<GLenum, float>> g_FloatParameters;
PFNGLTEXPARAMETERFPROC g_TexParameterf;
void GL_APIENTRY RecordTexParameterf(GLenum target, GLenum p, GLfloat v)
{
    g_FloatParameters.push_back({p, v});
    g_TexParameterf(target, p, v);
}

// The entry points the suite counts (or fakes).
const GlProcHook kCounted[] = {
    {"glEnable", WrapInto<g_Enable, &CountEnable>},
    {"glDisable", WrapInto<g_Disable, &CountDisable>},
    {"glBindBufferBase", WrapInto<g_BindBufferBase, &CountBindBufferBase>},
    {"glPatchParameteriEXT", WrapInto<g_PatchParameteri, &CountPatchParameteri>},
    {"glPatchParameteriOES", WrapInto<g_PatchParameteri, &CountPatchParameteri>},
    {"glGenSamplers", WrapInto<g_GenSamplers, &CountGenSamplers>},
    {"glBindSampler", WrapInto<g_BindSampler, &CountBindSampler>},
    {"glTexParameterf", WrapInto<g_TexParameterf, &RecordTexParameterf>},
    {"glPolygonMode", ReplaceWith<&RecordPolygonMode>},
    {"glSamplerParameteri", WrapInto<g_SamplerParameteri, &CountSamplerParameteri>},
    {"glStencilFuncSeparate", WrapInto<g_StencilFuncSeparate, &CountStencilFuncSeparate>},
    {"glStencilOpSeparate", WrapInto<g_StencilOpSeparate, &CountStencilOpSeparate>},
    {"glStencilMask", WrapInto<g_StencilMask, &CountStencilMask>},
    {"glCullFace", WrapInto<g_CullFace, &CountCullFace>},
};

// At the OpenGL ES 3.1 level, for the indexed bindings and sampler objects.
class StateCacheBindingsGLESTest : public GLESDeviceTest
{
protected:
    GLProcResolver Resolver() override { return HookedResolver<kCounted>; }
    int SelectedApi() override { return 4; }
    // g_Calls is global and outlives the fixture, so it is emptied here; otherwise a test would
    // start with what the previous one recorded.
    void SetUpDevice() override
    {
        g_Calls = Calls{};
        g_Counting = true;
    }
    void TearDownDevice() override { g_Counting = false; }
};

TEST(StateCacheCapabilityTable, EveryCapabilityHasItsGLEnum)
{
    // Listed in the order of the GLESCapability values, since the loop uses the position as the
    // capability. A capability added without an entry here leaves a 0 to compare with, and one
    // inserted in the middle shifts the ones after it.
    const GLenum expected[kGLCapCount] = {0x0BE2, 0x0B44, 0x92E0, 0x8242, 0x0B71, 0x0BD0, 0x8DB9, 0x0B20, 0x809D,
                                          0x8037, 0x2A02, 0x8C89, 0x809E, 0x0C11, 0x0B90, 0x884F, 0x8642, 0x864F};
    for (uint32_t cap = 0; cap < kGLCapCount; ++cap)
        EXPECT_EQ(GetCapabilityEnumGLES(GLESCapability(cap)), expected[cap]) << "capability " << cap;
}

TEST_F(StateCacheBindingsGLESTest, ClipDistancesChangeOnlyTheBitsThatDiffer)
{
    if (!GetGfxCaps().gles.hasClipDistance)
        GTEST_SKIP() << "no clip distances on this context";
    GLESApi& api = m_Device->GetApi();
    // 0x5 is bits 0 and 2, so distances 0 and 2 are enabled and distance 1 gets no call.
    api.SetClipDistances(0x5);
    const std::vector<std::pair<bool, GLenum>> first = {{true, GL_CLIP_DISTANCE0_EXT},
                                                        {true, GL_CLIP_DISTANCE0_EXT + 2}};
    EXPECT_EQ(g_Calls.switches, first);
    g_Calls = Calls{};
    api.SetClipDistances(0x5);
    EXPECT_TRUE(g_Calls.switches.empty());
    // From 0x5 to 0x6 the differing bits are 0x5 ^ 0x6 = 0x3: distance 0 goes off, distance 1 goes
    // on, and distance 2 is on in both masks and is not sent again.
    api.SetClipDistances(0x6);
    const std::vector<std::pair<bool, GLenum>> second = {{false, GL_CLIP_DISTANCE0_EXT},
                                                         {true, GL_CLIP_DISTANCE0_EXT + 1}};
    EXPECT_EQ(g_Calls.switches, second);
    // Asks the driver as well, so the cache's record and the real switches are both known to agree
    // with the mask.
    EXPECT_FALSE(api.glIsEnabled(GL_CLIP_DISTANCE0_EXT));
    EXPECT_TRUE(api.glIsEnabled(GL_CLIP_DISTANCE0_EXT + 1));
    EXPECT_TRUE(api.glIsEnabled(GL_CLIP_DISTANCE0_EXT + 2));
    // A resynchronisation turns them all off and forgets the mask.
    m_Device->InvalidateState();
    EXPECT_FALSE(api.glIsEnabled(GL_CLIP_DISTANCE0_EXT + 1));
    g_Calls = Calls{};
    // With the old mask 0x6 still remembered, the only difference would be bit 2 and a disable
    // would be sent. A single call for distance 1 shows that the cache starts again from an empty
    // mask.
    api.SetClipDistances(0x2);
    ASSERT_EQ(g_Calls.switches.size(), 1u);
    EXPECT_EQ(g_Calls.switches[0].second, GLenum(GL_CLIP_DISTANCE0_EXT + 1));
}

TEST_F(StateCacheBindingsGLESTest, PatchVerticesAndIndexedBindingsAreSentOnlyWhenTheyChange)
{
    GLESApi& api = m_Device->GetApi();
    // The entry point is null where the context has no tessellation; the rest of the test doesn't
    // need it and runs anyway.
    if (api.glPatchParameteri)
    {
        api.SetPatchVertices(3);
        api.SetPatchVertices(3);
        EXPECT_EQ(g_Calls.patchParameters, 1);
        api.SetPatchVertices(4);
        EXPECT_EQ(g_Calls.patchParameters, 2);
        EXPECT_EQ(api.GetInteger(GL_PATCH_VERTICES), 4);
    }
    // One buffer goes to three targets, twice each. Every target keeps its own record, so the
    // first bind to each is sent even though the name is the same, and only the repeats are
    // dropped.
    GLuint buffer = api.CreateBuffer(kGLBindingArray, 64, nullptr, GL_STATIC_DRAW);
    api.BindShaderStorageBufferBase(2, buffer);
    api.BindShaderStorageBufferBase(2, buffer);
    api.BindAtomicCounterBufferBase(1, buffer);
    api.BindAtomicCounterBufferBase(1, buffer);
    api.BindTransformFeedbackBufferBase(0, buffer);
    api.BindTransformFeedbackBufferBase(0, buffer);
    const std::vector<std::pair<GLenum, GLuint>> expected = {
        {GL_SHADER_STORAGE_BUFFER, 2}, {GL_ATOMIC_COUNTER_BUFFER, 1}, {GL_TRANSFORM_FEEDBACK_BUFFER, 0}};
    EXPECT_EQ(g_Calls.bufferBases, expected);
    // A deleted buffer leaves the shadows: a new buffer of the recycled name binds again.
    api.DeleteBuffer(&buffer);
    GLuint again = api.CreateBuffer(kGLBindingArray, 64, nullptr, GL_STATIC_DRAW);
    g_Calls = Calls{};
    api.BindShaderStorageBufferBase(2, again);
    EXPECT_EQ(g_Calls.bufferBases.size(), 1u);
    api.DeleteBuffer(&again);
}

// The cache's rules at their edges, each a short sequence of calls and what
// reached the driver.
TEST_F(StateCacheBindingsGLESTest, EdgesOfTheCacheRules)
{
    GLESApi& api = m_Device->GetApi();
    // Holds plain function pointers, so the lambdas can't capture and receive the device and the
    // API as arguments.
    struct Row
    {
        const char* name;
        void (*run)(GfxDeviceGLES&, GLESApi&);
    };
    const Row rows[] = {
        {"the same stencil state with another reference re-sends the whole stencil state",
         [](GfxDeviceGLES& device, GLESApi& a)
         {
             StencilStateDesc desc;
             desc.stencilEnable = true;
             desc.stencilFuncFront = desc.stencilFuncBack = kFuncEqual;
             const DeviceStencilState* state = device.CreateStencilState(desc);
             // Sent once before the counters are reset, so the next call with the same state and
             // reference has something to be compared with.
             a.SetStencilState(state, 1);
             g_Calls = Calls{};
             a.SetStencilState(state, 1);
             EXPECT_EQ(g_Calls.stencilFuncs + g_Calls.stencilOps + g_Calls.stencilMasks, 0) << "unchanged";
             // Only the reference changes from 1 to 2, yet function and operation go out once per
             // face and the mask once: 2 + 2 + 1 calls.
             a.SetStencilState(state, 2);
             EXPECT_EQ(g_Calls.stencilFuncs, 2);
             EXPECT_EQ(g_Calls.stencilOps, 2);
             EXPECT_EQ(g_Calls.stencilMasks, 1);
             EXPECT_EQ(a.GetInteger(GL_STENCIL_REF), 2);
             EXPECT_EQ(a.GetInteger(GL_STENCIL_BACK_REF), 2);
         }},
        {"a cull mode other than 0, 1 or 2 is recorded and sends nothing",
         [](GfxDeviceGLES&, GLESApi& a)
         {
             // Makes back culling current, so that the calls after it start from a known mode.
             a.SetCullMode(2);
             g_Calls = Calls{};
             // Neither the face nor the GL_CULL_FACE switch is touched, but the cache now holds 7,
             // which is why setting 2 again below is seen as a change.
             a.SetCullMode(7);
             EXPECT_EQ(g_Calls.cullFaces, 0);
             EXPECT_TRUE(g_Calls.switches.empty());
             // Recorded: back culling is sent again afterwards.
             a.SetCullMode(2);
             EXPECT_EQ(g_Calls.cullFaces, 1);
         }},
        {"deleting the framebuffer that is its own fallback binds name 0",
         [](GfxDeviceGLES&, GLESApi& a)
         {
             GLuint framebuffer = 0;
             a.glGenFramebuffers(1, &framebuffer);
             // Bound for drawing (0) and for reading (1), so the deletion has two bindings to
             // replace.
             a.BindFramebuffer(0, framebuffer);
             a.BindFramebuffer(1, framebuffer);
             // The fallback argument is read before the deletion and is the very framebuffer being
             // deleted. Binding it again would use a name that no longer exists, so both bindings
             // go to 0.
             a.DeleteFramebuffer(&framebuffer, a.GetFramebufferBinding(0));
             // A deleted name is overwritten with -1 in the caller's variable, the value the next
             // row hands to DeleteBuffer.
             EXPECT_EQ(framebuffer, GLuint(-1));
             EXPECT_EQ(a.GetFramebufferBinding(0), 0u);
             EXPECT_EQ(a.GetFramebufferBinding(1), 0u);
             EXPECT_EQ(a.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
             EXPECT_EQ(a.GetInteger(GL_READ_FRAMEBUFFER_BINDING), 0);
         }},
        {"deleting buffer 0 or -1 does nothing",
         [](GfxDeviceGLES&, GLESApi& a)
         {
             g_Calls = Calls{};
             GLuint none = 0, dead = GLuint(-1);
             a.DeleteBuffer(&none);
             a.DeleteBuffer(&dead);
             EXPECT_EQ(none, 0u);
             EXPECT_EQ(dead, GLuint(-1));
             EXPECT_EQ(a.glGetError(), GLenum(GL_NO_ERROR));
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row starts from the resynchronised state and so doesn't depend on the rows before
        // it. The counters are reset after this call because the resynchronisation itself sends
        // state.
        m_Device->InvalidateState();
        g_Calls = Calls{};
        row.run(*m_Device, api);
    }
    // The last row's state is dropped too, before the error check at the end.
    m_Device->InvalidateState();
    EXPECT_TRUE(CheckGLError(api, "cache edges", __FILE__, __LINE__));
}

// After a resynchronisation the default state objects are current: a device
// that is given no states draws with them.
TEST_F(StateCacheBindingsGLESTest, AResynchronisationMakesTheDefaultStatesCurrent)
{
    GLESApi& api = m_Device->GetApi();
    // The checks below ask the driver, not the cache: after this call the defaults must really
    // have been sent.
    m_Device->InvalidateState();
    EXPECT_TRUE(api.glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(api.GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(api.GetInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_FALSE(api.glIsEnabled(GL_BLEND));
    EXPECT_FALSE(api.glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(api.GetInteger(GL_STENCIL_WRITEMASK), 0xFF);
    EXPECT_TRUE(api.glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(api.GetInteger(GL_CULL_FACE_MODE), GL_BACK);
    // Setting the defaults again sends nothing: they are current.
    g_Calls = Calls{};
    // Both states are built from untouched descriptions. If the cache did not treat them as the
    // ones already current, the counters below would show the calls.
    m_Device->SetStencilState(m_Device->CreateStencilState(StencilStateDesc{}), 0);
    m_Device->SetRasterState(m_Device->CreateRasterState(RasterStateDesc{}));
    EXPECT_EQ(g_Calls.stencilFuncs + g_Calls.stencilOps + g_Calls.cullFaces, 0);
    EXPECT_TRUE(g_Calls.switches.empty());
}

// Reads a buffer's bytes back through a read mapping.
std::vector<uint8_t> ReadBuffer(GLESApi& api, GLuint buffer, size_t size)
{
    std::vector<uint8_t> bytes(size, 0xEE);
    if (const void* p = api.MapBufferRange(buffer, kGLBindingCopyWrite, 0, GLsizeiptr(size), GL_MAP_READ_BIT))
    {
        std::memcpy(bytes.data(), p, size);
        api.UnmapBuffer(buffer, kGLBindingCopyWrite);
    }
    return bytes;
}

// Compute-buffer transfers bind the copy points too: an upload or a copy
// after any of them must still reach its own buffer.
TEST_F(StateCacheBindingsGLESTest, UploadsAndCopiesAfterComputeBufferWorkReachTheirBuffer)
{
    if (!(GetGfxCaps().shaderCaps & 0x4000))
        GTEST_SKIP() << "no compute on this context";
    GLESApi& api = m_Device->GetApi();
    GfxDevice& device = *m_Device;
    struct Row
    {
        // Each operation gets two compute buffers, one without and one with a counter, and uses
        // those it needs.
        const char* name;
        void (*operation)(GfxDevice&, ComputeBufferID plain, ComputeBufferID counted);
    };
    const Row rows[] = {
        {"set data",
         [](GfxDevice& d, ComputeBufferID plain, ComputeBufferID)
         {
             const uint32_t values[4] = {7, 7, 7, 7};
             d.SetComputeBufferData(plain, values, sizeof values, 0);
         }},
        {"get data",
         [](GfxDevice& d, ComputeBufferID plain, ComputeBufferID)
         {
             uint32_t values[4] = {};
             d.GetComputeBufferData(plain, values, sizeof values, 0);
         }},
        {"counter value",
         [](GfxDevice& d, ComputeBufferID, ComputeBufferID counted) { d.SetComputeBufferCounterValue(counted, 5); }},
        {"copy count",
         [](GfxDevice& d, ComputeBufferID plain, ComputeBufferID counted)
         {
             // Only a counter a kernel has bound has a count to copy.
             ComputeResourceBindings bindings;
             bindings.bufferCount = 1;
             bindings.buffers[0] = counted;
             bindings.bufferBindings[0] = 0;
             bindings.bufferCounters[0] = {0, 0};
             d.UpdateComputeResources(bindings);
             d.CopyComputeBufferCount(counted, plain, 0);
         }},
    };
    // Three patterns tell the stages apart: zeros from creation, ones from before the operation,
    // twos from after it.
    const std::vector<uint8_t> zeros(16, 0), ones(16, 1), twos(16, 2);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const ComputeBufferID plain = device.CreateComputeBuffer(16, 4, 0);
        const ComputeBufferID counted = device.CreateComputeBuffer(16, 4, kComputeBufferCounter);
        ASSERT_NE(plain, 0u);
        ASSERT_NE(counted, 0u);
        GLuint buffer = api.CreateBuffer(kGLBindingCopyWrite, 16, zeros.data(), GL_DYNAMIC_DRAW);
        GLuint copy = api.CreateBuffer(kGLBindingCopyWrite, 16, zeros.data(), GL_DYNAMIC_DRAW);
        // Both copy points now hold `buffer` in the shadow.
        api.BufferSubData(buffer, kGLBindingCopyWrite, 0, 16, ones.data());
        api.CopyBufferSubData(buffer, copy, 0, 0, 16);
        // The copy has just put its destination on the write point. Uploading once more brings
        // `buffer` back there, while the read point still has it as the source.
        api.BufferSubData(buffer, kGLBindingCopyWrite, 0, 16, ones.data());
        row.operation(device, plain, counted);
        // If the operation had rebound a copy point without the cache knowing, this upload would
        // skip its bind and write into the compute buffer, and `buffer` would keep its ones.
        api.BufferSubData(buffer, kGLBindingCopyWrite, 0, 16, twos.data());
        EXPECT_EQ(api.glGetError(), GLenum(GL_NO_ERROR)) << "upload";
        // Tests the read point in the same way: a stale record would copy from some other buffer,
        // and `copy` would not receive the twos.
        api.CopyBufferSubData(buffer, copy, 0, 0, 16);
        EXPECT_EQ(api.glGetError(), GLenum(GL_NO_ERROR)) << "copy";
        EXPECT_EQ(ReadBuffer(api, buffer, 16), twos);
        EXPECT_EQ(ReadBuffer(api, copy, 16), twos);
        api.DeleteBuffer(&buffer);
        api.DeleteBuffer(&copy);
        device.DestroyComputeBuffer(plain);
        device.DestroyComputeBuffer(counted);
        // glGetError hands out one recorded error at a time, so the loop drains what is left and
        // the next row starts without errors.
        while (api.glGetError() != GL_NO_ERROR)
        {
        }
    }
}

TEST_F(StateCacheBindingsGLESTest, SamplerObjectsAreMadeOncePerKeyAndLargeKeysBindNone)
{
    if (!(GetGfxCaps().shaderCaps & 0x4000) || !GetGfxCaps().gles.hasSamplerObjects)
        GTEST_SKIP() << "sampler objects are bound only with compute shaders";
    // A state of its own rather than the device's: its sampler objects start out empty, so the
    // first key has to create one, and they are released at the end of the test.
    DeviceStateGLES state(m_Device->GetApi());
    GLESApi& api = m_Device->GetApi();
    GLuint textures[2] = {};
    api.glGenTextures(2, textures);
    // Bilinear (1), wrap U clamp (1), wrap V mirror (2), wrap W mirror once (3).
    const int key = 1 | (1 << 2) | (2 << 4) | (3 << 6);
    SetDeviceTexture(state, textures[0], GL_TEXTURE_2D, 3, key);
    EXPECT_EQ(g_Calls.genSamplers, 1);
    // Where the context can't mirror once, plain mirroring is expected in its place.
    const GLint mirrorOnce = GetGfxCaps().hasMirrorOnceWrap ? GLint(GL_MIRROR_CLAMP_TO_EDGE_EXT) : GL_MIRRORED_REPEAT;
    std::vector<std::pair<GLenum, GLint>> parameters = {{GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                                        {GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT}};
    // The third wrap mode goes out only where 3D textures exist, and it comes before the filters,
    // as the lists are compared in order.
    if (GetGfxCaps().has3DTextures)
        parameters.push_back({GL_TEXTURE_WRAP_R, mirrorOnce});
    // Bilinear minifies without a mipmap filter.
    parameters.push_back({GL_TEXTURE_MAG_FILTER, GL_LINEAR});
    parameters.push_back({GL_TEXTURE_MIN_FILTER, GL_LINEAR});
    EXPECT_EQ(g_Calls.samplerParameters, parameters);
    ASSERT_EQ(g_Calls.samplerBindings.size(), 1u);
    EXPECT_EQ(g_Calls.samplerBindings[0].first, 3u);
    const GLuint sampler = g_Calls.samplerBindings[0].second;
    EXPECT_NE(sampler, 0u);
    // One more than the highest unit used: unit 3 gives 4.
    EXPECT_EQ(state.unitsInUse, 4);

    // The same key on another unit reuses the object; again on the same unit binds nothing.
    g_Calls = Calls{};
    // The first call binds the existing sampler to unit 5 without creating or configuring
    // anything; the second finds it already there. Together they leave exactly one recorded bind.
    SetDeviceTexture(state, textures[1], GL_TEXTURE_2D, 5, key);
    SetDeviceTexture(state, textures[1], GL_TEXTURE_2D, 5, key);
    EXPECT_EQ(g_Calls.genSamplers, 0);
    const std::vector<std::pair<GLuint, GLuint>> reused = {{5, sampler}};
    EXPECT_EQ(g_Calls.samplerBindings, reused);
    // A key of 512 or more selects no sampler object.
    g_Calls = Calls{};
    SetDeviceTexture(state, textures[1], GL_TEXTURE_2D, 5, kGLESNoSamplerKey);
    // Sampler 0 is bound instead, so the unit goes back to the texture's own parameters and the
    // earlier sampler doesn't stay in effect.
    const std::vector<std::pair<GLuint, GLuint>> none = {{5, 0}};
    EXPECT_EQ(g_Calls.samplerBindings, none);
    EXPECT_EQ(g_Calls.genSamplers, 0);
    // The samplers belong to the local state, so they are released here, while the API is still in
    // use.
    ReleaseDeviceSamplers(state);
    api.DeleteTexture(&textures[0]);
    api.DeleteTexture(&textures[1]);
}

TEST_F(StateCacheBindingsGLESTest, TextureSettingsReachTheirParameters)
{
    const TextureID id = GfxDevice::CreateTextureID();
    const uint8_t texels[16] = {};
    m_Device->UploadTexture2D(id, kTexDim2D, texels, sizeof texels, 2, 2, GetGraphicsFormat(kTexFormatRGBA32, false), 1,
                              0);
    TextureSamplerDesc params;
    params.filterMode = kTexFilterTrilinear;
    params.wrapU = kTexWrapRepeat;
    params.wrapV = kTexWrapMirror;
    params.wrapW = 3; // mirror once
    params.anisoLevel = 4;
    m_Device->SetTextureParams(id, kTexDim2D, params);
    GLESApi& api = m_Device->GetApi();
    // glGetTexParameteriv reads the texture bound to the active unit, so the device's texture is
    // bound to unit 0 before any query.
    api.BindTexture(0, GLuint(m_Device->GetNativeTexturePointer(id)), GL_TEXTURE_2D);
    auto get = [&](GLenum p)
    {
        GLint v = 0;
        api.glGetTexParameteriv(GL_TEXTURE_2D, p, &v);
        return v;
    };
    const GraphicsCaps& caps = GetGfxCaps();
    EXPECT_EQ(get(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(get(GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_EQ(get(GL_TEXTURE_WRAP_R), caps.hasMirrorOnceWrap ? GLint(GL_MIRROR_CLAMP_TO_EDGE_EXT) : GL_MIRRORED_REPEAT);
    // Trilinear on a texture without mips minifies linearly.
    EXPECT_EQ(get(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(get(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    if (caps.maxAnisotropy > 1)
    {
        // The requested level 4 is limited to what the context allows: a maximum of 2 gives 2, a
        // maximum of 16 gives 4.
        EXPECT_EQ(get(GL_TEXTURE_MAX_ANISOTROPY_EXT), caps.maxAnisotropy < 4 ? caps.maxAnisotropy : 4);
    }
    m_Device->DeleteTexture(id);
}
// The sampler record's own fields decide what the texture gets: the record's
// has-mip-map flag (not the levels the texture holds) picks the minifying
// filter, its shadow sampling mode the depth comparison (0 on, 1 off, 2
// untouched), and its mip bias goes out where the level has one.
TEST_F(StateCacheBindingsGLESTest, TheSamplerRecordsMipsComparisonAndBiasReachTheTexture)
{
    const TextureID id = GfxDevice::CreateTextureID();
    // Three RGBA levels of 4x4, 2x2 and 1x1 texels: 64 + 16 + 4 = 84 bytes. The texture has these
    // mips in every case below, so a change of filter can come only from the record's flag.
    const uint8_t texels[4 * 4 * 4 + 2 * 2 * 4 + 4] = {};
    m_Device->UploadTexture2D(id, kTexDim2D, texels, sizeof texels, 4, 4, GetGraphicsFormat(kTexFormatRGBA32, false), 3,
                              0);
    GLESApi& api = m_Device->GetApi();
    auto get = [&](GLenum p)
    {
        // Bound again for each query, so the result doesn't depend on what the settings call left
        // bound.
        api.BindTexture(0, GLuint(m_Device->GetNativeTexturePointer(id)), GL_TEXTURE_2D);
        GLint v = 0;
        api.glGetTexParameteriv(GL_TEXTURE_2D, p, &v);
        return v;
    };
    struct Case
    {
        const char* name;
        uint8_t hasMipMap;
        int32_t shadowMode;
        GLint minFilter;
        GLint compareMode; // after the settings
    };
    // Starting from comparison off; the third row keeps what the second set.
    const Case cases[] = {
        {"mips, comparison on", 1, 0, GL_LINEAR_MIPMAP_LINEAR, GL_COMPARE_REF_TO_TEXTURE},
        {"no mips, comparison off", 0, 1, GL_LINEAR, GL_NONE},
        {"mips, comparison untouched", 1, 2, GL_LINEAR_MIPMAP_LINEAR, GL_NONE},
        {"no mips, comparison on", 0, 0, GL_LINEAR, GL_COMPARE_REF_TO_TEXTURE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureSamplerDesc desc;
        desc.filterMode = kTexFilterTrilinear;
        desc.hasMipMap = c.hasMipMap;
        desc.shadowSamplingMode = c.shadowMode;
        m_Device->SetTextureParams(id, kTexDim2D, desc);
        EXPECT_EQ(get(GL_TEXTURE_MIN_FILTER), c.minFilter);
        if (GetGfxCaps().hasShadowSamplers)
        {
            EXPECT_EQ(get(GL_TEXTURE_COMPARE_MODE), c.compareMode);
        }
    }
    // The mip bias is a desktop parameter: sent on a desktop level only.
    TextureSamplerDesc biased;
    biased.mipBias = -1.25f;
    // Setting parameters in the cases above may have filled the list, which is not gated by
    // g_Counting, so it is emptied right before the measured call.
    g_FloatParameters.clear();
    m_Device->SetTextureParams(id, kTexDim2D, biased);
    EXPECT_TRUE(g_FloatParameters.empty());
    // Switches the API's tables to a desktop level while the GL context stays what it was. The
    // same call that sent no float parameter before now sends exactly one, with the bias
    // unchanged.
    api.InitTranslation(GetGfxCaps(), 5);
    m_Device->SetTextureParams(id, kTexDim2D, biased);
    EXPECT_EQ(g_FloatParameters, (std::vector<std::pair<GLenum, float>>{{GLenum(0x8501), -1.25f}}));
    // OpenGL ES has no mip bias parameter: the driver's refusal is not the test's.
    while (api.glGetError() != GL_NO_ERROR)
    {
    }
    api.InitTranslation(GetGfxCaps(), api.GetLevel());
    m_Device->DeleteTexture(id);
}
TEST_F(StateCacheBindingsGLESTest, WithoutSeparateTargetsOneBindingServesDrawingAndReading)
{
    GLESApi& api = m_Device->GetApi();
    const GLuint back = api.GetFramebufferBinding(0);
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    // Separate targets: the read binding alone changes.
    api.BindFramebuffer(1, framebuffer);
    EXPECT_EQ(api.GetFramebufferBinding(1), framebuffer);
    EXPECT_EQ(api.GetFramebufferBinding(0), back);
    // Puts the read binding back, so both bindings are `back` again before the separate targets
    // are taken away.
    api.BindFramebuffer(1, back);
    // A changed copy of the capabilities: the global ones stay as they are, and the driver itself
    // still has both targets, so the queries below show what the API really bound.
    GraphicsCaps single = GetGfxCaps();
    single.gles.hasSeparateReadDrawFramebuffers = false;
    api.InitTranslation(single, api.GetLevel());
    api.BindFramebuffer(1, framebuffer);
    EXPECT_EQ(api.GetFramebufferBinding(0), framebuffer) << "the read binding is the draw binding too";
    EXPECT_EQ(api.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(framebuffer));
    // Deleting it rebinds the fallback on both.
    api.DeleteFramebuffer(&framebuffer, back);
    EXPECT_EQ(api.GetFramebufferBinding(0), back);
    EXPECT_EQ(api.GetFramebufferBinding(1), back);
    EXPECT_EQ(api.GetInteger(GL_READ_FRAMEBUFFER_BINDING), GLint(back));
    api.InitTranslation(GetGfxCaps(), api.GetLevel());
}

TEST_F(StateCacheBindingsGLESTest, AProgramWithTessellationSetsItsPatchSize)
{
    GLESApi& api = m_Device->GetApi();
    if (!api.GetFeatures().tessellation)
        GTEST_SKIP() << "no tessellation on this context";
    // A separate state object, so the program changes made here are not mixed with the device's
    // own record.
    DeviceStateGLES state(api);
    GpuProgram* linked = MakeProgram(*m_Device, GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
out highp vec4 c;
void main() { c = vec4(1.0); }
#endif
)");
    ASSERT_NE(linked, nullptr);
    const GLuint program = static_cast<GlslGpuProgramGLES*>(linked)->GetProgramName();
    // Linking left the program bound: bind none first, as the flag goes with a change of program.
    SetProgramState(state, 0, false, 0, 0);
    // The flag and the patch size come together: with tessellation set, 3 is sent as the number of
    // patch vertices.
    SetProgramState(state, program, true, 3, 0);
    EXPECT_TRUE(api.ProgramHasTessellation());
    EXPECT_EQ(g_Calls.patchParameters, 1);
    EXPECT_EQ(api.GetInteger(GL_PATCH_VERTICES), 3);
    // Without the flag the patch size is left alone.
    SetProgramState(state, 0, false, 4, 0);
    EXPECT_FALSE(api.ProgramHasTessellation());
    EXPECT_EQ(g_Calls.patchParameters, 1);
    m_Device->DestroyGpuProgram(linked);
    EXPECT_TRUE(CheckGLError(api, "program state", __FILE__, __LINE__));
}
TEST_F(StateCacheBindingsGLESTest, SwizzlesAndSRGBDecodingReachTheTexture)
{
    GLESApi& api = m_Device->GetApi();
    GLuint texture = api.GenTexture();
    api.BindTexture(0, texture, GL_TEXTURE_2D);
    // Red and blue change places, so a mapping that passed its sources straight through would fail
    // on both.
    const int sources[4] = {2, 1, 0, 5}; // blue, green, red, one
    api.SetTextureSwizzle(GL_TEXTURE_2D, sources);
    auto get = [&](GLenum p)
    {
        GLint v = 0;
        api.glGetTexParameteriv(GL_TEXTURE_2D, p, &v);
        return v;
    };
    EXPECT_EQ(get(GL_TEXTURE_SWIZZLE_R), GL_BLUE);
    EXPECT_EQ(get(GL_TEXTURE_SWIZZLE_G), GL_GREEN);
    EXPECT_EQ(get(GL_TEXTURE_SWIZZLE_B), GL_RED);
    EXPECT_EQ(get(GL_TEXTURE_SWIZZLE_A), GL_ONE);
    if (GetGfxCaps().gles.hasTextureSRGBDecode)
    {
        GLESSamplingSettings settings;
        // Skipping is tested first because a new texture decodes by default; turning decoding on
        // afterwards is then a visible change.
        api.ApplySamplerSettings(GL_TEXTURE_2D, settings, false);
        EXPECT_EQ(get(GL_TEXTURE_SRGB_DECODE_EXT), GL_SKIP_DECODE_EXT);
        api.ApplySamplerSettings(GL_TEXTURE_2D, settings, true);
        EXPECT_EQ(get(GL_TEXTURE_SRGB_DECODE_EXT), GL_DECODE_EXT);
    }
    // Comparison 0 turns shadow comparison on with less-or-equal; 1 turns it off.
    if (GetGfxCaps().hasShadowSamplers)
    {
        GLESSamplingSettings settings;
        // Comparison goes on before it goes off for the same reason: GL_NONE is a texture's
        // initial mode and would prove nothing on its own.
        settings.comparison = 0;
        api.ApplySamplerSettings(GL_TEXTURE_2D, settings, true);
        EXPECT_EQ(get(GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
        EXPECT_EQ(get(GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
        settings.comparison = 1;
        api.ApplySamplerSettings(GL_TEXTURE_2D, settings, true);
        EXPECT_EQ(get(GL_TEXTURE_COMPARE_MODE), GL_NONE);
    }
    api.DeleteTexture(&texture);
    EXPECT_TRUE(CheckGLError(api, "swizzles", __FILE__, __LINE__));
}
TEST_F(StateCacheBindingsGLESTest, DesktopLevelsSendPolygonModeOnEveryChangeAndTheMipBias)
{
    GLESApi& api = m_Device->GetApi();
    // An OpenGL ES level has no polygon modes: nothing is sent.
    g_PolygonModes.clear();
    // This call must not leave line mode remembered as sent: the first call on the desktop level
    // below asks for the same mode and still has to reach the driver.
    api.SetPolygonMode(true);
    EXPECT_TRUE(g_PolygonModes.empty());
    // The tables and features of a desktop level (3.2) over the same context.
    api.InitTranslation(GetGfxCaps(), 5);
    api.SetPolygonMode(true);
    // The repeat sends nothing, so the list holds a single entry for the two calls.
    api.SetPolygonMode(true);
    const GLenum kLine = 0x1B01, kFill = 0x1B02;
    EXPECT_EQ(g_PolygonModes, (std::vector<GLenum>{kLine}));
    ASSERT_FALSE(g_Calls.switches.empty());
    // The counters have been running since the set-up, so only the newest switch is checked here.
    // They are reset before the change back, where the exact number is compared.
    EXPECT_EQ(g_Calls.switches.back(), (std::pair<bool, GLenum>{true, GLenum(0x2A02)})) << "line offsets on";
    g_Calls = Calls{};
    api.SetPolygonMode(false);
    EXPECT_EQ(g_PolygonModes, (std::vector<GLenum>{kLine, kFill}));
    ASSERT_EQ(g_Calls.switches.size(), 1u);
    EXPECT_EQ(g_Calls.switches[0], (std::pair<bool, GLenum>{false, GLenum(0x2A02)}));
    // The mip bias is a desktop parameter.
    GLuint texture = api.GenTexture();
    api.BindTexture(0, texture, GL_TEXTURE_2D);
    g_FloatParameters.clear();
    GLESSamplingSettings settings;
    settings.mipBias = -0.5f;
    api.ApplySamplerSettings(GL_TEXTURE_2D, settings, true);
    EXPECT_EQ(g_FloatParameters, (std::vector<std::pair<GLenum, float>>{{GLenum(0x8501), -0.5f}}));
    api.DeleteTexture(&texture);
    // OpenGL ES has no line offsets: the driver's refusal is not the test's.
    while (api.glGetError() != GL_NO_ERROR)
    {
    }
    api.InitTranslation(GetGfxCaps(), api.GetLevel());
}
TEST_F(StateCacheBindingsGLESTest, ATextureMadeOutsideTheDeviceBindsWithItsDimensionsTarget)
{
    GLESApi& api = m_Device->GetApi();
    GLuint cube = api.GenTexture();
    api.BindTexture(0, cube, GL_TEXTURE_CUBE_MAP);
    // The six face targets have consecutive enum values, so the face number can be added to the
    // first. Passing null allocates the 2x2 faces without filling them.
    for (int face = 0; face < 6; ++face)
        api.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
    // Unbinds the cube, so what is found on unit 2 later can only come from SetTextures.
    api.BindTexture(0, 0, GL_TEXTURE_CUBE_MAP);
    const TextureID id = GfxDevice::CreateTextureID();
    // The device learns the dimension from this call, since it did not create the texture, and
    // needs it to choose the binding target.
    m_Device->RegisterNativeTexture(id, cube, kTexDimCUBE);
    GfxTextureParam param;
    param.samplerUnit = 2;
    param.textureID = id;
    param.dimension = kTexDimCUBE;
    m_Device->SetTextures(kShaderFragment, 1, &param);
    // Binding queries answer for the active unit, so unit 2 is made active first.
    api.ActiveTexture(2);
    EXPECT_EQ(api.GetInteger(GL_TEXTURE_BINDING_CUBE_MAP), GLint(cube));
    // Nothing may have gone to the 2D target; a device that assumed 2D for a foreign texture would
    // show up here.
    EXPECT_EQ(api.GetInteger(GL_TEXTURE_BINDING_2D), 0);
    // Unregistering ends the device's use of the ID. The GL texture still belongs to the test,
    // which deletes it itself.
    m_Device->UnregisterNativeTexture(id);
    api.DeleteTexture(&cube);
    EXPECT_TRUE(CheckGLError(api, "native texture", __FILE__, __LINE__));
}
} // namespace

namespace
{
// Framebuffers and vertex arrays belong to the context that made them: made
// under one identity and bound under another they bind as 0xFFFFFFFF (a
// framebuffer name OpenGL ES makes on first bind; a vertex array name it
// refuses, the binding staying as it was); name 0 binds as 0 under any
// identity; back on its own identity the name binds as itself.
TEST_F(StateCacheBindingsGLESTest, NamesMadeOnAnotherContextBindAsNoName)
{
    GLESApi& api = m_Device->GetApi();
    const uint64_t own = api.GetCurrentContext();
    // Simply a different number: only the identity the API compares names with changes, so the
    // driver can still be queried as before.
    const uint64_t other = own + 0x1000;
    const GLESContextName framebuffer = api.GenFramebuffer();
    const GLESContextName vertexArray = api.GenVertexArray();
    EXPECT_EQ(framebuffer.context, own);
    EXPECT_EQ(vertexArray.context, own);
    ASSERT_NE(framebuffer.name, 0u);
    // Saved for two uses: as the expected result where a bind is refused, and as the state to go
    // back to at the end of the test.
    const GLint drawBefore = api.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    const GLint arrayBefore = api.GetInteger(GL_VERTEX_ARRAY_BINDING);
    while (api.glGetError() != GL_NO_ERROR)
    {
    }

    // A refused identity must leave the current one in place, otherwise the names made above would
    // already count as foreign.
    EXPECT_FALSE(api.SetCurrentContext(kGLESDeadContext)) << "the dead identity is refused";
    EXPECT_EQ(api.GetCurrentContext(), own);
    ASSERT_TRUE(api.SetCurrentContext(other));
    struct Row
    {
        const char* name;
        std::function<void()> bind;
        GLenum query;
        GLint expected;
        GLenum error;
    };
    // The rows run in this order on purpose: the first leaves 0xFFFFFFFF bound for drawing, so the
    // 0 expected by the last is a real change.
    const Row rows[] = {
        {"another context's framebuffer", [&] { api.BindFramebuffer(0, framebuffer); }, GL_DRAW_FRAMEBUFFER_BINDING,
         GLint(0xFFFFFFFFu), GL_NO_ERROR},
        {"another context's vertex array", [&] { api.BindVertexArray(vertexArray); }, GL_VERTEX_ARRAY_BINDING,
         arrayBefore, GL_INVALID_OPERATION},
        {"framebuffer 0 of another context",
         [&] {
             api.BindFramebuffer(0, GLESContextName{0, own});
         },
         GL_DRAW_FRAMEBUFFER_BINDING, 0, GL_NO_ERROR},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.bind();
        // The error is read before the binding is queried, so it belongs to the bind alone, and
        // reading it clears it for the next row.
        EXPECT_EQ(api.glGetError(), row.error);
        EXPECT_EQ(api.GetInteger(row.query), row.expected);
    }
    EXPECT_FALSE(api.IsVertexArray(vertexArray)) << "tested as 0xFFFFFFFF";

    ASSERT_TRUE(api.SetCurrentContext(own));
    // A context switch comes with a resynchronisation of the cache; here the
    // bindings go through name 0 instead.
    api.BindVertexArray(GLESContextName{0, own});
    // Under its own identity the same pair of name and context works again: going through another
    // identity did not damage it.
    api.BindFramebuffer(0, framebuffer);
    api.BindVertexArray(vertexArray);
    EXPECT_EQ(api.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(api.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), GLint(framebuffer.name));
    EXPECT_EQ(api.GetInteger(GL_VERTEX_ARRAY_BINDING), GLint(vertexArray.name));
    EXPECT_TRUE(api.IsVertexArray(vertexArray));
    // A copy, because the deletion overwrites its argument with the dead name.
    GLESContextName doomed = framebuffer;
    api.DeleteFramebuffer(&doomed, GLuint(drawBefore));
    EXPECT_EQ(doomed, kGLESDeadName);
    EXPECT_EQ(api.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), drawBefore) << "the fallback is bound again";
    // The earlier vertex array is bound again before the test's own is deleted; deleting a bound
    // one would make the driver fall back to 0 behind the cache.
    api.BindVertexArray(GLuint(arrayBefore));
    GLuint array = vertexArray.name;
    api.glDeleteVertexArrays(1, &array);
    GLuint stray = 0xFFFFFFFFu; // the one the foreign bind made
    api.glDeleteFramebuffers(1, &stray);
}

// The device's state-dirty flag: raised by the element-array binds that
// reach the driver (a bind, the unbind of a deleted buffer) and by program
// binds; a draw consumes it.
TEST_F(StateCacheBindingsGLESTest, ElementArrayAndProgramBindsDirtyTheDeviceState)
{
    GLESApi& api = m_Device->GetApi();
    // The device's own state, not a local one: the buffer binds made through the API raise the
    // flag on this object.
    DeviceStateGLES& state = m_Device->GetDeviceState();
    const uint8_t zeros[16] = {};
    // Both buffers are made through the copy-write point, so the element-array point is still free
    // of them when the first row binds there.
    GLuint indices = api.CreateBuffer(kGLBindingCopyWrite, 16, zeros, GL_STATIC_DRAW);
    GLuint vertices = api.CreateBuffer(kGLBindingCopyWrite, 16, zeros, GL_STATIC_DRAW);
    struct Row
    {
        const char* name;
        std::function<void()> step;
        bool dirty;
    };
    // The rows build on each other: the second is skipped only because of the first, and the
    // deletion in the fifth needs `indices` to be still bound as the element array.
    const Row rows[] = {
        {"a new element-array buffer", [&] { api.BindBuffer(kGLBindingElementArray, indices); }, true},
        {"the same one again (skipped)", [&] { api.BindBuffer(kGLBindingElementArray, indices); }, false},
        {"an array buffer", [&] { api.BindBuffer(kGLBindingArray, vertices); }, false},
        {"deleting a buffer not bound as element array", [&] { api.DeleteBuffer(&vertices); }, false},
        {"deleting the bound element-array buffer", [&] { api.DeleteBuffer(&indices); }, true},
        {"binding a program", [&] { SetProgramState(state, 0, false, 0, 0); }, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Cleared before each step, so the flag shows what that step alone did.
        state.dirty = false;
        row.step();
        EXPECT_EQ(state.dirty, row.dirty);
    }
    EXPECT_EQ(indices, GLuint(-1));
    EXPECT_EQ(vertices, GLuint(-1));
    m_Device->InvalidateState();
    EXPECT_TRUE(state.dirty) << "a resynchronisation dirties it";
}

// A resynchronisation unbinds every indexed uniform-buffer binding in the
// driver, so no block reads a buffer bound before it.
TEST_F(StateCacheBindingsGLESTest, AResynchronisationUnbindsTheUniformBufferBindings)
{
    GLESApi& api = m_Device->GetApi();
    if (!GetGfxCaps().gles.hasUniformBuffers || !api.glGetIntegeri_v)
        GTEST_SKIP() << "no uniform buffers";
    const uint8_t zeros[64] = {};
    GLuint buffer = api.CreateBuffer(kGLBindingCopyWrite, 64, zeros, GL_DYNAMIC_DRAW);
    // The indices have gaps between them, so a reset that stopped at the first unbound one would
    // leave 2 or 5 behind.
    for (GLuint index : {0u, 2u, 5u})
        api.BindUniformBufferBase(int(index), buffer);
    GLint bound = 0;
    // Makes sure the bind really reached the driver; otherwise finding 0 after the
    // resynchronisation would show nothing.
    api.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 2, &bound);
    ASSERT_EQ(GLuint(bound), buffer);
    m_Device->InvalidateState();
    for (GLuint index : {0u, 2u, 5u})
    {
        // Starts at -1, so a query that writes nothing is not taken for an unbound index.
        bound = -1;
        api.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, index, &bound);
        EXPECT_EQ(bound, 0) << "index " << index;
    }
    api.DeleteBuffer(&buffer);
}
} // namespace
