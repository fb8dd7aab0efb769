// Sections: keys, making framebuffers, taking them apart, contexts.
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/TranslationGLES.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// Null and failed surfaces are both treated as absent here. The null test comes first, so callers
// can pass an empty colour or depth slot straight in.
bool Attachable(const RenderSurfaceBase* s)
{
    return s && !(s->flags & kSurfaceFlagFailed);
}

// A colour surface renders into its renderbuffer when multisampled, else into its texture.
// A 2D-array surface rendered as one view per layer.
constexpr uint32_t kSurfaceMultiviewFlag = 0x200;

// Needs a non-null surface. A multisampled surface without a renderbuffer answers false, so Make
// sends it down the texture path, where AttachTexture can use multisampled render to texture.
bool UsesRenderbuffer(const RenderSurfaceBase* s)
{
    return s->samples > 1 && s->glRenderbuffer != 0;
}
} // namespace

// ---------------------------------------------------------------- keys

FramebufferKeyGLES FramebufferKeyGLES::FromSetup(const RenderTargetSetup& setup)
{
    // The key holds GL object names and texture IDs instead of surface pointers, so two surface
    // records that name the same objects with the same mip level, slice and face share one cached
    // framebuffer.
    FramebufferKeyGLES k;
    // The count is clamped to the eight slots of the arrays: -1 becomes 0 and 12 becomes 8.
    const int count = setup.colorCount < 0 ? 0 : setup.colorCount > 8 ? 8 : setup.colorCount;
    // A single failed colour surface counts as none.
    k.colorCount = count == 1 && !Attachable(setup.color[0]) ? 0 : count;
    for (int i = 0; i < k.colorCount; ++i)
    {
        const RenderSurfaceBase* c = setup.color[i];
        if (!c)
            continue;
        k.colorTexture[i] = c->textureID;
        k.colorRenderbuffer[i] = c->glRenderbuffer;
        // The raw texture name is recorded just for surfaces without a textureID. Make follows the
        // same preference: it resolves a textureID through m_Lookup and falls back on glTexture
        // when the ID is zero.
        k.colorTextureName[i] = c->textureID ? 0u : c->glTexture;
    }
    // A failed depth surface still sets hasDepth although its names are left out, so such a setup
    // sorts apart from one that has no depth surface.
    k.hasDepth = setup.depth != nullptr;
    if (Attachable(setup.depth))
    {
        k.depthTexture = setup.depth->textureID;
        k.depthRenderbuffer = setup.depth->glRenderbuffer;
    }
    k.mipLevel = setup.mipLevel;
    k.depthSlice = setup.depthSlice;
    k.cubeFace = setup.cubemapFace;
    return k;
}

// m_Entries is kept sorted by this order and FindEntry searches by it, so a new key field that
// tells two framebuffers apart has to be compared here too. A sort order that disagrees with key
// equality would make lookups miss existing entries.
bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& o) const
{
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    // The counts are equal from here on, so one bound serves both keys and the slots past it do
    // not influence the order.
    for (int i = 0; i < colorCount; ++i)
    {
        if (colorTexture[i] != o.colorTexture[i])
            return colorTexture[i] < o.colorTexture[i];
        if (colorRenderbuffer[i] != o.colorRenderbuffer[i])
            return colorRenderbuffer[i] < o.colorRenderbuffer[i];
        if (colorTextureName[i] != o.colorTextureName[i])
            return colorTextureName[i] < o.colorTextureName[i];
    }
    if (hasDepth != o.hasDepth)
        return hasDepth < o.hasDepth;
    // hasDepth is equal in both keys at this point, so the depth names are compared when both have
    // depth and skipped when neither has.
    if (hasDepth)
    {
        if (depthRenderbuffer != o.depthRenderbuffer)
            return depthRenderbuffer < o.depthRenderbuffer;
        if (depthTexture != o.depthTexture)
            return depthTexture < o.depthTexture;
        if (stencilRenderbuffer != o.stencilRenderbuffer)
            return stencilRenderbuffer < o.stencilRenderbuffer;
    }
    if (mipLevel != o.mipLevel)
        return mipLevel < o.mipLevel;
    if (depthSlice != o.depthSlice)
        return depthSlice < o.depthSlice;
    return cubeFace < o.cubeFace;
}

// TakeApart asks this to find the framebuffers that must go when a surface's objects go. One
// shared object in a colour or depth slot is enough for a match.
bool FramebufferKeyGLES::Uses(const SurfaceObjectsGLES& s) const
{
    // Zero stands for no object, so two zeros must not match. Without this test a surface that has
    // no renderbuffer would match the keys of texture-only framebuffers.
    auto same = [](uint32_t a, uint32_t b) { return a != 0 && a == b; };
    for (int i = 0; i < colorCount; ++i)
        if ((s.textureID != 0 && colorTexture[i] == s.textureID) || same(colorRenderbuffer[i], s.renderbuffer) ||
            same(colorTextureName[i], s.textureName))
            return true;
    return hasDepth && ((s.textureID != 0 && depthTexture == s.textureID) || same(depthRenderbuffer, s.renderbuffer) ||
                        same(stencilRenderbuffer, s.renderbuffer));
}

// ---------------------------------------------------------------- making framebuffers

