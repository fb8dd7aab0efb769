/*
 * Exercises GL contexts on a surfaceless EGL host: opening the driver ahead, looking up GL
 * functions by API level, drawing into a renderbuffer sized from a layer and presenting it, and
 * sharing objects between contexts. GL calls act on the context current on the calling thread, so
 * tests make one current before they draw and release it before it is destroyed or used on another
 * thread. A recording host placed in front of the real one shows how many host contexts a
 * sharegroup costs and in which order they go.
 */
#include "platform/eagl/Context.h"
#include "platform/eagl/EglSurfacelessHost.h"
#include "platform/eagl/GlLoader.h"
#include "platform/quartzcore/Layer.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace plat;
using namespace plat::eagl;

namespace
{
// Pin the software rasteriser and the surfaceless platform before any GL call.
const bool g_Pinned = []
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    return true;
}();

// If the host cannot be opened, the assertion in SetUp stops the test body from running. TearDown
// also removes the present handler, because one set by a test may hold references to that test's
// locals.
class Gl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_Pinned);
        std::string why;
        ASSERT_TRUE(EglSurfacelessHost::Shared()->available(&why)) << why;
    }
    void TearDown() override
    {
        Context::SetCurrent(nullptr);
        Context::SetPresentHandler(nullptr);
    }
};
} // namespace

// Run first in its process, the open on the other thread is still loading
// the driver when the context is asked for: the context waits for it and
// renders. A second call starts nothing more.
TEST(GlOpenedAhead, TheFirstContextAskedForRightAfterWaitsForTheOpenAndRenders)
{
    ASSERT_TRUE(g_Pinned);
    EglSurfacelessHost::OpenAhead();
    EglSurfacelessHost::OpenAhead();
    auto context = Context::Create(3);
    ASSERT_TRUE(context);
    ASSERT_TRUE(Context::SetCurrent(context.get()));
    GLuint fb = 0, rb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // A renderbuffer has no image until it is given storage, and the framebuffer is complete only
    // with one attached.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    // The clear fills the whole 4 by 4 image, so one pixel away from the corner stands for the
    // rest.
    glReadPixels(2, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[3], 255);
    // Deleted while the context is still current, since GL deletes objects of the current context.
    glDeleteRenderbuffers(1, &rb);
    glDeleteFramebuffers(1, &fb);
    Context::SetCurrent(nullptr);
    std::string why;
    EXPECT_TRUE(EglSurfacelessHost::Shared()->available(&why)) << why;
}

TEST_F(Gl, LoaderRefusesEs3NamesOnLevelTwoAndUnknownNamesAlways)
{
    struct Case
    {
        const char* name;
        bool on2, on3;
    };
    // Core functions that came with ES 3 are refused at level 2, while the EXT and APPLE names
    // here resolve at both levels. A name that is made up, belongs to EGL, is a bare suffix or is
    // empty resolves at neither.
    const Case cases[] = {
        {"glClear", true, true},
        {"glBlitFramebuffer", false, true},
        {"glBindVertexArray", false, true},
        {"glInvalidateFramebuffer", false, true},
        {"glDiscardFramebufferEXT", true, true},
        {"glRenderbufferStorageMultisampleAPPLE", true, true},
        {"glResolveMultisampleFramebufferAPPLE", true, true},
        {"glMadeUpFunction", false, false},
        {"eglCreateContext", false, false},
        {"glEXT", false, false},
        {"", false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetGlProcAddress(c.name, 2) != nullptr, c.on2) << c.name;
        EXPECT_EQ(GetGlProcAddress(c.name, 3) != nullptr, c.on3) << c.name;
    }
    EXPECT_EQ(GetGlProcAddress(nullptr, 3), nullptr);
    // The resolver's pointer must come back unchanged. It is compared and not called, so a made-up
    // address will do. Passing null afterwards takes the resolver out again.
    SetProcResolver([](const char*) { return reinterpret_cast<void*>(0x1); });
    EXPECT_EQ(GetGlProcAddress("glClear", 2), reinterpret_cast<void*>(0x1));
    SetProcResolver(nullptr);
}

