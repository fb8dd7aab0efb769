// Recording: each operation appends its command's record to the stream
// (records at 4-byte boundaries, pointers in 8-byte blocks) and registers
// the objects it names in the buffer's lists.
#include <cstring>

#include "Runtime/GfxDevice/InstancedDraw.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/textures/RenderTexture.h"

// Copies the raw bytes of the value, so T must be trivially copyable and its exact size becomes
// part of the record: an int16_t takes 2 bytes, a RenderTargetIdentifier 12. Replay has to read
// the same types in the same order, because the stream holds no field tags.
template <typename T> void RenderingCommandBuffer::Write(const T& value)
{
    WriteBytes(&value, sizeof(T));
}

// Appends without any alignment. The source must not point into m_Stream, since growing the array
// can move its storage.
void RenderingCommandBuffer::WriteBytes(const void* data, size_t size)
{
    const size_t at = m_Stream.size();
    // The new bytes need no initial value because the copy below overwrites all of them. data() is
    // read after the resize for the same reason: an earlier pointer could be stale.
    m_Stream.resize_uninitialized(at + size);
    std::memcpy(m_Stream.data() + at, data, size);
}

// Stores the address alone, so the object has to outlive the recorded command; nothing here takes
// a reference.
void RenderingCommandBuffer::WritePointer(const void* pointer)
{
    // Rounds the size up to a multiple of 8 with zero bytes, counted from the start of the stream
    // and not of the record. At size 20 it grows to 24 and the pointer fills bytes 24 to 31; at
    // size 24 nothing is added. A reader must apply the same rounding to its own position.
    m_Stream.resize_initialized((m_Stream.size() + 7) / 8 * 8, 0);
    Write(pointer);
}

// Starts a record with its id. Fields follow through the Write calls, and there is no matching end
// call or stored length, so a record's extent follows from its id and contents.
void RenderingCommandBuffer::BeginCommand(int32_t id)
{
    // Closes the gap that a record ending in single bytes or odd-sized data leaves. A keyword
    // record at offset 0 is 4 + 4 + 1 = 9 bytes long, so the next id goes to offset 12.
    m_Stream.resize_initialized((m_Stream.size() + 3) / 4 * 4, 0);
    Write(id);
}

void RenderingCommandBuffer::AppendRawCommand(int32_t id, const uint64_t* value)
{
    BeginCommand(id);
    // The 8-byte value is passed as pointer bits to get the alignment of a pointer block; it is
    // never dereferenced here. With null the record is the id alone.
    if (value)
        WritePointer(reinterpret_cast<const void*>(*value));
}

// The colour must point to 4 floats. It is written ahead of the flags, unlike the parameter order,
// and the replay depends on this layout.
void RenderingCommandBuffer::ClearRenderTarget(uint32_t flags, const float color[4], float depth, uint32_t stencil)
{
    BeginCommand(kRenderCommandClearRenderTarget);
    WriteBytes(color, 16);
    Write(flags);
    Write(depth);
    Write(stencil);
}

// Single-target form with a fixed record of 28 bytes: the id, a 12-byte identifier, then mip, face
// and slice. The identifier is stored unresolved, so a temporary can be named before it exists.
void RenderingCommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target, int32_t mip, int32_t face,
                                             int32_t slice)
{
    BeginCommand(kRenderCommandSetRenderTarget);
    Write(target);
    Write(mip);
    Write(face);
    Write(slice);
}

void RenderingCommandBuffer::DrawProcedural(const Matrix4x4f& world, Material* material, int32_t pass, int32_t topology,
                                            int32_t vertexCount, int32_t instanceCount,
                                            const ShaderPropertySheet* properties)
{
    BeginCommand(kRenderCommandDrawProcedural);
    Write(world);
    // The material and the property sheet go into the stream as indices into the buffer's lists,
    // not as pointers.
    Write(AddMaterial(material));
    Write(pass);
    Write(topology);
    Write(vertexCount);
    Write(instanceCount);
    Write(AddPropertySheet(properties));
}