FramebufferManagerGLES::FramebufferManagerGLES(GLESApi& api, FramebufferTextureLookupGLES lookup, void* user)
    : m_Api(api), m_Lookup(lookup), m_User(user), m_Entries(kMemGfxDevice), m_Queued(kMemGfxDevice)
{
    ResetPlaceholders();
    // The setups hold pointers to this object's own placeholder members, so a manager has to stay
    // at one address. ContextTableGLES allocates it on the heap and passes the pointer around.
    m_Default = MakeRenderTargetSetup(&m_PlaceholderColor, &m_PlaceholderDepth);
    m_Active = m_Bound = m_Default;
}

void FramebufferManagerGLES::ResetPlaceholders()
{
    // The records are overwritten in place, which keeps their addresses, so setups that already
    // point at the placeholders stay usable.
    m_PlaceholderColor = RenderSurfaceBase();
    m_PlaceholderColor.colorSurface = true;
    m_PlaceholderColor.backBuffer = true;
    m_PlaceholderDepth = RenderSurfaceBase();
    m_PlaceholderDepth.colorSurface = false;
    m_PlaceholderDepth.backBuffer = true;
}

// ---------------------------------------------------------------- target state

namespace
{
// Compares record addresses, not GL names, so a copy of a surface record does not count as the
// same surface. Null is turned away first because it would match an empty slot.
bool SetupUses(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    if (!surface)
        return false;
    if (setup.depth == surface)
        return true;
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
        if (setup.color[i] == surface)
            return true;
    return false;
}
int ColorCountOf(const RenderTargetSetup& setup)
{
    return setup.colorCount < 0 ? 0 : setup.colorCount > 8 ? 8 : setup.colorCount;
}
} // namespace

void FramebufferManagerGLES::SetDefaultSurfaces(const RenderSurfaceBase& color, const RenderSurfaceBase& depth,
                                                GLuint framebuffer)
{
    // The records are copied, so the caller's own need not outlive the call. Setups already
    // pointing at the placeholders see the new sizes at once, but m_ActiveFramebuffer takes the
    // new name only when Activate runs again.
    m_PlaceholderColor = color;
    m_PlaceholderDepth = depth;
    m_PlaceholderColor.backBuffer = m_PlaceholderDepth.backBuffer = true;
    m_Default = MakeRenderTargetSetup(&m_PlaceholderColor, &m_PlaceholderDepth);
    // The framebuffer belongs to the caller: it is entered as not owned, so TakeApart and Destroy
    // drop the entry without deleting the GL object.
    RegisterFramebuffer(m_Default, framebuffer);
    m_DefaultFramebuffer = framebuffer;
}

void FramebufferManagerGLES::SetDefaultSurfacesNewFramebuffer(const RenderSurfaceBase& color,
                                                              const RenderSurfaceBase& depth)
{
    m_PlaceholderColor = color;
    m_PlaceholderDepth = depth;
    m_PlaceholderColor.backBuffer = m_PlaceholderDepth.backBuffer = true;
    m_Default = MakeRenderTargetSetup(&m_PlaceholderColor, &m_PlaceholderDepth);
    // Here the framebuffer comes from the cache or is made by Make and owned by this manager,
    // unlike in SetDefaultSurfaces, where the caller supplies it. m_Default has to be set first,
    // since the key is built from it.
    m_DefaultFramebuffer = GetFramebuffer(m_Default);
}

void FramebufferManagerGLES::ResetDefaultSurfaces(RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    ResetPlaceholders();
    m_Default = MakeRenderTargetSetup(&m_PlaceholderColor, &m_PlaceholderDepth);
    // The tracked binding is read back from GL and the cached rectangles are dropped, so the
    // repair below and later sends do not rely on values that may no longer hold.
    m_BoundFramebuffer = m_Api.GetFramebufferBindingName(0);
    m_Api.ForgetViewportAndScissor();
    // Repair: a setup that lost a surface falls back on the default one.
    if (!m_BoundValid)
        Bind(m_ActiveValid ? kActiveSetup : kDefaultSetup);
    if (!m_ActiveValid)
        Activate(m_Default);
    ProcessDeletionQueues();
    if (color)
        *color = &m_PlaceholderColor;
    if (depth)
        *depth = &m_PlaceholderDepth;
}

void FramebufferManagerGLES::SetTarget(int which, bool dontCare)
{
    // A value other than the default or active constant selects the bound setup.
    RenderTargetSetup& setup = which == kDefaultSetup ? m_Default : which == kActiveSetup ? m_Active : m_Bound;
    if (dontCare)
    {
        // The hint is written both to the surface and to the setup, and ApplyPending accepts
        // either one. The surface part is seen by other setups that share the same record.
        if (setup.color[0])
            setup.color[0]->loadAction = 2;
        if (setup.depth)
            setup.depth->loadAction = 2;
        setup.colorLoadAction[0] = 2;
        setup.depthLoadAction = 2;
    }
    // Activate overwrites m_Active, which may be the very setup chosen above, so it is handed a
    // separate copy.
    const RenderTargetSetup copy = setup;
    Activate(copy);
}

// Carries out the discards that MarkSurfaceDiscard requested with store action 3, at the moment
// the bound target is about to be left. It works on m_Bound because invalidation acts on the
// framebuffer GL has bound.
void FramebufferManagerGLES::FinishBound()
{
    bool colors[8] = {};
    bool any = false, depth = false;
    for (int i = 0; i < ColorCountOf(m_Bound); ++i)
        if (RenderSurfaceBase* c = m_Bound.color[i]; c && c->storeAction == 3)
        {
            // The request is used up here, so the next time this surface is left its contents are
            // kept unless it is marked again.
            c->storeAction = 0;
            colors[i] = any = true;
        }
    if (RenderSurfaceBase* d = m_Bound.depth; d && d->storeAction == 3)
    {
        d->storeAction = 0;
        depth = any = true;
    }
    if (any)
        InvalidateAttachments(colors, depth, false);
}

