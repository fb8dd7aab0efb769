/*
 * Hides the choice between OpenGL ES and Metal behind one cache type and one texture type. A cache
 * is created with just one of its two members set, and texture creation then follows whichever
 * member is set. The getters ask for the selected API again instead, so the selection has to stay
 * the same for as long as a cache or its textures are in use. Pixel buffers get compatibility
 * flags for the same selection before a cache wraps them.
 */
#include "Classes/Orvex/CVTextureCache.h"

#include "Classes/ShellApi.h"
#include "platform/core/AssertionHandler.h"
#include "platform/core/Log.h"
#include "platform/corevideo/GLTextureCache.h"
#include "platform/corevideo/MetalTextureCache.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/mtl/Device.h"
#include "platform/mtl/Texture.h"

#include <GLES3/gl3.h>

std::shared_ptr<plat::mtl::Device> GetShellMetalDevice();

namespace
{
constexpr uint32_t kGLBGRA = 0x80E1; // GL_BGRA_EXT
}

std::shared_ptr<VideoTextureCache> CreateVideoTextureCache()
{
    auto cache = std::make_shared<VideoTextureCache>();
    plat::cv::Return err;
    if (OrvexSelectedRenderingAPI() == apiMetal)
        err = plat::cv::MetalTextureCache::Create(GetShellMetalDevice(), &cache->metal);
    else
        err = plat::cv::GLTextureCache::Create(ShellGetMainDisplaySurfaceGLES(), &cache->gl);
    if (err != plat::cv::kReturnSuccess)
    {
        plat::LogFormat("Error at CVOpenGLESTextureCacheCreate: %d", int(err));
        return nullptr;
    }
    return cache;
}

void FlushVideoTextureCache(VideoTextureCache* cache)
{
    if (!cache)
        return;
    if (cache->metal)
        cache->metal->flush();
    if (cache->gl)
        cache->gl->flush();
}

std::shared_ptr<VideoTexture> CreateTextureFromVideoTextureCache(VideoTextureCache* cache,
                                                                 const std::shared_ptr<plat::cv::PixelBuffer>& image,
                                                                 int width, int height)
{
    // The sizes are tested while still signed: the Metal path casts them to uint32_t, where -1
    // would become 4294967295.
    if (!cache || width <= 0 || height <= 0)
        return nullptr;
    auto texture = std::make_shared<VideoTexture>();
    // Stays the result when the cache holds neither kind, so an empty cache takes the same error
    // path as a failed call.
    plat::cv::Return err = plat::cv::kReturnInvalidArgument;
    if (cache->metal)
        err = cache->metal->createTextureFromImage(image, plat::mtl::kPixelFormatBGRA8Unorm, uint32_t(width),
                                                   uint32_t(height), 0, &texture->metal);
    else if (cache->gl)
        err = cache->gl->createTextureFromImage(image, GL_TEXTURE_2D, GL_RGBA, width, height, kGLBGRA, GL_UNSIGNED_BYTE,
                                                0, &texture->gl);
    if (err != plat::cv::kReturnSuccess)
    {
        plat::LogFormat("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", int(err));
        return nullptr;
    }
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(const VideoTexture* texture)
{
    PLAT_ASSERT(OrvexSelectedRenderingAPI() != apiMetal, "OrvexSelectedRenderingAPI() != apiMetal");
    // 0 is GL's name for no texture, so a missing texture gives a value that can still be bound.
    return texture && texture->gl ? texture->gl->name() : 0;
}

plat::mtl::Texture* GetMetalTextureFromCVTextureCache(const VideoTexture* texture)
{
    PLAT_ASSERT(OrvexSelectedRenderingAPI() == apiMetal, "OrvexSelectedRenderingAPI() == apiMetal");
    // The raw pointer carries no ownership; the caller keeps the VideoTexture alive while using
    // it.
    return texture && texture->metal ? texture->metal->texture().get() : nullptr;
}

uint64_t GetTextureFromVideoTextureCache(const VideoTexture* texture)
{
    if (OrvexSelectedRenderingAPI() == apiMetal)
        return reinterpret_cast<uint64_t>(GetMetalTextureFromCVTextureCache(texture));
    return GetGLTextureFromCVTextureCache(texture);
}

std::shared_ptr<plat::cv::PixelBuffer> CreateVideoPixelBuffer(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    plat::cv::PixelBufferAttributes attributes;
    attributes.metalCompatible = OrvexSelectedRenderingAPI() == apiMetal;
    // Exactly one of the two flags is true, following the selected API.
    attributes.openGLESCompatible = !attributes.metalCompatible;
    attributes.ioSurface = true;
    std::shared_ptr<plat::cv::PixelBuffer> buffer;
    if (plat::cv::PixelBuffer::Create(uint32_t(width), uint32_t(height), plat::cv::kPixelFormat32BGRA, attributes,
                                      &buffer) != plat::cv::kReturnSuccess)
        return nullptr;
    return buffer;
}

std::shared_ptr<VideoTexture> CreateTextureWithNewPixelBuffer(VideoTextureCache* cache, int width, int height,
                                                              std::shared_ptr<plat::cv::PixelBuffer>* outBuffer)
{
    std::shared_ptr<plat::cv::PixelBuffer> buffer = CreateVideoPixelBuffer(width, height);
    // Handed out before the texture is attempted: the caller can end up with a buffer although the
    // result is null. When the buffer itself fails, *outBuffer becomes null, so an old value is
    // not left there.
    if (outBuffer)
        *outBuffer = buffer;
    if (!buffer)
        return nullptr;
    return CreateTextureFromVideoTextureCache(cache, buffer, width, height);
}