void RenderingCommandBuffer::DrawRenderer(Renderer* renderer, Material* material, int32_t subMesh, int32_t pass)
{
    // Kept in a local because the index is needed twice, in the stream and in the renderer entry;
    // both must name the same material.
    const int32_t materialIndex = AddMaterial(material);
    BeginCommand(kRenderCommandDrawRenderer);
    Write(materialIndex);
    // Packs two signed 16-bit values into one word, sub-mesh low and pass high. Sub-mesh 2 with
    // pass -1 gives 0xFFFF0002. The step through uint16_t stops a negative sub-mesh from
    // sign-extending over the pass bits. Values outside the int16_t range do not survive.
    Write(uint32_t(uint16_t(int16_t(subMesh))) | (uint32_t(uint16_t(int16_t(pass))) << 16));
    Write(AddRendererEntry(renderer, nullptr, materialIndex, false));
}

void RenderingCommandBuffer::DrawMesh(Mesh* mesh, const Matrix4x4f& world, Material* material, int32_t subMesh,
                                      int32_t pass, const ShaderPropertySheet* properties)
{
    const int32_t materialIndex = AddMaterial(material);
    BeginCommand(kRenderCommandDrawMesh);
    Write(world);
    Write(materialIndex);
    // Sub-mesh and pass take 2 bytes each, so together they keep the following index on a 4-byte
    // boundary.
    Write(int16_t(subMesh));
    Write(int16_t(pass));
    Write(AddPropertySheet(properties));
    Write(AddRendererEntry(nullptr, mesh, materialIndex, false));
}

// The draw counts are not known at recording time: only the argument buffer's address and the byte
// offset are stored. The argument buffer must therefore stay alive until the last replay of this
// record.
void RenderingCommandBuffer::DrawProceduralIndirect(const Matrix4x4f& world, Material* material, int32_t pass,
                                                    int32_t topology, ComputeBuffer* arguments,
                                                    uint32_t argumentsOffset, const ShaderPropertySheet* properties)
{
    BeginCommand(kRenderCommandDrawProceduralIndirect);
    Write(world);
    Write(AddMaterial(material));
    Write(pass);
    Write(topology);
    // The amount of padding before this pointer depends on where the record began, so the offsets
    // of the fields after it are not fixed relative to the id.
    WritePointer(arguments);
    Write(argumentsOffset);
    Write(AddPropertySheet(properties));
}

void RenderingCommandBuffer::DrawMeshInstanced(Mesh* mesh, int32_t subMesh, Material* material, int32_t pass,
                                               const Matrix4x4f* matrices, int32_t count,
                                               const ShaderPropertySheet* properties)
{
    // The matrices join a copy of the draw's properties.
    ShaderPropertySheet sheet(kMemTempAlloc);
    // Copied first so that the matrix array set below is not overwritten by the caller's
    // properties, which stay unmodified.
    if (properties)
        sheet.CopyFrom(*properties);
    // A negative count or a null array becomes 0. The command is still recorded then, but no
    // matrices are added to the sheet.
    if (count < 0 || !matrices)
        count = 0;
    // Instances beyond the limit are dropped, not split into a second draw.
    if (count > int32_t(kMaxInstancesPerDraw))
        count = int32_t(kMaxInstancesPerDraw);
    // The count is in matrices, not floats, and the matrices must lie contiguously from
    // matrices[0].
    if (count > 0)
        sheet.SetArray(FastPropertyName(kInstanceMatricesProperty), ShaderPropertySheet::kMatrix, matrices[0].m_Data,
                       count);
    const int32_t materialIndex = AddMaterial(material);
    BeginCommand(kRenderCommandDrawMeshInstanced);
    Write(materialIndex);
    Write(int16_t(subMesh));
    Write(int16_t(pass));
    // The sheet is a local that dies on return, so this relies on the sheet being copied into the
    // buffer's list.
    Write(AddPropertySheet(&sheet));
    Write(AddRendererEntry(nullptr, mesh, materialIndex, true));
}

// Takes no matrices and no world transform.
void RenderingCommandBuffer::DrawMeshInstancedIndirect(Mesh* mesh, int32_t subMesh, Material* material, int32_t pass,
                                                       ComputeBuffer* arguments, uint32_t argumentsOffset,
                                                       const ShaderPropertySheet* properties)
{
    const int32_t materialIndex = AddMaterial(material);
    BeginCommand(kRenderCommandDrawMeshInstancedIndirect);
    Write(materialIndex);
    Write(int16_t(subMesh));
    Write(int16_t(pass));
    WritePointer(arguments);
    Write(argumentsOffset);
    Write(AddPropertySheet(properties));
    // Sets both entry flags, bit 0 for instanced and bit 1 for indirect, which makes the flags
    // value 3.
    Write(AddRendererEntry(nullptr, mesh, materialIndex, true, true));
}