// Chooses the next target without leaving it bound in GL: ApplyPending does the binding before
// drawing or clearing. Switching targets several times in between therefore costs no framebuffer
// binds beyond those Make needs for a new entry.
void FramebufferManagerGLES::Activate(const RenderTargetSetup& setup)
{
    // Has to come before a new target is bound, while the old framebuffer can still be
    // invalidated.
    FinishBound();
    m_Active = setup;
    m_ActiveValid = true;
    m_NeedsApply = true;
    // Viewport and scissor restart at the full size of colour 0, or of depth for a depth-only
    // target, and at 0 by 0 with neither. A caller that wants a smaller viewport has to set it
    // after activating the target.
    const RenderSurfaceBase* sized = setup.color[0] ? setup.color[0] : setup.depth;
    const int width = sized ? sized->width : 0, height = sized ? sized->height : 0;
    m_Viewport = m_Scissor = RectInt{0, 0, width, height};
    // The back buffer's records draw through the default framebuffer.
    const bool back =
        (setup.color[0] && setup.color[0]->backBuffer) || (!setup.color[0] && setup.depth && setup.depth->backBuffer);
    const GLuint name = back ? m_DefaultFramebuffer : GetFramebuffer(m_Active);
    // The name is stored with its context because framebuffer names are not shared between GL
    // contexts, so the same number can mean a different framebuffer elsewhere.
    m_ActiveFramebuffer = GLESContextName{name, m_Api.GetCurrentContext()};
}

// Any value other than kDefaultSetup binds the active setup. Setup, framebuffer name and valid
// flag are updated together, since FinishBound and InvalidateAttachments take the attachments from
// m_Bound and the name from m_BoundFramebuffer.
void FramebufferManagerGLES::Bind(int which)
{
    if (which == kDefaultSetup)
    {
        m_Bound = m_Default;
        m_BoundFramebuffer = GLESContextName{m_DefaultFramebuffer, m_Api.GetCurrentContext()};
    }
    else
    {
        m_Bound = m_Active;
        m_BoundFramebuffer = m_ActiveFramebuffer;
    }
    m_BoundValid = true;
    m_Api.BindFramebuffer(0, m_BoundFramebuffer.name);
    // Rectangles set while the target was pending were merely stored, so this is where they reach
    // GL.
    SendViewportAndScissor();
}

// Turns the choice made by Activate into GL state: it binds, generates waiting mip chains, then
// honours the don't-care hints. It does nothing when no change is pending, so it is cheap to call
// before each use of the target.
void FramebufferManagerGLES::ApplyPending()
{
    if (!m_NeedsApply)
        return;
    // Binding comes first because the invalidation and the clear below act on the bound
    // framebuffer.
    Bind(kActiveSetup);
    // What the previous target left for its mip chains.
    if (m_PendingMipmaps)
    {
        for (RenderSurfaceBase* s : *m_PendingMipmaps)
            if (m_GenerateMips)
                m_GenerateMips(m_User, s);
        m_PendingMipmaps->clear();
    }
    bool colors[8] = {};
    bool anyColor = false;
    for (int i = 0; i < ColorCountOf(m_Active); ++i)
    {
        RenderSurfaceBase* c = m_Active.color[i];
        if (!c)
            continue;
        // The surface's hint, or the setup's own action (a threaded client
        // hands the hints over in the setup).
        colors[i] = c->loadAction == 2 || m_Active.colorLoadAction[i] == 2;
        anyColor = anyColor || colors[i];
        // Load hints hold for one application. Clearing them means that returning to this target
        // later keeps what was drawn, unless the hint is given again.
        c->loadAction = 0;
        m_Active.colorLoadAction[i] = 0;
        // Both flags are needed: a surface with mip levels but no automatic generation is left
        // alone. The list filled here is worked off by the next ApplyPending, after rendering to
        // this surface has ended.
        if (m_PendingMipmaps && (c->flags & (kSurfaceCreateAutoGenMips | kSurfaceCreateMipmap)) ==
                                    (kSurfaceCreateAutoGenMips | kSurfaceCreateMipmap))
            m_PendingMipmaps->push_back(c);
    }
    bool depth = false;
    if (m_Active.depth)
    {
        depth = m_Active.depth->loadAction == 2 || m_Active.depthLoadAction == 2;
        m_Active.depth->loadAction = 0;
        m_Active.depthLoadAction = 0;
    }
    const GraphicsCapsGLES& g = GetGfxCaps().gles;
    if (g.invalidateDontCareAttachments && (anyColor || depth))
        InvalidateAttachments(colors, depth, false);
    if (g.clearDontCareAttachments && (anyColor || depth))
    {
        // The whole attachments, whatever the scissor.
        const bool scissor = m_Api.IsEnabled(kGLCapScissorTest);
        // glClear is limited by the scissor test, so the test is switched off around the clear and
        // restored only if it was on.
        if (scissor)
            m_Api.Disable(kGLCapScissorTest);
        const float black[4] = {0, 0, 0, 1};
        m_Api.Clear((anyColor ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0u),
                    black, false, 0, 1.0f);
        if (scissor)
            m_Api.Enable(kGLCapScissorTest);
    }
    m_NeedsApply = false;
}

void FramebufferManagerGLES::SendViewportAndScissor()
{
    // The last sent rectangles are the API layer's cache, which every
    // other send (the stereo eyes') goes through too.
    m_Api.SetViewport(m_Viewport);
    m_Api.SetScissor(m_Scissor);
}

void FramebufferManagerGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    // While a target change is pending GL still has the old framebuffer bound, so the rectangle is
    // just remembered and Bind sends it. SetScissor follows the same rule.
    if (!m_NeedsApply)
        m_Api.SetViewport(rect);
}

void FramebufferManagerGLES::SetScissor(const RectInt& rect)
{
    m_Scissor = rect;
    if (!m_NeedsApply)
        m_Api.SetScissor(rect);
}

// For use after GL bindings were changed without going through this class. The real binding is
// read back, the cached rectangles are forgotten, and the next ApplyPending binds the active
// target again.
void FramebufferManagerGLES::MarkTargetChanged()
{
    m_NeedsApply = true;
    m_BoundFramebuffer = m_Api.GetFramebufferBindingName(0);
    m_Api.ForgetViewportAndScissor();
}

// The bits of which are 1 for colour, 2 for depth and 4 for stencil. A value of 7 on a depth-only
// target whose format has no stencil ends up clearing depth alone.
void FramebufferManagerGLES::Clear(uint32_t which, const float color[4], int stencil, float depth)
{
    // A full clear replaces the pending don't-care contents of colour 0 and depth.
    const RenderSurfaceBase* c0 = m_Active.color[0];
    if (GetGfxCaps().gles.clearDontCareAttachments && m_NeedsApply && c0 && m_Viewport.x == 0 && m_Viewport.y == 0 &&
        m_Viewport.width == c0->width && m_Viewport.height == c0->height)
    {
        if (m_Active.color[0] && m_Active.color[0]->loadAction == 2)
            m_Active.color[0]->loadAction = 0;
        if (m_Active.depth && m_Active.depth->loadAction == 2)
            m_Active.depth->loadAction = 0;
    }
    // The active target must be bound before the attachments are examined, because the tests below
    // read m_Bound.
    ApplyPending();
    const RenderSurfaceBase* c = m_Bound.color[0];
    const RenderSurfaceBase* d = m_Bound.depth;
    const bool hasColor = c && !(c->flags & kSurfaceFlagFailed);
    const bool hasDepth = d && !(d->flags & kSurfaceFlagFailed);
    // The back buffer is taken to have stencil without looking at its storageFormat; for other
    // surfaces the format decides.
    const bool hasStencil =
        hasDepth && (d->backBuffer || IsStencilFormat(GetGraphicsFormatFromInternalFormatGLES(d->storageFormat)));
    GLbitfield mask = 0;
    if ((which & 1) && hasColor)
        mask |= GL_COLOR_BUFFER_BIT;
    if ((which & 2) && hasDepth)
        mask |= GL_DEPTH_BUFFER_BIT;
    if ((which & 4) && hasStencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask)
        m_Api.Clear(mask, color, false, stencil, depth);
}

// Acts on the framebuffer bound now and described by m_Bound. A null colors pointer means no
// colour is invalidated, and without driver support the call does nothing, which is allowed
// because invalidation is only a hint.
void FramebufferManagerGLES::InvalidateAttachments(const bool* colors, bool depth, bool separateStencil)
{
    if (!GetGfxCaps().gles.hasInvalidateFramebuffer || !m_Api.glInvalidateFramebuffer)
        return;
    // GL names the buffers of framebuffer 0 GL_COLOR, GL_DEPTH and GL_STENCIL, while other
    // framebuffers take attachment points. Mixing the two sets is a GL error.
    const bool named = m_BoundFramebuffer.name == 0;
    // Ten entries cover the largest case: eight colours, depth and stencil.
    GLenum list[10];
    int count = 0;
    for (int i = 0; i < ColorCountOf(m_Bound); ++i)
        if (colors && colors[i])
            list[count++] = named ? GLenum(GL_COLOR) : GLenum(GL_COLOR_ATTACHMENT0 + i);
    const RenderSurfaceBase* d = m_Bound.depth;
    const bool depthFormat =
        d && (d->backBuffer || IsDepthFormat(GetGraphicsFormatFromInternalFormatGLES(d->storageFormat)));
    if (depth && (!named || depthFormat))
    {
        list[count++] = named ? GLenum(GL_DEPTH) : GLenum(GL_DEPTH_ATTACHMENT);
        const GLenum stencil = named ? GLenum(GL_STENCIL) : GLenum(GL_STENCIL_ATTACHMENT);
        // With separateStencil the stencil goes out in its own call before the rest, so the final
        // call lists depth without it.
        if (separateStencil)
            m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &stencil);
        else
            list[count++] = stencil;
    }
    if (count > 0)
        m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, list);
}

void FramebufferManagerGLES::InvalidateDefaultDepthStencil(bool onlyWhenBound, bool separateStencil)
{
    if (!GetGfxCaps().gles.hasInvalidateFramebuffer)
        return;
    const GLESContextName defaultName{m_DefaultFramebuffer, m_Api.GetCurrentContext()};
    // Two names of 0 match whatever their contexts, as 0 is the window system's framebuffer. A
    // non-zero name must match in both name and context.
    const bool isDefault =
        (m_BoundFramebuffer.name == 0 && m_DefaultFramebuffer == 0) ||
        (m_BoundFramebuffer.name == m_DefaultFramebuffer && m_BoundFramebuffer.context == defaultName.context);
    if (onlyWhenBound && !isDefault)
        return;
    // Works on whatever is bound. With onlyWhenBound the test above has already limited that to
    // the default framebuffer.
    InvalidateAttachments(nullptr, true, separateStencil);
}

