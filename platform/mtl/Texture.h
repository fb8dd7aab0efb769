#pragma once
// Metal textures and their descriptors. Storage is CPU memory, made on the
// first access to the bytes, so textures that nothing reads or writes (all
// of them until a renderer executes command buffers) cost no memory. A
// texture can also sit over storage owned elsewhere (a pixel buffer).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::mtl
{
enum PixelFormat : uint32_t
{
    kPixelFormatInvalid = 0,
    kPixelFormatRGBA8Unorm = 70,
    kPixelFormatBGRA8Unorm = 80,
    kPixelFormatBGRA8Unorm_sRGB = 81,
    kPixelFormatDepth32Float = 252,
    kPixelFormatStencil8 = 253,
    kPixelFormatBGRA10_XR = 554,
    kPixelFormatBGRA10_XR_sRGB = 555,
};

enum TextureUsage : uint32_t
{
    kTextureUsageUnknown = 0,
    kTextureUsageShaderRead = 1,
    kTextureUsageShaderWrite = 2,
    kTextureUsageRenderTarget = 4,
};

enum TextureType : uint32_t
{
    kTextureType2D = 2,
    kTextureType2DMultisample = 4,
};

// Bytes per pixel of a format; 0 for an unknown one.
uint32_t BytesPerPixel(uint32_t pixelFormat);

struct TextureDescriptor
{
    uint32_t textureType = kTextureType2D;
    uint32_t pixelFormat = kPixelFormatRGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t arrayLength = 1;
    uint32_t sampleCount = 1;
    uint32_t usage = kTextureUsageShaderRead;

    static TextureDescriptor Texture2D(uint32_t pixelFormat, uint32_t width, uint32_t height, bool mipmapped);
    // Whether the descriptor class has a property by that name ("usage" and
    // the fields above do).
    static bool HasProperty(const std::string& name);
};

class Texture
{
public:
    Texture(const TextureDescriptor& d, std::shared_ptr<std::vector<uint8_t>> storage = nullptr);

    uint32_t textureType() const { return m_Desc.textureType; }
    uint32_t pixelFormat() const { return m_Desc.pixelFormat; }
    uint32_t width() const { return m_Desc.width; }
    uint32_t height() const { return m_Desc.height; }
    uint32_t sampleCount() const { return m_Desc.sampleCount; }
    uint32_t usage() const { return m_Desc.usage; }
    uint32_t mipmapLevelCount() const { return m_Desc.mipmapLevelCount; }
    const TextureDescriptor& descriptor() const { return m_Desc; }
    const std::string& label() const { return m_Label; }
    void setLabel(std::string l) { m_Label = std::move(l); }

    // Row pitch of level 0, sample 0.
    size_t bytesPerRow() const { return size_t(m_Desc.width) * BytesPerPixel(m_Desc.pixelFormat); }
    // Level 0 of every sample, allocated (zeroed) on first use.
    std::vector<uint8_t>& bytes();
    bool hasStorage() const { return m_Storage != nullptr; }

private:
    TextureDescriptor m_Desc;
    std::string m_Label;
    std::shared_ptr<std::vector<uint8_t>> m_Storage;
};
} // namespace plat::mtl
