// Render passes: the checks every device shares, and the base device's run
// of a pass through render-target changes.
#include "Runtime/GfxDevice/RenderPass.h"

#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/log/LogReport.h"

namespace
{
// Null until SetGfxGlobalPropertySheetQuery installs a function. Until then
// GetGfxGlobalPropertySheet returns null and NextSubPassImpl binds no input attachments.
ShaderPropertySheet* (*s_GlobalSheetQuery)() = nullptr;

// Bounds both the name table below and the binding loop in NextSubPassImpl, which ignores a
// sub-pass's inputs past the eighth.
constexpr int kMaxInputAttachments = 8;
constexpr int32_t kSubPassFlagBit = 0x40;
// These values are compared with the attachments' own loadAction and storeAction after a plain
// cast, so the numbering must stay the same on both sides.
constexpr int kLoadActionLoad = 0;
constexpr int kLoadActionClear = 1;
constexpr int kStoreActionStore = 0;

// "_OrvexFBInput0" ... "_OrvexFBInput7", named once.
const FastPropertyName& InputAttachmentName(int index)
{
    // The lambda runs on the first call only, and its array is static too, so the returned
    // references stay valid. The index is not checked: callers must pass 0 to 7.
    static const FastPropertyName* names = []
    {
        static FastPropertyName made[kMaxInputAttachments];
        for (int i = 0; i < kMaxInputAttachments; ++i)
        {
            char text[32];
            std::snprintf(text, sizeof text, "_OrvexFBInput%d", i);
            made[i] = FastPropertyName(text);
        }
        return made;
    }();
    return names[index];
}

// Also answers whether the pass has a depth attachment, since -1 fails the first test.
bool ValidAttachment(const RenderPassState& pass, int32_t index)
{
    return index >= 0 && size_t(index) < pass.attachments.size();
}
} // namespace

void SetGfxGlobalPropertySheetQuery(ShaderPropertySheet* (*query)())
{
    s_GlobalSheetQuery = query;
}

ShaderPropertySheet* GetGfxGlobalPropertySheet()
{
    return s_GlobalSheetQuery ? s_GlobalSheetQuery() : nullptr;
}

// Every check comes before the first write to device.m_RenderPass, so a rejected setup leaves the
// device's pass state as it was. Input attachment indices are not checked here; the base device
// filters them with ValidAttachment when it uses them.
void BeginRenderPass(GfxDevice& device, const RenderPassSetup& setup)
{
    if (setup.attachments.empty())
    {
        ErrorString("BeginRenderPass: No attachments specified");
        return;
    }
    if (setup.subPasses.empty())
    {
        ErrorString("BeginRenderPass: No subpasses specified");
        return;
    }
    int refWidth = 0, refHeight = 0, refSamples = 0;
    for (size_t i = 0; i < setup.attachments.size(); ++i)
    {
        const RenderSurfaceBase* s = setup.attachments[i].surface;
        if (!s)
        {
            ErrorString("BeginRenderPass: Attachment surface == NULL");
            return;
        }
        // The reference comes from the first surface that has a size. With 0x0, 1920x1080 and
        // 1280x720, the first sets 0x0, the second replaces it because refWidth is still 0, and
        // the third is compared with 1920x1080 and rejected.
        if (i == 0 || refWidth == 0 || refHeight == 0)
        {
            refWidth = s->width;
            refHeight = s->height;
            refSamples = s->samples;
            continue;
        }
        // Surfaces without a size of their own (the back buffer before the
        // shell gave it one) are not compared.
        if (s->width == 0 || s->height == 0)
            continue;
        if (s->width != refWidth || s->height != refHeight)
        {
            char message[160];
            std::snprintf(message, sizeof message,
                          "BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in attachment %d",
                          refWidth, refHeight, s->width, s->height, int(i));
            ErrorString(message);
            return;
        }
        if (s->samples != refSamples)
        {
            ErrorString("BeginRenderPass: Attachment AA sample counts must match");
            return;
        }
    }
    // -1 means the pass has no depth attachment; other negative values are errors.
    if (setup.depthAttachment != -1)
    {
        const int32_t d = setup.depthAttachment;
        // An index outside the attachments names no surface to render depth into.
        if (d < 0 || size_t(d) >= setup.attachments.size() || setup.attachments[size_t(d)].surface->colorSurface)
        {
            ErrorString("BeginRenderPass: Cannot use color surface as depth attachment");
            return;
        }
    }
    // The range tests must stay ahead of the surface access. BeginRenderPassImpl and
    // NextSubPassImpl later index the attachments with these colour indices without testing them
    // again.
    for (const RenderSubPass& sub : setup.subPasses)
        for (int32_t index : sub.colorAttachments)
            if (index < 0 || size_t(index) >= setup.attachments.size() ||
                !setup.attachments[size_t(index)].surface->colorSurface)
            {
                ErrorString("BeginRenderPass: Cannot use depth surface as color attachment");
                return;
            }

    RenderPassState& pass = device.m_RenderPass;
    pass.subPasses = setup.subPasses;
    pass.attachments = setup.attachments;
    pass.depthAttachment = setup.depthAttachment;
    pass.actions.clear();
    // Must be set before the call below: the base implementation ends in NextSubPassImpl, which
    // picks the sub-pass by this index.
    pass.currentSubPass = 0;
    device.BeginRenderPassImpl(setup);
}