void FramebufferManagerGLES::MarkSurfaceDiscard(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    // A store discard makes sense only while the surface is part of the active target, since
    // FinishBound carries it out when that target is left. The load hint is set in either case, so
    // the next use as a target does not need the old contents.
    surface->storeAction = SetupUses(m_Active, surface) && GetGfxCaps().gles.hasInvalidateFramebuffer ? 3 : 0;
    surface->loadAction = 2;
}

FramebufferManagerGLES::~FramebufferManagerGLES() = default;

RenderTargetSetup MakeRenderTargetSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    // A null colour gives a count of 0, which makes the setup depth-only. The face of -1 set below
    // is treated as face 0 by AttachTexture.
    setup.colorCount = color ? 1 : 0;
    setup.depth = depth;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    setup.depthSlice = 0;
    return setup;
}

// Binary search for the first entry whose key is not less than the given one. With keys A, B, D
// and a search for C, mid 1 moves lo to 2, then mid 2 moves hi to 2, and 2 is returned: the place
// to insert C. The result may equal the size, so callers check it before reading.
size_t FramebufferManagerGLES::FindEntry(const FramebufferKeyGLES& key) const
{
    size_t lo = 0, hi = m_Entries.size();
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        if (m_Entries[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

GLuint FramebufferManagerGLES::GetFramebuffer(const RenderTargetSetup& setup)
{
    const FramebufferKeyGLES key = FramebufferKeyGLES::FromSetup(setup);
    const size_t at = FindEntry(key);
    if (at < m_Entries.size() && m_Entries[at].key == key)
        return m_Api.ContextualName(m_Entries[at].framebuffer);
    // Make does not change m_Entries, so the position found above is still right for the
    // insertion. An incomplete framebuffer is logged by Make but cached as well, so the same setup
    // does not log it again on the next lookup.
    const GLESContextName framebuffer = Make(setup);
    m_Entries.insert(m_Entries.begin() + at, Entry{key, framebuffer, true});
    return m_Api.ContextualName(framebuffer);
}

void FramebufferManagerGLES::RegisterFramebuffer(const RenderTargetSetup& setup, GLuint framebuffer)
{
    const FramebufferKeyGLES key = FramebufferKeyGLES::FromSetup(setup);
    const size_t at = FindEntry(key);
    const GLESContextName name{framebuffer, m_Api.GetCurrentContext()};
    if (at < m_Entries.size() && m_Entries[at].key == key)
    {
        // A framebuffer this manager made would be lost once its name is overwritten, so it is
        // deleted first. One supplied by a caller is merely replaced.
        if (m_Entries[at].owned)
            m_Api.DeleteFramebuffer(&m_Entries[at].framebuffer, m_DefaultFramebuffer);
        m_Entries[at].framebuffer = name;
        m_Entries[at].owned = false;
        return;
    }
    m_Entries.insert(m_Entries.begin() + at, Entry{key, name, false});
}

GLuint FramebufferManagerGLES::GetFramebufferForColor(RenderSurfaceBase* color)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    return GetFramebuffer(setup);
}

GLuint FramebufferManagerGLES::GetFramebufferForDepth(RenderSurfaceBase* depth)
{
    return GetFramebuffer(MakeRenderTargetSetup(nullptr, depth));
}

void FramebufferManagerGLES::AttachTexture(const RenderTargetSetup& setup, const RenderSurfaceBase* surface,
                                           GLenum attachment, const FramebufferTextureInfoGLES& texture)
{
    int level = setup.mipLevel;
    if (level != 0 && !GetGfxCaps().gles.hasRenderToMipLevels)
    {
        LogReport("Warning: Rendering to mipmap levels other than zero is not supported on this device", 0, __FILE__,
                  __LINE__, kLogModeScriptingWarning);
        level = 0;
    }
    // The level is held inside the texture's mip chain: level 12 of a texture with 10 mips becomes
    // 9, and a mip count of 0 gives level 0.
    if (level >= texture.mipCount)
        level = texture.mipCount > 0 ? texture.mipCount - 1 : 0;
    if (level < 0)
        level = 0;
    // Depth slice -1 attaches every layer (or face) at once where the driver
    // has layered attachments.
    const bool allLayers = setup.depthSlice == -1 && m_Api.glFramebufferTexture;
    const GraphicsCaps& caps = GetGfxCaps();
    switch (surface->dimension)
    {
    case kTexDimCUBE:
    {
        if (allLayers)
        {
            m_Api.glFramebufferTexture(GL_DRAW_FRAMEBUFFER, attachment, texture.name, level);
            break;
        }
        // The face is clamped to the six that exist: -1 becomes 0 and 7 becomes 5. The GL face
        // targets are consecutive, so adding the face to the positive X target selects it.
        const int face = setup.cubemapFace < 0 ? 0 : setup.cubemapFace > 5 ? 5 : setup.cubemapFace;
        m_Api.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face),
                                     texture.name, level);
        break;
    }
    case kTexDim2DArray:
        // Multiview surfaces render one view per layer.
        if (setup.depthSlice == -1 && (surface->flags & kSurfaceMultiviewFlag) && caps.hasMultiview)
        {
            // For a multiview array the surface's depth is its layer count, and so the number of
            // views, starting at layer 0.
            const GLsizei views = GLsizei(surface->depth);
            if (surface->samples > 1 && caps.hasMultiviewMSAA && m_Api.glFramebufferTextureMultisampleMultiviewOVR)
            {
                // The second pass runs just for stencil: a colour or depth attachment is made once
                // at its own point, a stencil attachment at GL_STENCIL_ATTACHMENT and then at
                // GL_DEPTH_STENCIL_ATTACHMENT.
                for (GLenum a : {attachment, GLenum(GL_DEPTH_STENCIL_ATTACHMENT)})
                    if (a == attachment || attachment == GL_STENCIL_ATTACHMENT)
                        m_Api.glFramebufferTextureMultisampleMultiviewOVR(GL_DRAW_FRAMEBUFFER, a, texture.name, level,
                                                                          GLsizei(surface->samples), 0, views);
                break;
            }
            if (m_Api.glFramebufferTextureMultiviewOVR)
            {
                // A stencil attachment is made at the depth-stencil point too.
                for (GLenum a : {attachment, GLenum(GL_DEPTH_STENCIL_ATTACHMENT)})
                    if (a == attachment || attachment == GL_STENCIL_ATTACHMENT)
                        m_Api.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, a, texture.name, level, 0, views);
                break;
            }
        }
        // Reached when the array is not rendered as multiview or the driver lacks the entry
        // points. It is then attached like a 3D texture, by layer or with its layers together.
        [[fallthrough]];
    case kTexDim3D:
    case kTexDimCubeArray:
        if (allLayers)
            m_Api.glFramebufferTexture(GL_DRAW_FRAMEBUFFER, attachment, texture.name, level);
        else if (m_Api.glFramebufferTextureLayer)
            m_Api.glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, attachment, texture.name, level,
                                            setup.depthSlice < 0 ? 0 : setup.depthSlice);
        break;
    default:
        // Multisampled render to texture: the samples live in tile memory and
        // resolve into the texture itself.
        if (surface->samples > 1 && caps.gles.hasMultisampleAutoResolve && m_Api.glFramebufferTexture2DMultisampleEXT)
            m_Api.glFramebufferTexture2DMultisampleEXT(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture.name,
                                                       level, GLsizei(surface->samples));
        else
            m_Api.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture.name, level);
        break;
    }
}

