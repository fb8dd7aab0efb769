#pragma once
// Layers: bookkeeping only (nothing is composited). A view's layer comes from
// the view's layer class by name: "CALayer", "CAEAGLLayer" or "CAMetalLayer".
#include "platform/coregraphics/Geometry.h"

#include <any>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace plat::ca
{
class Layer : public std::enable_shared_from_this<Layer>
{
public:
    virtual ~Layer() = default;
    virtual const char* className() const { return "CALayer"; }

    cg::Rect bounds() const { return m_Bounds; }
    void setBounds(const cg::Rect& r) { m_Bounds = r; }
    cg::Point position() const { return m_Position; }
    void setPosition(cg::Point p) { m_Position = p; }
    double contentsScale() const { return m_ContentsScale; }
    void setContentsScale(double s) { m_ContentsScale = s > 0 ? s : 1; }
    bool isOpaque() const { return m_Opaque; }
    void setOpaque(bool o) { m_Opaque = o; }
    bool isHidden() const { return m_Hidden; }
    void setHidden(bool h) { m_Hidden = h; }
    // What shows where the contents do not cover the layer; none by default.
    bool hasBackgroundColor() const { return m_HasBackground; }
    cg::Color backgroundColor() const { return m_Background; }
    void setBackgroundColor(const cg::Color& c)
    {
        m_Background = c;
        m_HasBackground = true;
    }
    // Pixel size of the layer's contents: bounds times contents scale, rounded.
    cg::Size pixelSize() const;

private:
    cg::Rect m_Bounds;
    cg::Point m_Position;
    double m_ContentsScale = 1;
    bool m_Opaque = false;
    bool m_Hidden = false;
    bool m_HasBackground = false;
    cg::Color m_Background;
};

// The drawable a GL context renders into: keeps its drawable properties and
// the renderbuffer storage attached to it.
class EAGLLayer : public Layer
{
public:
    const char* className() const override { return "CAEAGLLayer"; }
    // Keys "kEAGLDrawablePropertyRetainedBacking" (bool) and
    // "kEAGLDrawablePropertyColorFormat" (string).
    std::map<std::string, std::any>& drawableProperties() { return m_Properties; }
    const std::map<std::string, std::any>& drawableProperties() const { return m_Properties; }
    // The renderbuffer whose storage comes from this layer (0 when none).
    uint32_t attachedRenderbuffer() const { return m_Renderbuffer; }
    void setAttachedRenderbuffer(uint32_t rb) { m_Renderbuffer = rb; }

private:
    std::map<std::string, std::any> m_Properties;
    uint32_t m_Renderbuffer = 0;
};

// The drawable of the Metal path: settings and a ring of three drawables.
class MetalLayer : public Layer
{
public:
    struct Drawable
    {
        uint64_t serial = 0; // 1, 2, 3, ... in hand-out order
        int index = 0;       // which of the three buffers
        cg::Size size;
    };
    const char* className() const override { return "CAMetalLayer"; }
    void* device() const { return m_Device; }
    void setDevice(void* d) { m_Device = d; }
    int pixelFormat() const { return m_PixelFormat; }
    void setPixelFormat(int f) { m_PixelFormat = f; }
    bool framebufferOnly() const { return m_FramebufferOnly; }
    void setFramebufferOnly(bool f) { m_FramebufferOnly = f; }
    cg::Size drawableSize() const { return m_DrawableSize; }
    void setDrawableSize(cg::Size s) { m_DrawableSize = s; }
    cg::ColorSpace colorSpace() const { return m_ColorSpace; }
    void setColorSpace(cg::ColorSpace c) { m_ColorSpace = c; }
    // Presentation settings kept for the compositor: whether a present waits
    // for the surrounding layer transaction, and whether drawing commands may
    // be queued and run later.
    bool presentsWithTransaction() const { return m_PresentsWithTransaction; }
    void setPresentsWithTransaction(bool p) { m_PresentsWithTransaction = p; }
    bool drawsAsynchronously() const { return m_DrawsAsynchronously; }
    void setDrawsAsynchronously(bool d) { m_DrawsAsynchronously = d; }
    // The next of the three drawables; none while all three are handed out
    // and not yet released, or while no device or size is set.
    bool nextDrawable(Drawable* out);
    void releaseDrawable(const Drawable& d);

private:
    void* m_Device = nullptr;
    int m_PixelFormat = 80; // BGRA8Unorm
    bool m_FramebufferOnly = true;
    cg::Size m_DrawableSize;
    cg::ColorSpace m_ColorSpace = cg::ColorSpace::SRGB;
    bool m_PresentsWithTransaction = false;
    bool m_DrawsAsynchronously = false;
    std::array<bool, 3> m_InUse{};
    int m_Next = 0;
    uint64_t m_Serial = 0;
};

// A layer of the named class; a plain Layer for an unknown name.
std::shared_ptr<Layer> CreateLayer(const std::string& className);

// Groups layer changes. Nesting is counted; actions are disabled inside a
// transaction that asked for it.
class Transaction
{
public:
    static void begin();
    static void commit();
    static void setDisableActions(bool disable);
    static bool disableActions();
    static int depth();
};
} // namespace plat::ca