void RenderingCommandBuffer::SetComputeTextureParam(ComputeShader* shader, int32_t kernel, int32_t nameId,
                                                    Texture* texture)
{
    BeginCommand(kRenderCommandSetComputeTextureParam);
    WritePointer(shader);
    Write(kernel);
    Write(nameId);
    // Stores the texture's instance id directly, not an index into m_TextureIds as
    // SetGlobalTexture does. A null texture is written as 0.
    Write(texture ? texture->GetInstanceID() : 0);
    // Fills the target slot so that both overloads produce the same layout. Type -1 lies outside
    // the target types 0 to 19.
    Write(RenderTargetIdentifier{-1, -1, -1});
}

void RenderingCommandBuffer::SetComputeTextureParam(ComputeShader* shader, int32_t kernel, int32_t nameId,
                                                    const RenderTargetIdentifier& target)
{
    BeginCommand(kRenderCommandSetComputeTextureParam);
    WritePointer(shader);
    Write(kernel);
    Write(nameId);
    // Id 0 means no texture object, so the target that follows is the one to resolve.
    Write(int32_t(0));
    Write(target);
}

// Multi-target form with a fixed record of 128 bytes: id and count, three arrays of 32 bytes, the
// depth identifier, and the three sub-resource values.
void RenderingCommandBuffer::SetRenderTarget(const RenderTargetIdentifier* colors, int32_t colorCount,
                                             const RenderTargetIdentifier& depth, int32_t mip, int32_t face,
                                             int32_t slice)
{
    // A null array counts as no colour targets, leaving a command with the depth target alone.
    if (colorCount < 0 || !colors)
        colorCount = 0;
    // The local arrays and the record have room for 8 entries; with 10 given, the last two are
    // ignored.
    if (colorCount > 8)
        colorCount = 8;
    BeginCommand(kRenderCommandSetMultipleRenderTargets);
    Write(colorCount);
    int32_t indices[8], types[8], names[8];
    for (int i = 0; i < 8; ++i)
    {
        // Slots past the count get the default identifier (-1, 0, -1). This avoids reading beyond
        // the caller's array and keeps uninitialized stack values out of the stream.
        const RenderTargetIdentifier t = i < colorCount ? colors[i] : RenderTargetIdentifier{};
        indices[i] = t.listIndex;
        types[i] = t.type;
        names[i] = t.nameId;
    }
    // The identifiers are stored field by field, first the list indices, then the types, then the
    // names, and not as 8 consecutive identifiers.
    WriteBytes(indices, sizeof(indices));
    WriteBytes(types, sizeof(types));
    WriteBytes(names, sizeof(names));
    Write(depth);
    Write(mip);
    Write(face);
    Write(slice);
}

void RenderingCommandBuffer::SetRandomWriteTarget(int32_t slot, RenderTexture* texture)
{
    BeginCommand(kRenderCommandSetRandomWriteTarget);
    Write(slot);
    Write(AddRenderTexture(texture));
}

void RenderingCommandBuffer::SetRandomWriteTarget(int32_t slot, ComputeBuffer* buffer, bool preserveCounterValue)
{
    BeginCommand(kRenderCommandSetRandomWriteTargetBuffer);
    Write(slot);
    // A single byte, after which WritePointer pads to the next 8-byte boundary. In a record
    // starting at offset 0 the flag is at 8 and the pointer at 16.
    Write(uint8_t(preserveCounterValue ? 1 : 0));
    WritePointer(buffer);
}

void RenderingCommandBuffer::ClearRandomWriteTargets()
{
    BeginCommand(kRenderCommandClearRandomWriteTargets);
}

// Writes 16 bytes: the texture's list index and the target. Both halves are present whichever one
// the caller set.
void RenderingCommandBuffer::WriteTextureIdentifier(const TextureIdentifier& texture)
{
    Write(AddTexture(texture.texture));
    Write(texture.target);
}

