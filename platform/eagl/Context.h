#pragma once
// A GL rendering context with an API level (2 or 3) and a sharegroup:
// contexts of one sharegroup share textures, buffers and renderbuffers.
// Renderbuffer storage can come from a layer (sized from its pixel size),
// and presenting a renderbuffer hands it to the host's present handler.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plat::ca
{
class EAGLLayer;
}

namespace plat::eagl
{
enum RenderingAPI : int
{
    kRenderingAPIOpenGLES2 = 2,
    kRenderingAPIOpenGLES3 = 3,
};

// Owns the anchor context that every member shares with (the first member's
// own host context), so members can come and go in any order while the
// shared objects live on.
class Sharegroup
{
public:
    ~Sharegroup();
    void* hostContext() const { return m_Anchor; }

private:
    friend class Context;
    void* m_Anchor = nullptr;
};

class Context
{
public:
    // Null when the host cannot make a context of that API.
    static std::unique_ptr<Context> Create(int api, std::shared_ptr<Sharegroup> sharegroup = nullptr);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    int api() const { return m_Api; }
    const std::shared_ptr<Sharegroup>& sharegroup() const { return m_Sharegroup; }
    void* hostContext() const { return m_Host; }

    // Makes `c` current on this thread (null: none). False when the host refused.
    static bool SetCurrent(Context* c);
    static Context* Current();

    // Gives the renderbuffer bound to `target` RGBA8 storage of the layer's
    // pixel size and remembers the pairing; a null layer detaches the layer
    // that had it. False when no renderbuffer is bound, the size is empty or
    // above the driver's limit, or this context is not current.
    bool renderbufferStorageFromDrawable(uint32_t target, ca::EAGLLayer* layer);
    // Presents the renderbuffer bound to `target`. False when none is bound
    // or it has no storage.
    bool presentRenderbuffer(uint32_t target);
    int64_t presentCount() const { return m_Presents; }

    // The host's present handler: receives the context, renderbuffer and its
    // pixel size. The GL bindings it changes must be restored by it.
    using PresentHandler = std::function<void(Context&, uint32_t renderbuffer, int width, int height)>;
    static void SetPresentHandler(PresentHandler handler);

private:
    Context() = default;
    int m_Api = 0;
    std::shared_ptr<Sharegroup> m_Sharegroup;
    void* m_Host = nullptr;
    int64_t m_Presents = 0;
    ca::EAGLLayer* m_Layer = nullptr; // last layer given storage; never dereferenced after detach
};

// Reads a renderbuffer's RGBA8 pixels (bottom row first) through a temporary
// read framebuffer, restoring the previous read binding. Needs a current context.
bool ReadRenderbufferPixels(uint32_t renderbuffer, int width, int height, std::vector<uint8_t>* rgba);
} // namespace plat::eagl
