// Sections: building kernels, variant lookup, parameters, dispatch, buffers.
#include "engine/shaders/compute/ComputeShader.h"

#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/shaders/materials/TextureBinding.h"

namespace
{
constexpr uint32_t kComputeShaderRequirement = 1u << 14;

// The format must hold exactly one integer conversion, which receives the kernel index. Text
// beyond 127 characters is cut off by snprintf.
void ReportKernelError(const char* format, int kernel, int32_t instanceId)
{
    char message[128];
    std::snprintf(message, sizeof(message), format, kernel);
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError, instanceId);
}

bool IsOpenGLFamily(int32_t renderer)
{
    return renderer == kComputeRendererGLES2 || renderer == kComputeRendererGLES3 || renderer == kComputeRendererGL;
}

// Bytes a parameter takes in its buffer: arrays and matrix rows are 16 bytes
// an element, plain vectors 4 bytes a component.
uint32_t ParamByteSize(const ComputeParamDesc& p)
{
    // A matrix of 4 columns takes 4 * 16 = 64 bytes, and an array of two such matrices 128. An
    // array size of 0 counts as one element.
    if (p.rowCount > 1)
        return uint32_t(p.columnCount) * 16u * uint32_t(p.arraySize >= 1 ? p.arraySize : 1);
    // Elements are padded to 16 bytes whatever their width, so an array of three floats takes 48
    // bytes, while a single 3-component vector below takes 12.
    if (p.arraySize >= 1)
        return uint32_t(p.arraySize) * 16u;
    return uint32_t(p.columnCount) * 4u;
}
} // namespace

ComputeShader::ComputeShader(int32_t instanceId) : m_InstanceId(instanceId)
{
    // PrepareDispatch copies every offset, including those past the variant's buffer count, so all
    // of them need a value from the start.
    for (int32_t& offset : m_Offsets)
        offset = 0;
}

ComputeShader::~ComputeShader()
{
    // Must come before the variants are deleted, because it reads the buffer count from the
    // variant in use.
    ReleaseBindings();
    for (ComputeShaderVariant* v : m_Variants)
        DeleteWithLabel(v, kMemShader);
}

// ---- building kernels

void ComputeShader::AddKernel(int32_t renderer, int32_t level, const char* kernelName, const CoreString& source)
{
    ComputeShaderVariant* variant = nullptr;
    for (ComputeShaderVariant* v : m_Variants)
        if (v->renderer == renderer && v->level == level)
            variant = v;
    if (!variant)
    {
        variant = NewWithLabel(ComputeShaderVariant, kMemShader);
        variant->renderer = renderer;
        variant->level = level;
        m_Variants.push_back(variant);
    }
    ComputeKernelDesc& kernel = variant->kernels.emplace_back();
    // Names are kept as property ids, so FindKernel compares integers instead of strings.
    kernel.nameId = FastPropertyName(kernelName).index;
    kernel.code = source;
    // A variant in use gets its kernels built again with the new one.
    if (variant == m_InUse)
        ReleaseBindings();
    // Makes the next CurrentVariant describe all kernels of this variant again, the new one
    // included.
    variant->resourcesResolved = false;
}

void ComputeShader::ReleaseBindings()
{
    // Device objects exist only for a variant in use, and they can be destroyed only while there
    // is a device. The rest of the state is reset in either case, so parameter values set earlier
    // are lost and have to be set again.
    if (m_InUse && IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        for (ComputeKernelBindings& k : m_Kernels)
            device.DestroyComputeProgram(k.program);
        device.DestroyComputeConstantBuffers(int(m_InUse->constantBuffers.size()), m_Buffers);
    }
    m_Kernels.clear();
    m_InUse = nullptr;
    m_Data.clear();
    m_DataSize = 0;
    m_DirtyMask = 0;
}