// Common writer of the CopyTexture overloads. The layout is the same 80 bytes for the four modes,
// and the mode at the end tells which arguments carry meaning: 1 whole textures, 2 one element, 3
// one mip, 4 a region.
void RenderingCommandBuffer::WriteCopy(const TextureIdentifier& source, const int32_t sourceArgs[6],
                                       const TextureIdentifier& destination, const int32_t destinationArgs[4],
                                       int32_t mode)
{
    BeginCommand(kRenderCommandCopyTexture);
    WriteTextureIdentifier(source);
    WriteBytes(sourceArgs, 6 * sizeof(int32_t)); // element, mip, x, y, width, height
    WriteTextureIdentifier(destination);
    WriteBytes(destinationArgs, 4 * sizeof(int32_t)); // element, mip, x, y
    Write(mode);
}

void RenderingCommandBuffer::CopyTexture(const TextureIdentifier& source, const TextureIdentifier& destination)
{
    // Zeros are placeholders here, since mode 1 names no element, mip or region.
    const int32_t from[6] = {}, to[4] = {};
    WriteCopy(source, from, destination, to, 1);
}

void RenderingCommandBuffer::CopyTexture(const TextureIdentifier& source, int32_t sourceElement,
                                         const TextureIdentifier& destination, int32_t destinationElement)
{
    const int32_t from[6] = {sourceElement, 0, 0, 0, 0, 0}, to[4] = {destinationElement, 0, 0, 0};
    WriteCopy(source, from, destination, to, 2);
}

void RenderingCommandBuffer::CopyTexture(const TextureIdentifier& source, int32_t sourceElement, int32_t sourceMip,
                                         const TextureIdentifier& destination, int32_t destinationElement,
                                         int32_t destinationMip)
{
    // Width and height stay 0 because this mode covers the whole mip; a zero size is not a request
    // for an empty copy.
    const int32_t from[6] = {sourceElement, sourceMip, 0, 0, 0, 0}, to[4] = {destinationElement, destinationMip, 0, 0};
    WriteCopy(source, from, destination, to, 3);
}

void RenderingCommandBuffer::CopyTexture(const TextureIdentifier& source, int32_t sourceElement, int32_t sourceMip,
                                         int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                                         const TextureIdentifier& destination, int32_t destinationElement,
                                         int32_t destinationMip, int32_t destinationX, int32_t destinationY)
{
    // The size appears on the source side only; the destination gives just its corner.
    const int32_t from[6] = {sourceElement, sourceMip, sourceX, sourceY, width, height};
    const int32_t to[4] = {destinationElement, destinationMip, destinationX, destinationY};
    WriteCopy(source, from, destination, to, 4);
}

void RenderingCommandBuffer::SetShadowSamplingMode(const RenderTargetIdentifier& target, int32_t mode)
{
    BeginCommand(kRenderCommandSetShadowSamplingMode);
    Write(target);
    Write(mode);
}

// The id is looked up now and the function pointer is stored, so a callback has to be registered
// before recording and must remain callable until the last replay.
bool RenderingCommandBuffer::IssuePluginEvent(int32_t callbackId, int32_t eventId)
{
    RenderingPluginCallback callback = GetRenderingPluginCallback(callbackId);
    // Tested before BeginCommand, so a failed call leaves the stream untouched. The other plug-in
    // commands keep this order too.
    if (!callback)
        return false;
    BeginCommand(kRenderCommandPluginEvent);
    WritePointer(reinterpret_cast<const void*>(callback));
    Write(eventId);
    return true;
}

bool RenderingCommandBuffer::IssuePluginEventAndData(int32_t callbackId, int32_t eventId, void* data)
{
    RenderingPluginCallback callback = GetRenderingPluginCallback(callbackId);
    if (!callback)
        return false;
    BeginCommand(kRenderCommandPluginEventWithData);
    WritePointer(reinterpret_cast<const void*>(callback));
    Write(eventId);
    // The pointer is recorded, not the data behind it: the callback sees the contents as they are
    // at replay. The 4-byte event id before it causes 4 bytes of padding.
    WritePointer(data);
    return true;
}

