#pragma once
// CoreVideo texture caches for the selected rendering API, shared by the
// display surfaces (rendering into a CoreVideo texture) and the video
// player: a cache, BGRA pixel buffers the cache accepts, and textures made
// from those buffers.
#include <cstdint>
#include <memory>

namespace plat::cv
{
class GLTextureCache;
class GLTexture;
class MetalTextureCache;
class MetalTexture;
class PixelBuffer;
} // namespace plat::cv
namespace plat::mtl
{
class Texture;
}

// One of the two kinds, by the API selected when it was made.
struct VideoTextureCache
{
    std::shared_ptr<plat::cv::GLTextureCache> gl;
    std::shared_ptr<plat::cv::MetalTextureCache> metal;
};
struct VideoTexture
{
    std::shared_ptr<plat::cv::GLTexture> gl;
    std::shared_ptr<plat::cv::MetalTexture> metal;
};

// Metal: over the shell's Metal device; OpenGL ES: for the main display's
// context. Null (with the error code printed) when the cache cannot be made.
std::shared_ptr<VideoTextureCache> CreateVideoTextureCache();
void FlushVideoTextureCache(VideoTextureCache* cache);
// Null (with the error code printed) on failure.
std::shared_ptr<VideoTexture> CreateTextureFromVideoTextureCache(VideoTextureCache* cache,
                                                                 const std::shared_ptr<plat::cv::PixelBuffer>& image,
                                                                 int width, int height);
// The GL name (OpenGL ES selected) or the Metal texture (Metal selected);
// asking for the other kind is an assertion failure.
uint32_t GetGLTextureFromCVTextureCache(const VideoTexture* texture);
plat::mtl::Texture* GetMetalTextureFromCVTextureCache(const VideoTexture* texture);
// The texture as the engine names it under the selected API: the Metal
// texture's address, or the GL name. 0 without a texture.
uint64_t GetTextureFromVideoTextureCache(const VideoTexture* texture);
// 32-bit BGRA, compatible with the selected API's cache.
std::shared_ptr<plat::cv::PixelBuffer> CreateVideoPixelBuffer(int width, int height);
std::shared_ptr<VideoTexture> CreateTextureWithNewPixelBuffer(VideoTextureCache* cache, int width, int height,
                                                              std::shared_ptr<plat::cv::PixelBuffer>* outBuffer);
