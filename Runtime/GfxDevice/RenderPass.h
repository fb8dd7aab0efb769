#pragma once
// Render passes: a set of attachments rendered through one or more
// sub-passes, where a later sub-pass may read what an earlier one wrote
// (input attachments). A device that has no native passes runs them as
// ordinary render-target changes: each sub-pass binds its attachments, clears
// what is due and publishes its input attachments as global textures.
#include <cstdint>
#include <cstring>

#include "engine/core/containers/dynamic_array.h"

struct RenderSurfaceBase;
class GfxDevice;
class ShaderPropertySheet;

struct RenderPassAttachment
{
    RenderSurfaceBase* surface = nullptr;
    // 0 load, 1 clear, 2 don't care.
    int32_t loadAction = 0;
    // 3 don't care, any other value stores.
    int32_t storeAction = 0;
    // RGBA for a colour attachment; for the depth attachment the first word
    // is the depth and the second the stencil clear value.
    float clearValue[4] = {0, 0, 0, 0};
    // Bits 0-19 depth slice, 20-27 mip level, 28-31 cube face.
    uint32_t targetPosition = 0;

    // The depth attachment's clear values: the depth as a float, the
    // stencil as the second word's bits.
    void SetDepthClear(float depth, uint32_t stencil)
    {
        clearValue[0] = depth;
        std::memcpy(&clearValue[1], &stencil, sizeof stencil);
    }
    static uint32_t MakePosition(int depthSlice, int mipLevel, int cubeFace)
    {
        return (uint32_t(depthSlice) & 0xFFFFFu) | ((uint32_t(mipLevel) & 0xFFu) << 20) |
               ((uint32_t(cubeFace) & 0xFu) << 28);
    }
    int DepthSlice() const { return int(targetPosition & 0xFFFFFu); }
    int MipLevel() const { return int((targetPosition >> 20) & 0xFFu); }
    // The four bits as a signed value: 15 (all set) is -1, no face.
    int CubeFace() const
    {
        const int face = int(targetPosition >> 28);
        return face == 15 ? -1 : face;
    }
};

struct RenderSubPass
{
    RenderSubPass() : inputAttachments(kMemGfxDevice), colorAttachments(kMemGfxDevice) {}
    // Attachment indices the sub-pass's shaders read.
    dynamic_array<int32_t> inputAttachments;
    // Attachment indices it renders into, in colour slot order.
    dynamic_array<int32_t> colorAttachments;
    // Sets flag bit 0x40 of the target setup the sub-pass binds.
    bool flag = false;
};

struct RenderPassSetup
{
    RenderPassSetup() : subPasses(kMemGfxDevice), attachments(kMemGfxDevice) {}
    dynamic_array<RenderSubPass> subPasses;
    dynamic_array<RenderPassAttachment> attachments;
    // Index into attachments; -1 none.
    int32_t depthAttachment = -1;
};

// The actions one sub-pass binds its attachments with, after a clear has
// been applied on an attachment's first use and reads have forced stores.
struct RenderSubPassActions
{
    int8_t colorLoad[8] = {};
    int8_t colorStore[8] = {};
    int8_t depthLoad = 0;
    int8_t depthStore = 0;
};

// What a device keeps of the open pass.
struct RenderPassState
{
    RenderPassState() : subPasses(kMemGfxDevice), attachments(kMemGfxDevice), actions(kMemGfxDevice) {}
    dynamic_array<RenderSubPass> subPasses;
    dynamic_array<RenderPassAttachment> attachments;
    int32_t depthAttachment = -1;
    // -1 outside a pass.
    int32_t currentSubPass = -1;
    dynamic_array<RenderSubPassActions> actions;
};

// The pass operations; each failed check reports its message as an error and
// leaves the device as it was. A Begin while a pass is open replaces it.
void BeginRenderPass(GfxDevice& device, const RenderPassSetup& setup);
void NextSubPass(GfxDevice& device);
void EndRenderPass(GfxDevice& device);

// The sheet whose properties every draw of the frame sees (the global pass
// context's): where sub-passes publish their input attachments. Installed by
// the shaders module while it runs; null when none is.
void SetGfxGlobalPropertySheetQuery(ShaderPropertySheet* (*query)());
ShaderPropertySheet* GetGfxGlobalPropertySheet();