bool RenderingCommandBuffer::IssuePluginCustomBlit(int32_t callbackId, uint32_t command,
                                                   const RenderTargetIdentifier& source,
                                                   const RenderTargetIdentifier& destination, uint32_t commandParam,
                                                   uint32_t commandFlags)
{
    RenderingPluginCallback callback = GetRenderingPluginCallback(callbackId);
    if (!callback)
        return false;
    BeginCommand(kRenderCommandPluginCustomBlit);
    WritePointer(reinterpret_cast<const void*>(callback));
    Write(command);
    // Source and destination: type, name, texture instance id.
    const auto writeTarget = [this](const RenderTargetIdentifier& t)
    {
        Write(t.type);
        Write(t.nameId);
        const int32_t index = t.listIndex;
        // Turns the list index into an instance id at recording time, unlike Blit, which stores
        // the index. With ids {410, 522} in the list, index 1 writes 522, while -1 or an index
        // past the end writes 0.
        Write(index >= 0 && size_t(index) < m_RenderTextureIds.size() ? m_RenderTextureIds[size_t(index)] : 0);
    };
    writeTarget(source);
    writeTarget(destination);
    Write(commandParam);
    Write(commandFlags);
    return true;
}

bool RenderingCommandBuffer::IssuePluginCustomTextureUpdate(int32_t callbackId, uint32_t value0, uint32_t value1)
{
    RenderingPluginCallback callback = GetRenderingPluginCallback(callbackId);
    if (!callback)
        return false;
    BeginCommand(kRenderCommandPluginTextureUpdate);
    WritePointer(reinterpret_cast<const void*>(callback));
    Write(value0);
    Write(value1);
    return true;
}

void RenderingCommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                                  Material* material, int32_t pass)
{
    BeginCommand(kRenderCommandBlit);
    Write(source);
    Write(destination);
    Write(AddMaterial(material));
    Write(pass);
    // Scale 1 and offset 0 leave the texture coordinates unchanged. They are recorded in the
    // material case as well, to keep one layout.
    const float scaleOffset[4] = {1, 1, 0, 0};
    WriteBytes(scaleOffset, sizeof(scaleOffset));
}

// Creates no texture; it records the request, and the name is what later commands use to refer to
// the result.
void RenderingCommandBuffer::GetTemporaryRT(int32_t nameId, int32_t width, int32_t height, int32_t depthBits,
                                            int32_t filterMode, int32_t colorFormat)
{
    BeginCommand(kRenderCommandGetTempRT);
    const int32_t values[6] = {nameId, width, height, depthBits, filterMode, colorFormat};
    WriteBytes(values, sizeof(values));
}

void RenderingCommandBuffer::ReleaseTemporaryRT(int32_t nameId)
{
    BeginCommand(kRenderCommandReleaseTempRT);
    Write(nameId);
}

void RenderingCommandBuffer::SetGlobalFloat(int32_t nameId, float value)
{
    BeginCommand(kRenderCommandSetGlobalFloat);
    Write(nameId);
    Write(value);
}

void RenderingCommandBuffer::SetGlobalVector(int32_t nameId, const float value[4])
{
    BeginCommand(kRenderCommandSetGlobalVector);
    Write(nameId);
    WriteBytes(value, 16);
}

void RenderingCommandBuffer::SetViewport(const RectInt& rect)
{
    BeginCommand(kRenderCommandSetViewport);
    Write(rect);
}

void RenderingCommandBuffer::SetGlobalDepthBias(float bias, float slopeBias)
{
    BeginCommand(kRenderCommandSetGlobalDepthBias);
    Write(bias);
    Write(slopeBias);
}

// Copies the bytes into the stream, so the caller's data may be freed afterwards.
void RenderingCommandBuffer::SetComputeParamBytes(ComputeShader* shader, int32_t nameId, const void* data,
                                                  uint32_t bytes)
{
    BeginCommand(kRenderCommandSetComputeParamBytes);
    WritePointer(shader);
    Write(nameId);
    // The length goes before the data because a reader needs it to find the end of the record. For
    // 6 bytes, the next BeginCommand adds 2 bytes of padding if the data began on a 4-byte
    // boundary.
    Write(bytes);
    WriteBytes(data, bytes);
}

void RenderingCommandBuffer::SetComputeBufferParam(ComputeShader* shader, int32_t kernel, int32_t nameId,
                                                   ComputeBuffer* buffer)
{
    BeginCommand(kRenderCommandSetComputeBufferParam);
    WritePointer(shader);
    // Directly after another pointer the position is already a multiple of 8, so no padding is
    // inserted.
    WritePointer(buffer);
    Write(kernel);
    Write(nameId);
}

