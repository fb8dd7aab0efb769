/*
 * Keeps one class object for each MetalClass value in a table that lookups read by index. Binding
 * fills every slot, from the shell's bundle or from the linked framework, and has to run before
 * the first lookup, since until then each slot is null.
 */
#include "Runtime/GfxDevice/metal/MetalClasses.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "platform/foundation/Bundle.h"

namespace
{
// Indexed by MetalClass, so names and enum values must keep the same order; a new class goes into
// both at the same place.
const char* const kNames[kMetalClassCount] = {"MTLDepthStencilDescriptor",
                                              "MTLStencilDescriptor",
                                              "MTLRenderPipelineDescriptor",
                                              "MTLComputePipelineDescriptor",
                                              "MTLRenderPipelineColorAttachmentDescriptor",
                                              "MTLRenderPassDescriptor",
                                              "MTLRenderPassAttachmentDescriptor",
                                              "MTLRenderPassColorAttachmentDescriptor",
                                              "MTLRenderPassDepthAttachmentDescriptor",
                                              "MTLRenderPassStencilAttachmentDescriptor",
                                              "MTLSamplerDescriptor",
                                              "MTLVertexDescriptor",
                                              "MTLVertexAttributeDescriptor",
                                              "MTLVertexBufferLayoutDescriptor",
                                              "MTLTextureDescriptor",
                                              "MTLCompileOptions"};

const plat::frameworks::ClassObject* s_Classes[kMetalClassCount] = {};
} // namespace

// A value out of range, kMetalClassCount included, gives an empty string and never null.
const char* MetalClassName(MetalClass c)
{
    return c >= 0 && c < kMetalClassCount ? kNames[c] : "";
}

void BindMetalFrameworkClasses()
{
    // The presence of the hook picks the source, not its result: a hook that returns no bundle
    // leaves every class null, with no fallback to the linked framework.
    void* (*bundleHook)() = GetGfxDeviceShellHooks().metalBundle;
    const plat::ns::Bundle* bundle = bundleHook ? static_cast<const plat::ns::Bundle*>(bundleHook()) : nullptr;
    for (int i = 0; i < kMetalClassCount; ++i)
    {
        if (bundleHook)
            s_Classes[i] = bundle ? bundle->classNamed(kNames[i]) : nullptr;
        else
            s_Classes[i] = plat::frameworks::ClassNamed(kNames[i]);
    }
}

const plat::frameworks::ClassObject* GetMetalClass(MetalClass c)
{
    return c >= 0 && c < kMetalClassCount ? s_Classes[c] : nullptr;
}
