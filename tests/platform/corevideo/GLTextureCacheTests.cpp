/*
 * Follows a pixel buffer in memory through the texture cache into a GL texture and back out
 * through a framebuffer. It first sends requests that must be refused, each with its own return
 * code, and then a valid one, so the checks also fix which condition leads to which code. The
 * requests depend on a current context, which the test sets partway through and clears at the end.
 */
#include "platform/corevideo/GLTextureCache.h"
#include "platform/eagl/Context.h"
#include "platform/eagl/EglSurfacelessHost.h"

#include <gtest/gtest.h>

#include <GLES3/gl3.h>
// After the core header, which it builds on.
#include <GLES2/gl2ext.h>
#include <cstdlib>

using namespace plat;

namespace
{
// Runs during static initialisation, so the variables are set before the test body starts the EGL
// host. The last argument of setenv replaces a value already in the environment.
const bool g_Pinned = []
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    return true;
}();
}

TEST(GLTextureCache, UploadsBgraPixelBuffersAndChecksTheRequest)
{
    ASSERT_TRUE(g_Pinned);
    std::string why;
    ASSERT_TRUE(eagl::EglSurfacelessHost::Shared()->available(&why)) << why;
    auto ctx = eagl::Context::Create(2);
    ASSERT_TRUE(ctx);
    std::shared_ptr<cv::GLTextureCache> cache;
    EXPECT_EQ(cv::GLTextureCache::Create(nullptr, &cache), cv::kReturnInvalidArgument);
    ASSERT_EQ(cv::GLTextureCache::Create(ctx.get(), &cache), cv::kReturnSuccess);

    std::shared_ptr<cv::PixelBuffer> buffer;
    // The cache accepts a buffer with these flags and refuses metalOnly below, which has the first
    // two swapped.
    ASSERT_EQ(cv::PixelBuffer::Create(2, 2, cv::kPixelFormat32BGRA, {false, true, true}, &buffer), cv::kReturnSuccess);
    // Four pixels in blue, green, red, alpha order: first a mixed colour with red 30, green 20 and
    // blue 10, then pure red, pure green and pure blue.
    const uint8_t bgra[16] = {10, 20, 30, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255};
    std::copy(bgra, bgra + 16, buffer->baseAddress());

    std::shared_ptr<cv::GLTexture> tex;
    EXPECT_EQ(
        cache->createTextureFromImage(buffer, GL_TEXTURE_2D, GL_RGBA, 2, 2, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &tex),
        cv::kReturnInvalidArgument)
        << "the context must be current";
    ASSERT_TRUE(eagl::Context::SetCurrent(ctx.get()));
    struct Bad
    {
        int w;
        uint32_t format, type;
        size_t plane;
        cv::Return expected;
    };
    // Each row spoils one part of an otherwise valid request: a width of 3 on a buffer 2 wide, a
    // plane index of 1, then the format, then the type. Wrong geometry counts as a bad argument, a
    // wrong format or type as a bad pixel format.
    const Bad bad[] = {
        {3, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, cv::kReturnInvalidArgument},
        {2, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 1, cv::kReturnInvalidArgument},
        {2, GL_RGBA, GL_UNSIGNED_BYTE, 0, cv::kReturnInvalidPixelFormat},
        {2, GL_BGRA_EXT, GL_FLOAT, 0, cv::kReturnInvalidPixelFormat},
    };
    for (const Bad& b : bad)
    {
        EXPECT_EQ(
            cache->createTextureFromImage(buffer, GL_TEXTURE_2D, GL_RGBA, b.w, 2, b.format, b.type, b.plane, &tex),
            b.expected);
        EXPECT_EQ(tex, nullptr);
    }
    std::shared_ptr<cv::PixelBuffer> metalOnly;
    ASSERT_EQ(cv::PixelBuffer::Create(2, 2, cv::kPixelFormat32BGRA, {true, false, true}, &metalOnly),
              cv::kReturnSuccess);
    EXPECT_EQ(
        cache->createTextureFromImage(metalOnly, GL_TEXTURE_2D, GL_RGBA, 2, 2, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &tex),
        cv::kReturnPixelBufferNotOpenGLCompatible);

    // The same arguments were refused at first; the current context is what has changed.
    ASSERT_EQ(
        cache->createTextureFromImage(buffer, GL_TEXTURE_2D, GL_RGBA, 2, 2, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0, &tex),
        cv::kReturnSuccess);
    ASSERT_NE(tex->name(), 0u);
    // Read the texture back through a framebuffer: BGRA in, RGBA out.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->name(), 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    uint8_t rgba[16] = {};
    glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The first eight bytes are two pixels. Stored 10, 20, 30 reads back as 30, 20, 10, and stored
    // 0, 0, 255 as 255, 0, 0, which shows red and blue were not mixed up.
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{30, 20, 10, 255, 255, 0, 0, 255}));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);

    // Copied out because the texture object is gone after the reset. glIsTexture needs a current
    // context, so that is cleared last.
    GLuint name = tex->name();
    tex.reset();
    EXPECT_FALSE(glIsTexture(name)) << "released with its context current: deleted at once";
    eagl::Context::SetCurrent(nullptr);
}
