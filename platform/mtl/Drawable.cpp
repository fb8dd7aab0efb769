/*
 * Takes one buffer from a Metal layer, wraps it in a texture and makes sure the layer gets it back
 * once. Next checks the layer and its size, takes the record and builds the texture; markPresented
 * or the destructor then returns the record through giveBack.
 */
#include "platform/mtl/Drawable.h"

#include "platform/mtl/Texture.h"

#include <cmath>

namespace plat::mtl
{
Drawable::Drawable(std::weak_ptr<ca::MetalLayer> layer, ca::MetalLayer::Drawable record,
                   std::shared_ptr<Texture> texture)
    : m_Layer(std::move(layer)), m_Record(record), m_Texture(std::move(texture))
{
}

Drawable::~Drawable()
{
    giveBack();
}

void Drawable::giveBack()
{
    // markPresented returns the record early and the destructor calls here again, so the flag
    // keeps the layer from getting one record twice.
    if (m_Returned)
        return;
    m_Returned = true;
    if (auto layer = m_Layer.lock())
        layer->releaseDrawable(m_Record);
}

void Drawable::markPresented()
{
    m_Presented = true;
    giveBack();
}

std::shared_ptr<Drawable> Drawable::Next(ca::MetalLayer& layer)
{
    auto shared = std::dynamic_pointer_cast<ca::MetalLayer>(layer.weak_from_this().lock());
    if (!shared)
        return nullptr;
    // A size no device could back is refused before a buffer is taken.
    cg::Size size = layer.drawableSize();
    // Because the whole test is negated, a NaN width or height fails its comparisons and is
    // refused too.
    if (!(size.width >= 1 && size.height >= 1 && size.width <= 16384 && size.height <= 16384))
        return nullptr;
    ca::MetalLayer::Drawable record;
    if (!layer.nextDrawable(&record))
        return nullptr;
    TextureDescriptor d =
        TextureDescriptor::Texture2D(uint32_t(layer.pixelFormat()), uint32_t(std::lround(record.size.width)),
                                     uint32_t(std::lround(record.size.height)), false);
    d.usage =
        layer.framebufferOnly() ? kTextureUsageRenderTarget : (kTextureUsageRenderTarget | kTextureUsageShaderRead);
    auto texture = std::make_shared<Texture>(d);
    texture->setFramebufferOnly(layer.framebufferOnly());
    return std::make_shared<Drawable>(shared, record, texture);
}
} // namespace plat::mtl