// Picks the variant for the running device and, when it differs from the one in use, builds its
// programs, constant buffers and data block. The other methods call this first, since m_Kernels,
// m_Offsets and m_Data match the variant only after it has run.
ComputeShaderVariant& ComputeShader::CurrentVariant()
{
    ComputeShaderVariant& variant = GetPlatformVariant(kComputeRendererCurrent, 0);
    // Without a device nothing can be built, so the bare variant is returned and its kernels have
    // no programs.
    if (m_InUse == &variant || !IsGfxDeviceCreated())
        return variant;
    ReleaseBindings();
    GfxDevice& device = GetGfxDevice();
    m_InUse = &variant;
    // Descriptions stay with the variant, while programs belong to the bindings. Returning to a
    // variant described before therefore creates new programs but keeps its buffer, texture and
    // output lists.
    const bool describe = !variant.resourcesResolved;
    if (describe)
        variant.constantBuffers.clear();
    m_Kernels.resize_initialized(variant.kernels.size());
    for (size_t k = 0; k < variant.kernels.size(); ++k)
    {
        ComputeKernelDesc& desc = variant.kernels[k];
        ComputeKernelBindings& bindings = m_Kernels[k];
        // A slot of -1 means the kernel does not use that buffer; the dispatch methods rely on
        // this when they clear dirty bits.
        for (int32_t& slot : bindings.constantBufferSlots)
            slot = -1;
        bindings.program = device.CreateComputeProgram(desc.code);
        ComputeKernelResources resources;
        dynamic_array<ComputeConstantBufferLayout> layouts(kMemTempAlloc);
        // Runs even when the variant is already described, because the uniforms it returns belong
        // to the program just created.
        device.ResolveComputeProgramResources(bindings.program, resources, layouts, bindings.uniforms, false);
        if (!describe)
            continue;
        // A kernel described before AddKernel extended the variant passes through here again, and
        // without the clears its resources would be listed twice.
        desc.constantBuffers.clear();
        desc.textures.clear();
        desc.outputs.clear();
        desc.inBuffers.clear();
        for (int i = 0; i < 3; ++i)
            desc.threadGroupSize[i] = resources.threadGroupSize[i];
        for (const ComputeKernelResources::ConstantBuffer& cb : resources.constantBuffers)
        {
            // Constant buffers are shared across kernels by name. If kernels 0 and 1 both use the
            // same one, the second finds the first's index, and a value set once serves both.
            int index = -1;
            for (size_t i = 0; i < variant.constantBuffers.size(); ++i)
                if (variant.constantBuffers[i].nameId == cb.nameId)
                    index = int(i);
            if (index < 0)
            {
                // A buffer beyond the limit is left out of both the variant and this kernel, which
                // keeps each index within the fixed arrays.
                if (variant.constantBuffers.size() >= size_t(kComputeMaxConstantBuffers))
                    continue;
                ComputeConstantBufferDesc& added = variant.constantBuffers.emplace_back();
                added.nameId = cb.nameId;
                added.byteSize = 0;
                for (const ComputeConstantBufferLayout& layout : layouts)
                    if (layout.nameId == cb.nameId)
                    {
                        // Size and members come from the layout of the same name; without one the
                        // buffer keeps size 0 and has no parameters to set.
                        added.byteSize = layout.size;
                        for (const ComputeUniform& m : layout.members)
                            added.params.push_back({m.nameId, m.type, m.location, m.arrayCount, m.rows, m.columns});
                    }
                index = int(variant.constantBuffers.size() - 1);
            }
            desc.constantBuffers.push_back({cb.nameId, cb.bindIndex, index, {-1, 0}});
        }
        // The third field, named bufferIndex, holds the texture dimension here, and
        // PrepareDispatch reads it back as such. Entries past kMax are dropped.
        for (const ComputeKernelResources::Texture& t : resources.textures)
            if (desc.textures.size() < size_t(ComputeResourceBindings::kMax))
                desc.textures.push_back({t.nameId, t.unit, t.dimension, {-1, 0}});
        // Buffers and images share the one outputs list and its kMax limit, buffers first, so a
        // slot number in the bindings refers to this combined order.
        for (size_t b = 0; b < resources.buffers.size(); ++b)
            if (desc.outputs.size() < size_t(ComputeResourceBindings::kMax))
                desc.outputs.push_back(
                    {resources.buffers[b].nameId, resources.buffers[b].binding, -1, resources.counters[b]});
        for (const ComputeKernelResources::Image& im : resources.images)
            if (desc.outputs.size() < size_t(ComputeResourceBindings::kMax))
                desc.outputs.push_back({im.nameId, im.unit, -1, {-1, 0}});
    }
    variant.resourcesResolved = true;
    // Each kernel's binding slot of every buffer of the variant.
    for (size_t k = 0; k < variant.kernels.size(); ++k)
        for (const ComputeBindingDesc& cb : variant.kernels[k].constantBuffers)
            if (cb.bufferIndex >= 0 && cb.bufferIndex < kComputeMaxConstantBuffers)
                m_Kernels[k].constantBufferSlots[cb.bufferIndex] = cb.bindPoint;
    // One data block holds every buffer; all start dirty so their zeros reach the device.
    const int count = int(variant.constantBuffers.size());
    // Each size is rounded up to 16 bytes: buffers of 20 and 16 bytes start at 0 and 32, and the
    // block is 48 bytes long. m_Sizes keeps the unrounded 20 and 16.
    int32_t offset = 0;
    for (int i = 0; i < count; ++i)
    {
        m_Offsets[i] = offset;
        m_Sizes[i] = uint32_t(variant.constantBuffers[i].byteSize);
        offset += (variant.constantBuffers[i].byteSize + 15) & ~15;
    }
    m_DataSize = offset;
    m_Data.resize_initialized(size_t(offset), 0);
    // Sets one bit per buffer, so 3 buffers give 7. Shifting a 32-bit value by 32 is undefined,
    // hence the separate case.
    m_DirtyMask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
    device.CreateComputeConstantBuffers(count, m_Sizes, m_Buffers);
    return variant;
}