// Builds the framebuffer for a setup and puts the earlier binding back, so it can run from
// Activate or a lookup without disturbing the current target. The caller stores the returned name
// together with its context.
GLESContextName FramebufferManagerGLES::Make(const RenderTargetSetup& setup)
{
    const GLESContextName tagged = m_Api.GenFramebuffer();
    const GLuint framebuffer = tagged.name;
    const GLESContextName previous = m_Api.GetFramebufferBindingName(0);
    m_Api.BindFramebuffer(0, framebuffer);
    // The key supplies the colour count used below, so the attachments made here agree with the
    // entry this framebuffer is cached under, including the case where a single failed colour
    // counts as none.
    const FramebufferKeyGLES key = FramebufferKeyGLES::FromSetup(setup);
    GLenum drawBuffers[8];
    // The attached objects, by label type (7 texture, 8 renderbuffer).
    struct Attached
    {
        int type;
        GLuint name;
    } attached[9];
    // The array has nine places because there are at most eight colours, and depth is recorded
    // once even when it also supplies stencil.
    int attachedCount = 0;
    // A colour attached with every layer at once: a depth renderbuffer (one
    // layer) beside it would leave the framebuffer incomplete.
    bool layeredColour = false;
    for (int i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceBase* c = setup.color[i];
        // A slot that cannot be attached keeps its position with GL_NONE, so shader outputs still
        // line up. With three colours of which the second failed, the list is attachment 0, none,
        // attachment 2.
        drawBuffers[i] = GL_NONE;
        if (!Attachable(c))
            continue;
        drawBuffers[i] = GL_COLOR_ATTACHMENT0 + GLenum(i);
        FramebufferTextureInfoGLES texture{c->glTexture, GL_TEXTURE_2D, 1};
        const bool hasTexture = c->textureID != 0 ? m_Lookup(m_User, c->textureID, &texture) : c->glTexture != 0;
        // The renderbuffer is also the fallback when the texture lookup fails or returns no name.
        if (UsesRenderbuffer(c) || !hasTexture || texture.name == 0)
        {
            m_Api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(i), GL_RENDERBUFFER,
                                            c->glRenderbuffer);
            attached[attachedCount++] = {8, c->glRenderbuffer};
        }
        else
        {
            AttachTexture(setup, c, GL_COLOR_ATTACHMENT0 + GLenum(i), texture);
            attached[attachedCount++] = {7, texture.name};
            // Repeats the conditions under which AttachTexture can attach several layers at once:
            // slice -1, the entry point present and a layered dimension.
            layeredColour = layeredColour || (setup.depthSlice == -1 && m_Api.glFramebufferTexture &&
                                              (c->dimension == kTexDimCUBE || c->dimension == kTexDim2DArray ||
                                               c->dimension == kTexDim3D || c->dimension == kTexDimCubeArray));
        }
    }
    const RenderSurfaceBase* d = setup.depth;
    if (Attachable(d))
    {
        // Only these two packed formats carry stencil. For other formats the stencil point is
        // explicitly left empty.
        const bool stencil = d->storageFormat == GL_DEPTH24_STENCIL8 || d->storageFormat == GL_DEPTH32F_STENCIL8;
        // The records keep no separate stencil renderbuffer: the stencil is
        // the depth object's own.
        FramebufferTextureInfoGLES texture{0, GL_TEXTURE_2D, 1};
        if (d->textureID != 0 && !d->glRenderbuffer && m_Lookup(m_User, d->textureID, &texture) && texture.name)
        {
            AttachTexture(setup, d, GL_DEPTH_ATTACHMENT, texture);
            // On devices flagged to avoid depth textures the stencil point is emptied, even for a
            // packed format.
            if (stencil && !GetGfxCaps().gles.avoidDepthTextures)
                AttachTexture(setup, d, GL_STENCIL_ATTACHMENT, texture);
            else
                m_Api.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            attached[attachedCount++] = {7, texture.name};
        }
        else if (d->glRenderbuffer && !layeredColour)
        {
            m_Api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                            d->glRenderbuffer);
            m_Api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                            stencil ? d->glRenderbuffer : 0);
            attached[attachedCount++] = {8, d->glRenderbuffer};
        }
    }
    // A framebuffer whose attachments all carry one label is labelled with it.
    if (GetGfxCaps().gles.hasDebugLabel && attachedCount > 0)
    {
        // Both buffers start zeroed, so an object without a label reads as an empty string. An
        // unlabelled first attachment ends the comparison at once, and the framebuffer then gets
        // no label.
        char first[128] = {}, other[128] = {};
        GLsizei length = 0;
        m_Api.GetObjectLabel(attached[0].type, attached[0].name, sizeof first, &length, first);
        bool same = first[0] != '\0';
        for (int i = 1; same && i < attachedCount; ++i)
        {
            std::memset(other, 0, sizeof other);
            m_Api.GetObjectLabel(attached[i].type, attached[i].name, sizeof other, &length, other);
            same = std::strcmp(first, other) == 0;
        }
        if (same)
            m_Api.SetObjectLabel(9, framebuffer, first);
    }
    if (m_Api.glDrawBuffers)
    {
        // The draw buffer list is part of the framebuffer object, so it is set here once, while
        // the new framebuffer is bound, and comes back with each later bind.
        if (key.colorCount > 0)
            m_Api.SetDrawBuffers(key.colorCount, drawBuffers);
        else if (m_Api.GetLevel() >= kGLESApiLevelES30)
        {
            // A depth-only framebuffer has no colour attachment to write to, so its draw buffer is
            // set to none.
            const GLenum none = GL_NONE;
            m_Api.SetDrawBuffers(1, &none);
        }
    }
    const GLenum status = m_Api.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        char message[96];
        std::snprintf(message, sizeof message, "OPENGL LOG: framebuffer incomplete (0x%x)", unsigned(status));
        LogReport(message, 0, __FILE__, __LINE__, kLogModeError);
    }
    // Restored after an incomplete result too, since the function has no early return.
    m_Api.BindFramebuffer(0, previous);
    return tagged;
}