void NextSubPass(GfxDevice& device)
{
    RenderPassState& pass = device.m_RenderPass;
    // A negative index is the mark for "no pass open"; EndRenderPass puts it back to -1.
    if (pass.currentSubPass < 0)
    {
        ErrorString("NextSubPass: Not inside a renderpass");
        return;
    }
    // With three sub-passes and the index at 2, 2 + 1 >= 3 reports the error and the index stays
    // on the last sub-pass.
    if (size_t(pass.currentSubPass) + 1 >= pass.subPasses.size())
    {
        ErrorString("NextSubPass: Already at the last subpass");
        return;
    }
    // Advanced first, because the implementation reads currentSubPass as the sub-pass to start.
    ++pass.currentSubPass;
    device.NextSubPassImpl();
}

void EndRenderPass(GfxDevice& device)
{
    RenderPassState& pass = device.m_RenderPass;
    if (pass.currentSubPass < 0)
    {
        ErrorString("EndRenderPass: Not inside a renderpass");
        return;
    }
    // Runs while currentSubPass still names the last sub-pass begun; only afterwards is the pass
    // marked closed.
    device.EndRenderPassImpl();
    pass.currentSubPass = -1;
}

// Settles the load and store actions of all sub-passes up front, then starts the first one. Inputs
// are gathered over the whole pass beforehand, since a store action depends on reads in other
// sub-passes. Example: attachment 0 asks for a clear, is drawn in sub-passes 0 and 1 and read in
// 2. It gets clear then load, and is stored both times whatever its own store action says.
void GfxDevice::BeginRenderPassImpl(const RenderPassSetup&)
{
    RenderPassState& pass = m_RenderPass;
    const size_t attachmentCount = pass.attachments.size();
    dynamic_array<uint8_t> readAsInput(attachmentCount, uint8_t(0), kMemTempAlloc);
    dynamic_array<uint8_t> used(attachmentCount, uint8_t(0), kMemTempAlloc);
    for (const RenderSubPass& sub : pass.subPasses)
        for (int32_t index : sub.inputAttachments)
            if (ValidAttachment(pass, index))
                readAsInput[size_t(index)] = 1;

    // A clear applies to an attachment's first use in the pass only; what a
    // later sub-pass reads must be kept.
    auto resolve = [&](int32_t index, int8_t& load, int8_t& store)
    {
        const RenderPassAttachment& a = pass.attachments[size_t(index)];
        load = int8_t(a.loadAction);
        if (a.loadAction == kLoadActionClear && used[size_t(index)])
            load = kLoadActionLoad;
        store = readAsInput[size_t(index)] ? int8_t(kStoreActionStore) : int8_t(a.storeAction);
        used[size_t(index)] = 1;
    };
    pass.actions.resize_initialized(pass.subPasses.size());
    for (size_t s = 0; s < pass.subPasses.size(); ++s)
    {
        const RenderSubPass& sub = pass.subPasses[s];
        RenderSubPassActions& actions = pass.actions[s];
        for (size_t c = 0; c < sub.colorAttachments.size() && c < 8; ++c)
            resolve(sub.colorAttachments[c], actions.colorLoad[c], actions.colorStore[c]);
        // Depth is bound in every sub-pass, so a requested depth clear happens in sub-pass 0 and
        // later ones load.
        if (ValidAttachment(pass, pass.depthAttachment))
            resolve(pass.depthAttachment, actions.depthLoad, actions.depthStore);
    }
    NextSubPassImpl();
}