TEST_F(Gl, LayerBackedRenderbufferIsSizedFromTheLayerAndPresentsItsPixels)
{
    for (int api : {2, 3})
    {
        SCOPED_TRACE(api);
        auto ctx = Context::Create(api);
        ASSERT_TRUE(ctx);
        EXPECT_EQ(ctx->api(), api);
        ca::EAGLLayer layer;
        // 10 by 8 points at a scale of 2 must give 20 by 16 pixels, which the present handler
        // reports below.
        layer.setBounds(cg::MakeRect(0, 0, 10, 8));
        layer.setContentsScale(2);
        GLuint rb = 0, fbo = 0;
        // Storage is asked for with one more condition met each time: first no current context,
        // then no bound renderbuffer, then a layer left at its defaults. It succeeds once the
        // context is current, a renderbuffer is bound and the layer has a size.
        EXPECT_FALSE(ctx->renderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer)) << "not current";
        ASSERT_TRUE(Context::SetCurrent(ctx.get()));
        EXPECT_EQ(Context::Current(), ctx.get());
        EXPECT_FALSE(ctx->renderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer)) << "nothing bound";
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        ca::EAGLLayer empty;
        EXPECT_FALSE(ctx->renderbufferStorageFromDrawable(GL_RENDERBUFFER, &empty));
        EXPECT_FALSE(ctx->presentRenderbuffer(GL_RENDERBUFFER)) << "no storage yet";
        ASSERT_TRUE(ctx->renderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
        // The layer keeps the GL name of the renderbuffer that was given its storage.
        EXPECT_EQ(layer.attachedRenderbuffer(), rb);

        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // The blue value of 0.5 falls between 127 and 128 in eight bits, so it is checked with a
        // tolerance of 1.
        glClearColor(1, 0, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);

        std::vector<uint8_t> pixels;
        int gotW = 0, gotH = 0;
        // The handler has run by the time presentRenderbuffer returns, so its results can be
        // checked straight away. It reads the pixels through a framebuffer binding of its own,
        // which is why the test looks at the binding afterwards.
        Context::SetPresentHandler(
            [&](Context&, uint32_t r, int w, int h)
            {
                gotW = w;
                gotH = h;
                ReadRenderbufferPixels(r, w, h, &pixels);
            });
        ASSERT_TRUE(ctx->presentRenderbuffer(GL_RENDERBUFFER));
        EXPECT_EQ(ctx->presentCount(), 1);
        EXPECT_EQ(gotW, 20);
        EXPECT_EQ(gotH, 16);
        ASSERT_EQ(pixels.size(), 20u * 16u * 4u);
        EXPECT_EQ(pixels[0], 255);
        EXPECT_NEAR(pixels[2], 128, 1);
        // The last byte is the alpha of the last pixel, so a read that stopped short would show
        // here.
        EXPECT_EQ(pixels[pixels.size() - 1], 255);
        GLint readBinding = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
        EXPECT_EQ(GLuint(readBinding), fbo) << "present must restore the read binding";

        // A null drawable detaches the layer, whose recorded name goes back to 0.
        ASSERT_TRUE(ctx->renderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr));
        EXPECT_EQ(layer.attachedRenderbuffer(), 0u);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &rb);
        Context::SetCurrent(nullptr);
    }
}

