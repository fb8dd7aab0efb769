#pragma once
// A drawable of a Metal layer: one of the layer's three buffers with a
// texture of the layer's drawable size and pixel format. It goes back to the
// layer when presented and the command buffer completes, or when the last
// reference is dropped unpresented.
#include "platform/quartzcore/Layer.h"

#include <memory>

namespace plat::mtl
{
class Texture;

class Drawable
{
public:
    Drawable(std::weak_ptr<ca::MetalLayer> layer, ca::MetalLayer::Drawable record, std::shared_ptr<Texture> texture);
    ~Drawable();
    Drawable(const Drawable&) = delete;
    Drawable& operator=(const Drawable&) = delete;

    const std::shared_ptr<Texture>& texture() const { return m_Texture; }
    uint64_t serial() const { return m_Record.serial; }
    int bufferIndex() const { return m_Record.index; }
    bool isPresented() const { return m_Presented; }
    // Marks it shown and hands it back to its layer (the command buffer does
    // this when it completes).
    void markPresented();

    // The layer's next drawable; null while all three are out, or when the
    // layer has no device or size (or is not shared, so could not take it back).
    static std::shared_ptr<Drawable> Next(ca::MetalLayer& layer);

private:
    void giveBack();
    std::weak_ptr<ca::MetalLayer> m_Layer;
    ca::MetalLayer::Drawable m_Record;
    std::shared_ptr<Texture> m_Texture;
    bool m_Presented = false;
    bool m_Returned = false;
};
} // namespace plat::mtl