// ---------------------------------------------------------------- taking framebuffers apart

void FramebufferManagerGLES::TakeApart(const SurfaceObjectsGLES& objects)
{
    // The index advances only when nothing was erased, because erasing moves the next entry into
    // the current place. Erasing also keeps the rest sorted for FindEntry.
    for (size_t i = 0; i < m_Entries.size();)
    {
        if (m_Entries[i].key.Uses(objects))
        {
            if (m_Entries[i].owned)
                m_Api.DeleteFramebuffer(&m_Entries[i].framebuffer, m_DefaultFramebuffer);
            m_Entries.erase(m_Entries.begin() + i);
        }
        else
            ++i;
    }
}

void FramebufferManagerGLES::DestroySurface(const RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    // Has to be asked before RemoveFromSetups, which replaces the surface pointers in the setups
    // with null.
    const bool wasActive = m_ActiveValid && SetupUses(m_Active, surface);
    TakeApart(SurfaceObjectsGLES::Of(*surface));
    // What GL has bound now (a deleted framebuffer fell back on the default one).
    m_BoundFramebuffer = m_Api.GetFramebufferBindingName(0);
    // Comes after TakeApart so that the setups lose the surface once its framebuffers are gone,
    // and before the repair, which depends on the valid flags cleared here.
    RemoveFromSetups(surface);
    if (wasActive)
        LogReport("RenderTexture warning: Destroying active render texture. Switching to main context.", 0, __FILE__,
                  __LINE__, kLogModeError);
    // Repair: a setup that lost the surface falls back on the default one.
    if (!m_BoundValid)
        Bind(m_ActiveValid ? kActiveSetup : kDefaultSetup);
    // Follows the repair of the bound setup, because Activate first calls FinishBound, which works
    // on m_Bound.
    if (!m_ActiveValid)
        Activate(m_Default);
}

void FramebufferManagerGLES::RemoveFromSetups(const RenderSurfaceBase* surface)
{
    // Needs a non-null surface: null would match an empty slot and mark an intact setup invalid.
    // Both callers return early on null.
    for (auto [setup, valid] : {std::pair{&m_Active, &m_ActiveValid}, std::pair{&m_Bound, &m_BoundValid}})
    {
        if (setup->depth == surface)
        {
            setup->depth = nullptr;
            *valid = false;
        }
        // Goes through the whole array instead of stopping at colorCount, so no slot keeps a
        // pointer to a surface that is going away.
        for (RenderSurfaceBase*& c : setup->color)
            if (c == surface)
            {
                c = nullptr;
                *valid = false;
            }
    }
}

void FramebufferManagerGLES::QueueSurfaceDeletion(const RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    // The setups no longer name it; a setup that changed is repaired when
    // this context next resets its default surfaces.
    RemoveFromSetups(surface);
    // What is queued is the surface's GL object names, not a pointer to its record, so the queue
    // can be worked off after the record is gone.
    m_Queued.push_back(SurfaceObjectsGLES::Of(*surface));
}

