#pragma once
// The OpenGL ES texture cache: textures made from pixel buffers for one GL
// context. The pixels are uploaded when the texture is made (GL cannot
// share CPU memory here), as 32-bit BGRA through GL_BGRA_EXT; the callers
// make a new texture per frame, so they see each frame's pixels.
#include "platform/corevideo/PixelBuffer.h"

#include <memory>
#include <mutex>
#include <vector>

namespace plat::eagl
{
class Context;
}

namespace plat::cv
{
class GLTextureCache;

class GLTexture
{
public:
    GLTexture(std::weak_ptr<GLTextureCache> cache, uint32_t target, uint32_t name)
        : m_Cache(std::move(cache)), m_Target(target), m_Name(name)
    {
    }
    // The GL name is deleted through the cache (at its next flush, or now
    // when the cache's context is current).
    ~GLTexture();
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;

    uint32_t target() const { return m_Target; }
    uint32_t name() const { return m_Name; }

private:
    std::weak_ptr<GLTextureCache> m_Cache;
    uint32_t m_Target;
    uint32_t m_Name;
};

class GLTextureCache : public std::enable_shared_from_this<GLTextureCache>
{
public:
    // Fails (kReturnInvalidArgument) without a context.
    static Return Create(eagl::Context* context, std::shared_ptr<GLTextureCache>* out);
    ~GLTextureCache();

    // Needs the cache's context current. Checks the buffer (GL compatible,
    // the asked size equal to its size, plane 0), then uploads it to a new
    // texture of `target` (GL_TEXTURE_2D) with format GL_BGRA_EXT and type
    // GL_UNSIGNED_BYTE; other formats are refused. The texture is left bound
    // to `target` with linear filtering and clamped edges.
    Return createTextureFromImage(const std::shared_ptr<PixelBuffer>& buffer, uint32_t target, int internalFormat,
                                  int width, int height, uint32_t format, uint32_t type, size_t plane,
                                  std::shared_ptr<GLTexture>* out);
    // Deletes the names of textures released since the last flush (needs the context current).
    void flush();
    eagl::Context* context() const { return m_Context; }

private:
    friend class GLTexture;
    void release(uint32_t name);
    eagl::Context* m_Context = nullptr;
    std::mutex m_Mutex;
    std::vector<uint32_t> m_Released;
};
} // namespace plat::cv