TEST_F(Gl, SharegroupMembersSeeEachOthersObjectsAcrossThreads)
{
    auto first = Context::Create(3);
    ASSERT_TRUE(first);
    // The second context joins the first one's sharegroup, while stranger is created without one
    // and so must not see the texture.
    auto second = Context::Create(3, first->sharegroup());
    auto stranger = Context::Create(3);
    ASSERT_TRUE(second && stranger);
    ASSERT_TRUE(Context::SetCurrent(first.get()));
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // Generating reserves a name; the first bind creates the texture, and glIsTexture is false
    // before that.
    glBindTexture(GL_TEXTURE_2D, tex);
    // Completes the commands of this context before another thread looks for the texture from a
    // different one.
    glFinish();
    Context::SetCurrent(nullptr);
    first.reset(); // the group outlives its members
    // Both start at the wrong answer, so a thread that did nothing would fail the test.
    bool sharedSees = false, strangerSees = true;
    std::thread t(
        [&]
        {
            Context::SetCurrent(second.get());
            sharedSees = glIsTexture(tex) == GL_TRUE;
            Context::SetCurrent(stranger.get());
            strangerSees = glIsTexture(tex) == GL_TRUE;
            // Leaves no context current on the thread when it ends, so the main thread can destroy
            // them.
            Context::SetCurrent(nullptr);
        });
    t.join();
    EXPECT_TRUE(sharedSees);
    EXPECT_FALSE(strangerSees);
    // API level 1 gets no context.
    EXPECT_EQ(Context::Create(1), nullptr);
}

namespace
{
// Passes every call to the EGL host and records which host contexts were
// made and destroyed, in order.
class RecordingHost final : public GlHost
{
public:
    // The result is recorded even if it is null, so the size of made counts requests.
    void* createContext(int api, void* shareWith) override
    {
        void* c = EglSurfacelessHost::Shared()->createContext(api, shareWith);
        made.push_back(c);
        return c;
    }
    void destroyContext(void* context) override
    {
        // Recorded before the call is passed on. The pointers are later compared as values and not
        // used.
        destroyed.push_back(context);
        EglSurfacelessHost::Shared()->destroyContext(context);
    }
    bool makeCurrent(void* context) override { return EglSurfacelessHost::Shared()->makeCurrent(context); }
    void* getProcAddress(const char* name) override { return EglSurfacelessHost::Shared()->getProcAddress(name); }
    std::vector<void*> made, destroyed;
};
} // namespace

TEST_F(Gl, EachMemberCostsOneHostContextAndTheAnchorGoesLast)
{
    auto host = std::make_shared<RecordingHost>();
    // Set before the first context is created so that both go through the recorder. The inner
    // block destroys them before the host is taken out again.
    SetGlHost(host);
    {
        auto first = Context::Create(3);
        ASSERT_TRUE(first);
        EXPECT_EQ(host->made.size(), 1u);
        auto second = Context::Create(3, first->sharegroup());
        ASSERT_TRUE(second);
        ASSERT_EQ(host->made.size(), 2u);
        // The first member uses the sharegroup's own host context instead of having a second one
        // made, so one member costs one host context.
        EXPECT_EQ(first->hostContext(), first->sharegroup()->hostContext());
        EXPECT_NE(second->hostContext(), first->hostContext());
        // Kept as a plain pointer, because the member it came from is reset before the comparison.
        void* anchor = first->hostContext();
        first.reset(); // its host context stays: the second member shares with it
        EXPECT_TRUE(host->destroyed.empty());
        ASSERT_TRUE(Context::SetCurrent(second.get()));
        GLuint tex = 0;
        glGenTextures(1, &tex);
        EXPECT_EQ(glIsTexture(tex), GL_FALSE); // generated, not yet bound
        glBindTexture(GL_TEXTURE_2D, tex);
        EXPECT_EQ(glIsTexture(tex), GL_TRUE);
        Context::SetCurrent(nullptr);
        void* secondHost = second->hostContext();
        // The last member takes the group with it. Its own host context goes first and the anchor
        // after it, so the anchor outlives the context that shares with it.
        second.reset();
        EXPECT_EQ(host->destroyed, (std::vector<void*>{secondHost, anchor}));
    }
    SetGlHost(nullptr);
}
