/*
 * Uploads pixel buffers into new GL textures and deletes their names only while the cache's
 * context is current. A dying GLTexture hands its name to release, which deletes it at once or
 * queues it in m_Released. The queue is emptied by flush, which createTextureFromImage also calls
 * before each upload, so names dropped under another context go then at the latest if uploads
 * continue.
 */
#include "platform/corevideo/GLTextureCache.h"

#include "platform/eagl/Context.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace plat::cv
{
GLTexture::~GLTexture()
{
    // The texture holds only a weak reference, so it does not keep the cache alive; once the cache
    // is gone, no GL call is made here.
    if (auto cache = m_Cache.lock())
        cache->release(m_Name);
}

Return GLTextureCache::Create(eagl::Context* context, std::shared_ptr<GLTextureCache>* out)
{
    if (!out)
        return kReturnInvalidArgument;
    out->reset();
    if (!context)
        return kReturnInvalidArgument;
    // Shared ownership is required, because weak_from_this gives each texture its way back to the
    // cache.
    auto c = std::make_shared<GLTextureCache>();
    // Kept as a plain pointer: the cache does not extend the context's life.
    c->m_Context = context;
    *out = std::move(c);
    return kReturnSuccess;
}

GLTextureCache::~GLTextureCache()
{
    // Names still pending are deleted only with the context current;
    // otherwise they go with the context's sharegroup.
    if (eagl::Context::Current() == m_Context)
        flush();
}

void GLTextureCache::release(uint32_t name)
{
    // A GL name has meaning only within its context's sharegroup; deleting it under an unrelated
    // context could hit another texture with the same number.
    if (eagl::Context::Current() == m_Context)
    {
        GLuint n = name;
        glDeleteTextures(1, &n);
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Released.push_back(name);
}

void GLTextureCache::flush()
{
    if (eagl::Context::Current() != m_Context)
        return;
    // Swapping the queue out keeps the GL call outside the lock and leaves m_Released empty for
    // new names.
    std::vector<uint32_t> names;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        names.swap(m_Released);
    }
    if (!names.empty())
        glDeleteTextures(GLsizei(names.size()), names.data());
}

Return GLTextureCache::createTextureFromImage(const std::shared_ptr<PixelBuffer>& buffer, uint32_t target,
                                              int internalFormat, int width, int height, uint32_t format, uint32_t type,
                                              size_t plane, std::shared_ptr<GLTexture>* out)
{
    if (!out)
        return kReturnInvalidArgument;
    out->reset();
    if (!buffer || plane != 0 || target != GL_TEXTURE_2D || width <= 0 || height <= 0 ||
        uint32_t(width) != buffer->width() || uint32_t(height) != buffer->height())
        return kReturnInvalidArgument;
    if (!buffer->attributes().openGLESCompatible)
        return kReturnPixelBufferNotOpenGLCompatible;
    // Two internal formats are accepted, but the upload below uses GL_BGRA_EXT for both.
    if (format != GL_BGRA_EXT || type != GL_UNSIGNED_BYTE ||
        (internalFormat != GL_RGBA && internalFormat != GL_BGRA_EXT))
        return kReturnInvalidPixelFormat;
    if (eagl::Context::Current() != m_Context)
        return kReturnInvalidArgument;
    flush();
    // Drains errors left by earlier GL calls, so the check after the upload reports only on this
    // texture.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The BGRA extension wants the same enum as internal format and format.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                 buffer->storage()->data());
    // The default minification filter expects mipmaps, and with only level 0 present the texture
    // would be incomplete. ES 2 also demands edge clamping for sizes that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (glGetError() != GL_NO_ERROR)
    {
        // No GLTexture owns the name yet, so it must be deleted here.
        glDeleteTextures(1, &name);
        return kReturnAllocationFailed;
    }
    *out = std::make_shared<GLTexture>(weak_from_this(), GL_TEXTURE_2D, name);
    return kReturnSuccess;
}
} // namespace plat::cv