void GfxDevice::NextSubPassImpl()
{
    RenderPassState& pass = m_RenderPass;
    const RenderSubPass& sub = pass.subPasses[size_t(pass.currentSubPass)];
    const RenderSubPassActions& actions = pass.actions[size_t(pass.currentSubPass)];

    RenderTargetSetup setup;
    const int colorCount = sub.colorAttachments.size() > 8 ? 8 : int(sub.colorAttachments.size());
    setup.colorCount = colorCount;
    bool clearColor = false;
    const float* clearValue = nullptr;
    for (int c = 0; c < colorCount; ++c)
    {
        const RenderPassAttachment& a = pass.attachments[size_t(sub.colorAttachments[size_t(c)])];
        setup.color[c] = a.surface;
        setup.colorLoadAction[c] = uint8_t(actions.colorLoad[c]);
        setup.colorStoreAction[c] = uint8_t(actions.colorStore[c]);
        if (actions.colorLoad[c] == kLoadActionClear)
        {
            clearColor = true;
            clearValue = a.clearValue;
        }
    }
    // Mip level, cube face and depth slice are taken from the first colour attachment; a
    // depth-only sub-pass keeps the setup's defaults.
    if (colorCount > 0)
    {
        const RenderPassAttachment& first = pass.attachments[size_t(sub.colorAttachments[0])];
        setup.mipLevel = first.MipLevel();
        setup.cubemapFace = first.CubeFace();
        setup.depthSlice = first.DepthSlice();
    }
    bool clearDepth = false;
    float depthValue = 1.0f;
    uint32_t stencilValue = 0;
    if (ValidAttachment(pass, pass.depthAttachment))
    {
        const RenderPassAttachment& d = pass.attachments[size_t(pass.depthAttachment)];
        setup.depth = d.surface;
        setup.depthLoadAction = uint8_t(actions.depthLoad);
        setup.depthStoreAction = uint8_t(actions.depthStore);
        clearDepth = actions.depthLoad == kLoadActionClear;
        depthValue = d.clearValue[0];
        uint32_t stencilWord;
        static_assert(sizeof stencilWord == sizeof d.clearValue[1]);
        // The stencil value travels as raw bits in the float slot, so it is copied and not
        // converted. A stencil of 1 is stored as the bits 0x00000001, a tiny float that a numeric
        // cast would turn into 0.
        std::memcpy(&stencilWord, &d.clearValue[1], sizeof stencilWord);
        stencilValue = stencilWord;
    }
    if (sub.flag)
        setup.flags |= kSubPassFlagBit;
    // Comes before Clear, which acts on the targets bound here.
    SetRenderTargets(setup);

    if (clearColor || clearDepth)
    {
        const float black[4] = {0, 0, 0, 0};
        const uint32_t flags = (clearColor ? uint32_t(kGfxClearColor) : 0u) |
                               (clearDepth ? uint32_t(kGfxClearDepth | kGfxClearStencil) : 0u);
        // Black is passed only when depth alone is cleared, where the flags leave colour out.
        Clear(flags, clearValue ? clearValue : black, depthValue, stencilValue);
    }

    ShaderPropertySheet* global = GetGfxGlobalPropertySheet();
    if (!global)
        return;
    // The name follows the position in the list, not the attachment index: inputs {3, 1} bind
    // attachment 3 as input 0 and attachment 1 as input 1. An invalid entry is skipped without
    // shifting the ones after it, and its name keeps whatever texture it had.
    for (size_t k = 0; k < sub.inputAttachments.size() && k < size_t(kMaxInputAttachments); ++k)
    {
        const int32_t index = sub.inputAttachments[k];
        if (!ValidAttachment(pass, index))
            continue;
        TextureID texture;
        texture.m_ID = pass.attachments[size_t(index)].surface->textureID;
        global->SetTexture(InputAttachmentName(int(k)), texture, kTexDim2D);
    }
}
