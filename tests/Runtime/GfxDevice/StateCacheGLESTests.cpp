// The state cache counted through the resolver: repeated settings reach the
// driver once, and a resynchronisation sends each state exactly once.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
// Eleven OpenGL ES entry points are wrapped so that a call adds to one shared record and then goes
// on to the driver. The fixture hands the wrappers to the device through its resolver, and the
// tests set states through the device or its API layer and compare how many calls came out. Device
// setup and the preparing calls are counted too, so a test clears the record just before the calls
// it measures. Because the wrappers forward, values read back with GetInteger are the driver's
// own.
struct CallCounts
{
    // A counter added here must be added to Total as well, or the checks for zero calls will not
    // notice it.
    int enable = 0, disable = 0, depthFunc = 0, depthMask = 0, blendFunc = 0, colorMask = 0, useProgram = 0,
        bindTexture = 0, activeTexture = 0, frontFace = 0, cullFace = 0;
};
// Assigning CallCounts{} clears every field through the default initialisers. The fixture does not
// clear it between tests.
CallCounts g_Counts;

// The wrappers forward through these pointers without testing them for null, so each must be
// filled before its wrapper first runs. The hook table pairs each pointer with its wrapper.
PFNGLENABLEPROC g_Enable;
PFNGLDISABLEPROC g_Disable;
PFNGLDEPTHFUNCPROC g_DepthFunc;
PFNGLDEPTHMASKPROC g_DepthMask;
PFNGLBLENDFUNCSEPARATEPROC g_BlendFunc;
PFNGLCOLORMASKPROC g_ColorMask;
PFNGLUSEPROGRAMPROC g_UseProgram;
PFNGLBINDTEXTUREPROC g_BindTexture;
PFNGLACTIVETEXTUREPROC g_ActiveTexture;
PFNGLFRONTFACEPROC g_FrontFace;
PFNGLCULLFACEPROC g_CullFace;

// The signature and GL_APIENTRY must match the driver's function type, because the wrapper's
// address is called in its place.
void GL_APIENTRY CountEnable(GLenum c)
{
    ++g_Counts.enable;
    g_Enable(c);
}
void GL_APIENTRY CountDisable(GLenum c)
{
    ++g_Counts.disable;
    g_Disable(c);
}
void GL_APIENTRY CountDepthFunc(GLenum f)
{
    ++g_Counts.depthFunc;
    g_DepthFunc(f);
}
void GL_APIENTRY CountDepthMask(GLboolean m)
{
    ++g_Counts.depthMask;
    g_DepthMask(m);
}
// One call counts once, although it carries both the colour and the alpha factors.
void GL_APIENTRY CountBlendFunc(GLenum a, GLenum b, GLenum c, GLenum d)
{
    ++g_Counts.blendFunc;
    g_BlendFunc(a, b, c, d);
}
void GL_APIENTRY CountColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
{
    ++g_Counts.colorMask;
    g_ColorMask(r, g, b, a);
}
void GL_APIENTRY CountUseProgram(GLuint p)
{
    ++g_Counts.useProgram;
    g_UseProgram(p);
}
void GL_APIENTRY CountBindTexture(GLenum t, GLuint n)
{
    ++g_Counts.bindTexture;
    g_BindTexture(t, n);
}
void GL_APIENTRY CountActiveTexture(GLenum u)
{
    ++g_Counts.activeTexture;
    g_ActiveTexture(u);
}
void GL_APIENTRY CountFrontFace(GLenum f)
{
    ++g_Counts.frontFace;
    g_FrontFace(f);
}
void GL_APIENTRY CountCullFace(GLenum f)
{
    ++g_Counts.cullFace;
    g_CullFace(f);
}

// The entry points the suite counts (or fakes).
const GlProcHook kCounted[] = {
    {"glEnable", WrapInto<g_Enable, &CountEnable>},
    {"glDisable", WrapInto<g_Disable, &CountDisable>},
    {"glDepthFunc", WrapInto<g_DepthFunc, &CountDepthFunc>},
    {"glDepthMask", WrapInto<g_DepthMask, &CountDepthMask>},
    {"glBlendFuncSeparate", WrapInto<g_BlendFunc, &CountBlendFunc>},
    {"glColorMask", WrapInto<g_ColorMask, &CountColorMask>},
    {"glUseProgram", WrapInto<g_UseProgram, &CountUseProgram>},
    {"glBindTexture", WrapInto<g_BindTexture, &CountBindTexture>},
    {"glActiveTexture", WrapInto<g_ActiveTexture, &CountActiveTexture>},
    {"glFrontFace", WrapInto<g_FrontFace, &CountFrontFace>},
    {"glCullFace", WrapInto<g_CullFace, &CountCullFace>},
};

// A zero total covers only the hooked entry points. Stencil calls, for instance, are not in the
// table and would go unnoticed.
int Total(const CallCounts& c)
{
    return c.enable + c.disable + c.depthFunc + c.depthMask + c.blendFunc + c.colorMask + c.useProgram + c.bindTexture +
           c.activeTexture + c.frontFace + c.cullFace;
}

const char* kShader = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)";