void RenderingCommandBuffer::DispatchCompute(ComputeShader* shader, int32_t kernel, uint32_t x, uint32_t y, uint32_t z,
                                             ComputeBuffer* arguments, uint32_t argumentsOffset)
{
    BeginCommand(kRenderCommandDispatchCompute);
    WritePointer(shader);
    // Written even when null, as 8 zero bytes, so direct and indirect dispatches share one layout.
    WritePointer(arguments);
    // The cast keeps the bit pattern of the kernel index, so reading it back as a signed value
    // gives the same number.
    const uint32_t values[5] = {uint32_t(kernel), x, y, z, argumentsOffset};
    WriteBytes(values, sizeof(values));
}

void RenderingCommandBuffer::SetGlobalMatrix(int32_t nameId, const Matrix4x4f& value)
{
    BeginCommand(kRenderCommandSetGlobalMatrix);
    Write(nameId);
    Write(value);
}

void RenderingCommandBuffer::SetGlobalTexture(int32_t nameId, Texture* texture)
{
    BeginCommand(kRenderCommandSetGlobalTexture);
    Write(nameId);
    Write(AddTexture(texture));
    Write(RenderTargetIdentifier{-1, -1, -1});
}

void RenderingCommandBuffer::SetGlobalTexture(int32_t nameId, const RenderTargetIdentifier& target)
{
    BeginCommand(kRenderCommandSetGlobalTexture);
    Write(nameId);
    // List index -1 means no texture object. The compute counterpart uses 0 instead, because it
    // stores an instance id there and not an index.
    Write(int32_t(-1));
    Write(target);
}

void RenderingCommandBuffer::SetGlobalBuffer(int32_t nameId, ComputeBuffer* buffer)
{
    BeginCommand(kRenderCommandSetGlobalBuffer);
    Write(nameId);
    WritePointer(buffer);
}

// Shared by the three global array setters; floatsEach is 1, 4 or 16. The element size is not
// recorded and follows from the command id alone.
void RenderingCommandBuffer::WriteArray(int32_t id, int32_t nameId, const float* values, int32_t count,
                                        int32_t floatsEach)
{
    // Invalid input is recorded as an empty array, not skipped, so the command is still in the
    // stream.
    if (count < 0 || (count > 0 && values == nullptr))
        count = 0;
    BeginCommand(id);
    Write(nameId);
    Write(count);
    // Widened to size_t before multiplying, so that large counts do not overflow 32-bit
    // arithmetic. Three vectors take 3 * 4 * 4 = 48 bytes.
    WriteBytes(values, size_t(count) * size_t(floatsEach) * sizeof(float));
}

void RenderingCommandBuffer::SetGlobalFloatArray(int32_t nameId, const float* values, int32_t count)
{
    WriteArray(kRenderCommandSetGlobalFloatArray, nameId, values, count, 1);
}

void RenderingCommandBuffer::SetGlobalVectorArray(int32_t nameId, const float* values, int32_t count)
{
    WriteArray(kRenderCommandSetGlobalVectorArray, nameId, values, count, 4);
}

void RenderingCommandBuffer::SetGlobalMatrixArray(int32_t nameId, const float* values, int32_t count)
{
    WriteArray(kRenderCommandSetGlobalMatrixArray, nameId, values, count, 16);
}

void RenderingCommandBuffer::SetShaderKeyword(int32_t keyword, bool enable)
{
    BeginCommand(kRenderCommandSetShaderKeyword);
    Write(keyword);
    Write(uint8_t(enable ? 1 : 0));
}

// Both matrices are recorded whatever the flags say, so the layout stays fixed; a matrix whose
// flag is 0 is still stored.
void RenderingCommandBuffer::SetViewProjectionMatrices(const Matrix4x4f& view, const Matrix4x4f& projection,
                                                       bool setView, bool setProjection)
{
    BeginCommand(kRenderCommandSetViewProjectionMatrices);
    // Projection comes before view, the reverse of the parameters, and the flags below follow the
    // same order. Both matrices have the same type, so a swap would compile and go unnoticed.
    Write(projection);
    Write(view);
    Write(uint8_t(setProjection ? 1 : 0));
    Write(uint8_t(setView ? 1 : 0));
}

void RenderingCommandBuffer::CopyCounterValue(ComputeBuffer* source, ComputeBuffer* destination, uint32_t offset)
{
    BeginCommand(kRenderCommandCopyBufferCounter);
    WritePointer(source);
    WritePointer(destination);
    // The byte offset follows the two pointers, so it sits on an aligned position without padding.
    Write(offset);
}
