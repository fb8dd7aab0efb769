#pragma once
// The Metal framework's descriptor classes, looked up by name in the loaded
// framework bundle when the device is made and kept for the rest of the run:
// every descriptor or options object of the back-end is made from them, so
// a class the framework lacks gives no object and the operation that needs
// it fails.
#include "platform/frameworks/FrameworkRegistry.h"

enum MetalClass
{
    kMetalDepthStencilDescriptor,
    kMetalStencilDescriptor,
    kMetalRenderPipelineDescriptor,
    kMetalComputePipelineDescriptor,
    kMetalRenderPipelineColorAttachmentDescriptor,
    kMetalRenderPassDescriptor,
    kMetalRenderPassAttachmentDescriptor,
    kMetalRenderPassColorAttachmentDescriptor,
    kMetalRenderPassDepthAttachmentDescriptor,
    kMetalRenderPassStencilAttachmentDescriptor,
    kMetalSamplerDescriptor,
    kMetalVertexDescriptor,
    kMetalVertexAttributeDescriptor,
    kMetalVertexBufferLayoutDescriptor,
    kMetalTextureDescriptor,
    kMetalCompileOptions,
    kMetalClassCount
};

// The class names, in the table's order.
const char* MetalClassName(MetalClass c);
// Fills the table from the shell's Metal bundle ("classNamed:" for each
// name; a missing class is kept as none). A host without a shell (no bundle
// hook installed) links the framework directly: the classes come from the
// loaded framework itself.
void BindMetalFrameworkClasses();
// The class object the table holds (null: none).
const plat::frameworks::ClassObject* GetMetalClass(MetalClass c);

// Whether descriptor objects of class `c` can be made: the table holds its class.
inline bool HasMetalClass(MetalClass c)
{
    return GetMetalClass(c) != nullptr;
}