class StateCacheGLESTest : public GLESDeviceTest
{
protected:
    GLProcResolver Resolver() override { return HookedResolver<kCounted>; }
    // The program is made once per device, so ApplyStates passes the same pointer each time and a
    // repeat needs no glUseProgram.
    void SetUpDevice() override { m_Program = Program(kShader); }
    // Descriptors are rebuilt on each call, so a silent repeat depends on equal descriptors
    // yielding the same state object. Culling, blending and the write mask differ from the
    // defaults, while the depth settings equal them; the resynchronisation test relies on both
    // facts.
    void ApplyStates()
    {
        RasterStateDesc raster;
        raster.cullMode = kCullFront;
        m_Device->SetRasterState(m_Device->CreateRasterState(raster));
        DepthStateDesc depth;
        depth.depthFunc = kFuncLEqual;
        depth.depthWrite = true;
        m_Device->SetDepthState(m_Device->CreateDepthState(depth));
        BlendStateDesc blend;
        blend.renderTarget[0].srcBlend = kBlendSrcAlpha;
        blend.renderTarget[0].dstBlend = kBlendOneMinusSrcAlpha;
        blend.renderTarget[0].writeMask = kColorWriteR | kColorWriteG | kColorWriteB;
        m_Device->SetBlendState(m_Device->CreateBlendState(blend));
        m_Device->SetShaders(m_Program, nullptr, nullptr);
    }
    GpuProgram* m_Program = nullptr;
};

TEST_F(StateCacheGLESTest, RepeatedStatesMakeNoDriverCalls)
{
    // This first pass brings the cache to these states; its calls are discarded by the reset that
    // follows.
    ApplyStates();
    g_Counts = CallCounts{};
    ApplyStates();
    ApplyStates();
    EXPECT_EQ(Total(g_Counts), 0);

    // Equal descriptors built afresh are the same objects: still nothing.
    DepthStateDesc depth;
    depth.depthFunc = kFuncLEqual;
    depth.depthWrite = true;
    m_Device->SetDepthState(m_Device->CreateDepthState(depth));
    EXPECT_EQ(Total(g_Counts), 0);

    // A changed compare function sends only that.
    depth.depthFunc = kFuncGreater;
    // No reset is needed before this call, since the total was just shown to be zero.
    m_Device->SetDepthState(m_Device->CreateDepthState(depth));
    EXPECT_EQ(g_Counts.depthFunc, 1);
    EXPECT_EQ(g_Counts.depthMask, 0);
    EXPECT_EQ(Total(g_Counts), 1);
}

TEST_F(StateCacheGLESTest, TextureBindingsActivateUnitsOnlyWhenNeeded)
{
    GLESApi& api = m_Device->GetApi();
    GLuint names[2] = {};
    api.glGenTextures(2, names);
    api.BindTexture(0, names[0], GL_TEXTURE_2D);
    g_Counts = CallCounts{};
    api.BindTexture(0, names[0], GL_TEXTURE_2D);
    EXPECT_EQ(Total(g_Counts), 0) << "already bound on the active unit";
    // Bindings belong to a unit, so a texture already bound on unit 0 still needs a unit switch
    // and a bind on unit 3.
    api.BindTexture(3, names[0], GL_TEXTURE_2D);
    EXPECT_EQ(g_Counts.activeTexture, 1);
    EXPECT_EQ(g_Counts.bindTexture, 1);
    api.BindTexture(3, names[1], GL_TEXTURE_2D);
    EXPECT_EQ(g_Counts.activeTexture, 1) << "unit 3 is active already";
    EXPECT_EQ(g_Counts.bindTexture, 2);
    // Deleting a texture bound on units 0 and 3 rebinds 0 on both and leaves unit 3 active.
    api.BindTexture(0, names[1], GL_TEXTURE_2D);
    // Unit 3 must come last: it is then the active unit, which the check after the deletion
    // depends on.
    api.BindTexture(3, names[1], GL_TEXTURE_2D);
    g_Counts = CallCounts{};
    GLuint doomed = names[1];
    // A copy of the name is passed because the call overwrites it, here with -1.
    api.DeleteTexture(&doomed);
    EXPECT_EQ(doomed, GLuint(-1));
    EXPECT_EQ(g_Counts.bindTexture, 2);
    g_Counts = CallCounts{};
    // Silence here proves two things at once: a different active unit would cost a
    // glActiveTexture, and a different cached binding a glBindTexture.
    api.BindTexture(3, 0, GL_TEXTURE_2D);
    EXPECT_EQ(Total(g_Counts), 0) << "unit 3 active with 0 bound";
    api.DeleteTexture(&names[0]);
}

TEST_F(StateCacheGLESTest, AResynchronisationSendsEachStateOnce)
{
    ApplyStates();
    g_Counts = CallCounts{};
    m_Device->InvalidateState();
    // The resynchronisation leaves depth off (always, no writes); the default
    // depth state made current after it compares less-or-equal and writes.
    EXPECT_EQ(g_Counts.depthFunc, 2);
    EXPECT_EQ(g_Counts.depthMask, 2);
    // The counts cannot tell which of the two depth settings went last, so the driver itself is
    // asked.
    EXPECT_EQ(m_Device->GetApi().GetInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(m_Device->GetApi().GetInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
    // The default blend, stencil and raster states are what the resynchronisation sent.
    EXPECT_EQ(g_Counts.blendFunc, 1);
    EXPECT_EQ(g_Counts.colorMask, 1);
    EXPECT_EQ(g_Counts.useProgram, 1);
    EXPECT_EQ(g_Counts.frontFace, 1);
    EXPECT_EQ(g_Counts.cullFace, 1);
    // The states asked for again go out again, once; the depth state asked
    // for is the default one, current already.
    g_Counts = CallCounts{};
    ApplyStates();
    EXPECT_EQ(g_Counts.depthFunc, 0);
    EXPECT_EQ(g_Counts.depthMask, 0);
    EXPECT_EQ(g_Counts.blendFunc, 1);
    EXPECT_EQ(g_Counts.colorMask, 1);
    EXPECT_EQ(g_Counts.useProgram, 1);
    EXPECT_EQ(g_Counts.cullFace, 1);
    g_Counts = CallCounts{};
    // A second pass shows that the cache recorded what was just sent again.
    ApplyStates();
    EXPECT_EQ(Total(g_Counts), 0);
}
} // namespace