// ---- variant lookup

ComputeShaderVariant& ComputeShader::GetPlatformVariant(int32_t renderer, int32_t level)
{
    // Always yields a variant: a failed search appends an empty one to m_Variants. Only a request
    // for the current renderer may settle for a lower OpenGL level; an explicit renderer and level
    // must match exactly.
    bool approximate = false;
    int32_t low = 0, high = 0;
    if (renderer == kComputeRendererCurrent)
    {
        renderer = IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : 0;
        if (IsOpenGLFamily(renderer))
        {
            level = GetGfxCaps().gles.apiLevel;
            approximate = true;
            // Levels 1 to 4 and 5 to 12 form two separate ranges, and a substitute is taken only
            // from the range of the device's own level.
            const bool es = level >= 1 && level <= 4;
            low = es ? 1 : 5;
            high = es ? 4 : 12;
        }
    }
    if (IsOpenGLFamily(renderer))
    {
        ComputeShaderVariant* best = nullptr;
        for (ComputeShaderVariant* v : m_Variants)
        {
            if (v->renderer != renderer)
                continue;
            if (v->level == level)
                return *v;
            // Keeps the highest level below the wanted one. For level 8 with variants at 5, 7 and
            // 10 the choice is 7: 10 is above the device, and 5 is lower than 7. An exact match
            // found later in the loop still wins.
            if (approximate && v->level >= low && v->level <= high && v->level < level &&
                (best == nullptr || v->level > best->level))
                best = v;
        }
        if (best)
            return *best;
    }
    else
    {
        // Other renderers ignore the level, so the first variant added for the renderer is used.
        for (ComputeShaderVariant* v : m_Variants)
            if (v->renderer == renderer)
                return *v;
    }
    // The empty variant lets callers work without a null check: it has no kernels, so FindKernel
    // returns -1 and PrepareDispatch rejects every index.
    ComputeShaderVariant* added = NewWithLabel(ComputeShaderVariant, kMemShader);
    added->renderer = renderer;
    added->level = level;
    m_Variants.push_back(added);
    return *added;
}

int ComputeShader::FindKernel(const char* name)
{
    // The result is the position in the variant's kernel list, the index the other methods expect.
    // When two kernels share a name, the first added is found.
    const int32_t id = FastPropertyName(name).index;
    const ComputeShaderVariant& variant = CurrentVariant();
    for (size_t k = 0; k < variant.kernels.size(); ++k)
        if (variant.kernels[k].nameId == id)
            return int(k);
    return -1;
}

int ComputeShader::GetKernelCount()
{
    // Called for its effect: it fills m_Kernels, which is counted next.
    CurrentVariant();
    return int(m_Kernels.size());
}