// Must run with this manager's context current, as framebuffers belong to one context. It should
// also precede new lookups there: GL may hand out a freed name again, and a stale entry would then
// match the new surface.
void FramebufferManagerGLES::ProcessDeletionQueues()
{
    for (const SurfaceObjectsGLES& objects : m_Queued)
        TakeApart(objects);
    m_Queued.clear();
}

// Deletes the framebuffers this manager made and forgets those it was given. The default
// destructor does not do this, so Destroy has to be called while GL is still usable.
void FramebufferManagerGLES::Destroy()
{
    for (Entry& e : m_Entries)
        if (e.owned)
            m_Api.DeleteFramebuffer(&e.framebuffer, m_DefaultFramebuffer);
    m_Entries.clear();
    m_Queued.clear();
    m_Blitter.Release(m_Api);
}

// ---------------------------------------------------------------- contexts

ContextTableGLES::ContextTableGLES(GLESApi& api, FramebufferTextureLookupGLES lookup, void* user)
    : m_Api(api), m_Lookup(lookup), m_User(user), m_Records(kMemGfxDevice)
{
}

ContextTableGLES::~ContextTableGLES()
{
    DropAll();
}

void ContextTableGLES::DropAll()
{
    // This frees the records and managers without GL calls of its own, so ReleaseAll has to come
    // first for the GL objects to be deleted. The manager goes before its record, because the
    // record holds the pointer to it.
    for (ContextDataGLES* r : m_Records)
    {
        DeleteWithLabel(r->framebuffers, kMemGfxDevice);
        DeleteWithLabel(r, kMemGfxDevice);
    }
    // m_Current and m_Main point into the freed records, so they are reset together with the list.
    m_Records.clear();
    m_Current = nullptr;
    m_Main = nullptr;
}

ContextDataGLES* ContextTableGLES::MakeCurrent(void* identity)
{
    // An identity of 1 is an alias for the main context, the first one recorded. Before there is a
    // main context the value is used as it stands.
    if (identity == reinterpret_cast<void*>(uintptr_t(1)) && m_Main)
        identity = m_Main->identity;
    // Names made and bound from now on belong to this context.
    m_Api.SetCurrentContext(uint64_t(reinterpret_cast<uintptr_t>(identity)));
    // The search is skipped when the same context is made current again. A record is added only if
    // none has the identity, so identities stay unique in the list.
    if (!m_Current || m_Current->identity != identity)
    {
        ContextDataGLES* found = nullptr;
        for (ContextDataGLES* r : m_Records)
            if (r->identity == identity)
                found = r;
        if (!found)
        {
            found = NewWithLabel(ContextDataGLES, kMemGfxDevice);
            found->identity = identity;
            found->framebuffers = NewWithLabel(FramebufferManagerGLES, kMemGfxDevice, m_Api, m_Lookup, m_User);
            found->vertexArray = GLESContextName{0, ~uint64_t(0)};
            if (m_Api.glGenVertexArrays)
            {
                found->vertexArray = m_Api.GenVertexArray();
                // A name exists as a vertex array once bound; the caller resynchronises after this.
                m_Api.glBindVertexArray(found->vertexArray.name);
            }
            m_Records.push_back(found);
            // The first context seen becomes the main one and stays so until DropAll.
            if (!m_Main)
                m_Main = found;
        }
        m_Current = found;
    }
    // Runs even when the context did not change. Surfaces destroyed while another context was
    // current are waiting in this queue, and their framebuffers can be deleted only now.
    m_Current->framebuffers->ProcessDeletionQueues();
    return m_Current;
}

// Returns 0 when no context is current, which is also the case after ReleaseAll until MakeCurrent
// runs again.
GLuint ContextTableGLES::GetVertexArray()
{
    if (!m_Current)
        return 0;
    // A recreated context no longer knows the name: make it again.
    if (m_Api.glGenVertexArrays && m_Api.glIsVertexArray &&
        (m_Current->vertexArray.name == 0 || !m_Api.IsVertexArray(m_Current->vertexArray)))
    {
        m_Current->vertexArray = m_Api.GenVertexArray();
        // glIsVertexArray answers false until the name was bound once.
        m_Api.glBindVertexArray(m_Current->vertexArray.name);
    }
    return m_Api.ContextualName(m_Current->vertexArray);
}

void ContextTableGLES::DestroySurface(const RenderSurfaceBase* surface)
{
    for (ContextDataGLES* r : m_Records)
    {
        // Framebuffers can be taken apart only in their own context, so the current one acts at
        // once while the others queue the names until MakeCurrent reaches them. With no current
        // context, each record queues.
        if (r == m_Current)
            r->framebuffers->DestroySurface(surface);
        else
            r->framebuffers->QueueSurfaceDeletion(surface);
    }
}

void ContextTableGLES::ReleaseAll()
{
    // Every manager lets its cache go: framebuffers of other contexts are
    // deleted by the context rule (as name 0xFFFFFFFF, which deletes
    // nothing here; they go with their contexts), the blitters' shared
    // programs and buffers for real.
    for (ContextDataGLES* r : m_Records)
        r->framebuffers->Destroy();
    if (m_Current && m_Current->vertexArray.name && m_Api.glDeleteVertexArrays)
    {
        m_Api.glDeleteVertexArrays(1, &m_Current->vertexArray.name);
        // A zero name makes GetVertexArray create a new vertex array if this record is used again.
        m_Current->vertexArray.name = 0;
    }
    // The records themselves stay, so a later MakeCurrent finds the old one by identity and fills
    // its empty cache anew.
    m_Current = nullptr;
}