void ComputeShader::GetKernelThreadGroupSizes(int kernel, uint32_t sizes[3])
{
    const ComputeShaderVariant& variant = CurrentVariant();
    // An index out of range writes three zeros instead of reporting an error.
    for (int i = 0; i < 3; ++i)
        sizes[i] = kernel >= 0 && size_t(kernel) < variant.kernels.size()
                       ? uint32_t(variant.kernels[size_t(kernel)].threadGroupSize[i])
                       : 0;
}

// ---- parameters

bool ComputeShader::SetValueParam(int32_t nameId, uint32_t byteCount, const void* data)
{
    // Looks for the name in the constant buffers first, where the value waits in m_Data until a
    // dispatch uploads it. Only a name found in none of them is tried as a uniform of the
    // programs. An unknown name still returns true.
    const ComputeShaderVariant& variant = CurrentVariant();
    for (size_t i = 0; i < variant.constantBuffers.size(); ++i)
    {
        const ComputeConstantBufferDesc& cb = variant.constantBuffers[i];
        for (const ComputeParamDesc& p : cb.params)
        {
            if (p.nameId != nameId)
                continue;
            // Copies the smaller of the two sizes: 8 bytes given for a 16-byte vector change its
            // first half, and the rest keeps its earlier value.
            uint32_t bytes = ParamByteSize(p);
            if (bytes > byteCount)
                bytes = byteCount;
            // The parameter's bytes never leave its buffer.
            if (p.offset < 0 || uint32_t(p.offset) > uint32_t(cb.byteSize))
                return true;
            // The check above guarantees that the subtraction cannot wrap. In a 64-byte buffer, a
            // 16-byte parameter at offset 56 is cut to 8 bytes.
            if (bytes > uint32_t(cb.byteSize) - uint32_t(p.offset))
                bytes = uint32_t(cb.byteSize) - uint32_t(p.offset);
            if (bytes > 0 && data)
                std::memcpy(m_Data.data() + m_Offsets[i] + p.offset, data, bytes);
            m_DirtyMask |= 1u << (uint32_t(i) % 32);
            // The first match ends the search, so a name present in two buffers is written only in
            // the first.
            return true;
        }
    }
    if (!IsGfxDeviceCreated())
        return true;
    // Uniforms have no copy on this side: the value goes at once to each kernel program that
    // declares the name.
    GfxDevice& device = GetGfxDevice();
    for (ComputeKernelBindings& k : m_Kernels)
        for (const ComputeUniform& u : k.uniforms)
            if (u.nameId == nameId)
                device.SetComputeUniform(k.program, u, byteCount, data);
    return true;
}

bool ComputeShader::SetTextureParam(int kernel, int32_t nameId, TextureID texture, int mip)
{
    const ComputeShaderVariant& variant = CurrentVariant();
    if (kernel < 0 || size_t(kernel) >= m_Kernels.size())
        return false;
    // A memoryless colour buffer cannot be a kernel's resource: nothing is bound.
    if (IsMemorylessTexture(texture))
        return true;
    const ComputeKernelDesc& desc = variant.kernels[size_t(kernel)];
    ComputeKernelBindings& b = m_Kernels[size_t(kernel)];
    // Every texture entry of this name is bound, whereas the output search below stops at its
    // first match. One call can fill both kinds.
    for (size_t i = 0; i < desc.textures.size(); ++i)
        if (desc.textures[i].nameId == nameId)
        {
            b.textures[i] = texture;
            b.textureMips[i] = mip;
        }
    for (size_t i = 0; i < desc.outputs.size(); ++i)
        if (desc.outputs[i].nameId == nameId)
        {
            b.outputTextures[i] = texture;
            b.outputMips[i] = mip;
            // Marks the slot as a texture, so PrepareDispatch ignores a buffer bound to it
            // earlier.
            b.outputFlags[i] |= kComputeOutputTexture;
            break;
        }
    return true;
}

bool ComputeShader::SetBufferParam(int kernel, int32_t nameId, ComputeBufferID buffer)
{
    const ComputeShaderVariant& variant = CurrentVariant();
    if (kernel < 0 || size_t(kernel) >= m_Kernels.size())
    {
        ReportKernelError("Kernel index (%i) out of range", kernel, m_InstanceId);
        return false;
    }
    const ComputeKernelDesc& desc = variant.kernels[size_t(kernel)];
    ComputeKernelBindings& b = m_Kernels[size_t(kernel)];
    for (size_t i = 0; i < desc.inBuffers.size(); ++i)
        if (desc.inBuffers[i].nameId == nameId)
        {
            b.inBuffers[i] = buffer;
            break;
        }
    for (size_t i = 0; i < desc.outputs.size(); ++i)
        if (desc.outputs[i].nameId == nameId)
        {
            b.outputBuffers[i] = buffer;
            // Undoes the mark left by SetTextureParam, so whichever of the two was called last
            // decides what the slot binds.
            b.outputFlags[i] &= ~kComputeOutputTexture;
            break;
        }
    return true;
}

// ---- dispatch

bool ComputeShader::PrepareDispatch(int kernel)
{
    // Tested before CurrentVariant, so no programs are created on a platform that cannot run them.
    if ((GetGfxCaps().shaderCaps & kComputeShaderRequirement) == 0 || !IsGfxDeviceCreated())
    {
        LogReport("Platform does not support compute shaders", 0, __FILE__, __LINE__, kLogModeError, m_InstanceId);
        return false;
    }
    const ComputeShaderVariant& variant = CurrentVariant();
    if (kernel < 0 || size_t(kernel) >= m_Kernels.size())
    {
        ReportKernelError("Kernel index (%i) out of range", kernel, m_InstanceId);
        return false;
    }
    ComputeKernelBindings& b = m_Kernels[size_t(kernel)];
    // A kernel keeps its index even when its program could not be created, so the null case shows
    // up only here, at dispatch.
    if (b.program == nullptr)
    {
        ReportKernelError("Kernel at index (%i) is invalid", kernel, m_InstanceId);
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    device.SetComputeProgram(b.program);
    uint32_t offsets[kComputeMaxConstantBuffers];
    for (int i = 0; i < kComputeMaxConstantBuffers; ++i)
        offsets[i] = uint32_t(m_Offsets[i]);
    // Passes the dirty mask together with this kernel's slots. The mask is not cleared here; the
    // dispatch methods do that once the work is issued.
    device.UpdateComputeConstantBuffers(int(variant.constantBuffers.size()), m_Buffers, m_DirtyMask, m_Data.data(),
                                        m_Sizes, offsets, b.constantBufferSlots);
    const ComputeKernelDesc& desc = variant.kernels[size_t(kernel)];
    ComputeResourceBindings r;
    r.textureCount = int(desc.textures.size());
    for (int i = 0; i < r.textureCount; ++i)
    {
        r.textures[i] = b.textures[i];
        r.textureUnits[i] = desc.textures[size_t(i)].bindPoint;
        r.textureMips[i] = b.textureMips[i];
        // For textures, bufferIndex carries the dimension stored by CurrentVariant.
        r.textureDimensions[i] = desc.textures[size_t(i)].bufferIndex;
    }
    r.bufferCount = int(desc.inBuffers.size());
    for (int i = 0; i < r.bufferCount; ++i)
    {
        r.buffers[i] = b.inBuffers[i];
        r.bufferBindings[i] = desc.inBuffers[size_t(i)].bindPoint;
        r.bufferCounters[i] = desc.inBuffers[size_t(i)].counter;
    }
    r.outputCount = int(desc.outputs.size());
    for (int i = 0; i < r.outputCount; ++i)
    {
        // Each output slot passes on either a texture or a buffer and resets the other, so a stale
        // binding of the other kind does not reach the device. The same flag is combined with the
        // bind point below.
        const bool texture = (b.outputFlags[i] & kComputeOutputTexture) != 0;
        r.outputBuffers[i] = texture ? 0 : b.outputBuffers[i];
        r.outputTextures[i] = texture ? b.outputTextures[i] : TextureID();
        r.outputMips[i] = texture ? b.outputMips[i] : 0;
        r.outputCounters[i] = desc.outputs[size_t(i)].counter;
        r.outputUnits[i] = uint32_t(desc.outputs[size_t(i)].bindPoint) | (texture ? kComputeOutputTexture : 0u);
    }
    device.UpdateComputeResources(r);
    return true;
}

bool ComputeShader::Dispatch(int kernel, uint32_t x, uint32_t y, uint32_t z)
{
    if (!PrepareDispatch(kernel))
        return false;
    GfxDevice& device = GetGfxDevice();
    ComputeKernelBindings& b = m_Kernels[size_t(kernel)];
    device.NotifyComputeDispatch(m_InstanceId, kernel, x, y, z);
    device.DispatchComputeProgram(b.program, x, y, z);
    // Buffers this kernel does not use stay marked for the next kernel that does.
    for (int i = 0; i < kComputeMaxConstantBuffers; ++i)
        if (b.constantBufferSlots[i] >= 0)
            m_DirtyMask &= ~(1u << uint32_t(i));
    return true;
}

bool ComputeShader::DispatchIndirect(int kernel, ComputeBufferID arguments, uint32_t offset)
{
    if (!PrepareDispatch(kernel))
        return false;
    GfxDevice& device = GetGfxDevice();
    ComputeKernelBindings& b = m_Kernels[size_t(kernel)];
    // The group counts lie in the argument buffer and are not known here, so zeros are reported.
    device.NotifyComputeDispatch(m_InstanceId, kernel, 0, 0, 0);
    device.DispatchComputeProgramIndirect(b.program, arguments, offset);
    // Clears only the bits of buffers this kernel uses: with slots 0 and 2 in use, a mask of 7
    // becomes 2, and buffer 1 is still uploaded for a later kernel.
    for (int i = 0; i < kComputeMaxConstantBuffers; ++i)
        if (b.constantBufferSlots[i] >= 0)
            m_DirtyMask &= ~(1u << uint32_t(i));
    return true;
}

// ---- buffers

ComputeBuffer::ComputeBuffer(uint32_t count, uint32_t stride, uint32_t flags)
    : m_Count(count), m_Stride(stride), m_Flags(flags & 0xFFu)
{
    // Multiplied in 64 bits, because 65536 * 65536 would wrap to 0 in 32. Empty sizes and those
    // above 2^31 - 1 bytes create no device buffer, and the methods below then do nothing.
    const uint64_t bytes = uint64_t(count) * uint64_t(stride);
    if (bytes == 0 || bytes > 0x7FFFFFFFull || !IsGfxDeviceCreated())
        return;
    m_Handle = GetGfxDevice().CreateComputeBuffer(uint32_t(bytes), stride, m_Flags);
}

ComputeBuffer::~ComputeBuffer()
{
    // The device may be gone before the buffer object is, in which case there is nothing left to
    // call.
    if (m_Handle && IsGfxDeviceCreated())
        GetGfxDevice().DestroyComputeBuffer(m_Handle);
}

void ComputeBuffer::SetData(const void* data, uint32_t bytes, uint32_t offset)
{
    if (m_Handle)
        GetGfxDevice().SetComputeBufferData(m_Handle, data, bytes, offset);
}

void ComputeBuffer::GetData(void* destination, uint32_t bytes, uint32_t offset) const
{
    // Without a device buffer the destination is left as it was, so the caller cannot count on it
    // being filled.
    if (m_Handle)
        GetGfxDevice().GetComputeBufferData(m_Handle, destination, bytes, offset);
}

void ComputeBuffer::SetCounterValue(ComputeBuffer& buffer, uint32_t value)
{
    // Only buffers whose flags include a counter have a value to set; for others the call has no
    // effect.
    if (buffer.m_Handle != 0 && ComputeBufferHasCounter(buffer.m_Flags))
        GetGfxDevice().SetComputeBufferCounterValue(buffer.m_Handle, value);
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (!source || !destination || source->m_Handle == 0 || destination->m_Handle == 0)
        return;
    if (destinationOffset % 4 != 0)
        LogReport("dstOffsetBytes must be a multiple of 4", 0, __FILE__, __LINE__, kLogModeScriptingWarning);
    // The source's flags decide, since the counter is read from it; the destination only receives
    // the value at the byte offset.
    if (ComputeBufferHasCounter(source->m_Flags))
        GetGfxDevice().CopyComputeBufferCount(source->m_Handle, destination->m_Handle, destinationOffset);
}
