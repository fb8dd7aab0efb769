// Sections: the buffer and its references, recording, target resolution,
// replay, event lists, the cameras' lists.
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"

#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/ImageEffects.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/Object.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/compute/ComputeShader.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"

namespace
{
// Reports a text once per distinct message (known by its hash).
void ReportOnce(const char* message, int32_t mode)
{
    static dynamic_array<uint32_t> s_Reported(kMemRenderer);
    uint32_t hash = 2166136261u;
    for (const char* c = message; *c; ++c)
        hash = (hash ^ uint8_t(*c)) * 16777619u;
    for (uint32_t h : s_Reported)
        if (h == hash)
            return;
    s_Reported.push_back(hash);
    LogReport(message, 0, __FILE__, __LINE__, mode);
}

// Reads the stream as it was written: records at 4-byte boundaries, pointers at 8.
class StreamReader
{
public:
    StreamReader(const dynamic_array<uint8_t>& stream) : m_Data(stream.data()), m_Size(stream.size()) {}
    bool AtEnd() const { return m_Position >= m_Size; }
    template <typename T> T Read()
    {
        T value{};
        if (m_Position + sizeof(T) <= m_Size)
            std::memcpy(&value, m_Data + m_Position, sizeof(T));
        m_Position += sizeof(T);
        return value;
    }
    const uint8_t* ReadBytes(size_t size)
    {
        const uint8_t* p = m_Position + size <= m_Size ? m_Data + m_Position : nullptr;
        m_Position += size;
        return p;
    }
    template <typename T> T* ReadPointer()
    {
        Align(8);
        return Read<T*>();
    }
    void Align(size_t alignment) { m_Position = (m_Position + alignment - 1) / alignment * alignment; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

template <typename T> T* ResolveObject(int32_t instanceId)
{
    return instanceId != 0 ? dynamic_object_cast<T>(InstanceIDToObject(instanceId)) : nullptr;
}
} // namespace

// ---- the buffer and its references

RenderingCommandBuffer::RenderingCommandBuffer(const char* name) : m_Name(name, kMemRenderer) {}

RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& other)
    : m_Name(other.m_Name), m_Stream(other.m_Stream), m_RenderTextureIds(other.m_RenderTextureIds),
      m_MaterialIds(other.m_MaterialIds), m_TextureIds(other.m_TextureIds)
{
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    ReleaseFrameResources();
}

void RenderingCommandBuffer::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        DeleteWithLabel(this, kMemRenderer);
}

int32_t RenderingCommandBuffer::AddRenderTexture(RenderTexture* texture)
{
    const int32_t id = texture ? texture->GetInstanceID() : 0;
    for (size_t i = 0; i < m_RenderTextureIds.size(); ++i)
        if (m_RenderTextureIds[i] == id)
            return int32_t(i);
    m_RenderTextureIds.push_back(id);
    return int32_t(m_RenderTextureIds.size() - 1);
}

int32_t RenderingCommandBuffer::AddMaterial(Material* material)
{
    if (!material)
        return -1;
    const int32_t id = material->GetInstanceID();
    for (size_t i = 0; i < m_MaterialIds.size(); ++i)
        if (m_MaterialIds[i] == id)
            return int32_t(i);
    m_MaterialIds.push_back(id);
    return int32_t(m_MaterialIds.size() - 1);
}

int32_t RenderingCommandBuffer::AddTexture(Texture* texture)
{
    if (!texture)
        return -1;
    const int32_t id = texture->GetInstanceID();
    for (size_t i = 0; i < m_TextureIds.size(); ++i)
        if (m_TextureIds[i] == id)
            return int32_t(i);
    m_TextureIds.push_back(id);
    return int32_t(m_TextureIds.size() - 1);
}

void RenderingCommandBuffer::Clear()
{
    ReleaseFrameResources();
    m_Stream.clear();
    m_RenderTextureIds.clear();
    m_MaterialIds.clear();
    m_TextureIds.clear();
}

void RenderingCommandBuffer::ReleaseFrameResources()
{
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        for (const TempRT& t : m_TempRTs)
            pool->ReleaseTempBuffer(t.texture);
    m_TempRTs.clear();
    m_ActiveTempRTs = nullptr;
}

RenderTexture* RenderingCommandBuffer::FindTempRT(int32_t nameId) const
{
    for (const TempRT& t : m_TempRTs)
        if (t.nameId == nameId)
            return t.texture;
    return nullptr;
}

// ---- recording

template <typename T> void RenderingCommandBuffer::Write(const T& value)
{
    WriteBytes(&value, sizeof(T));
}

void RenderingCommandBuffer::WriteBytes(const void* data, size_t size)
{
    const size_t at = m_Stream.size();
    m_Stream.resize_uninitialized(at + size);
    std::memcpy(m_Stream.data() + at, data, size);
}

void RenderingCommandBuffer::WritePointer(const void* pointer)
{
    m_Stream.resize_initialized((m_Stream.size() + 7) / 8 * 8, 0);
    Write(pointer);
}

void RenderingCommandBuffer::BeginCommand(int32_t id)
{
    m_Stream.resize_initialized((m_Stream.size() + 3) / 4 * 4, 0);
    Write(id);
}

void RenderingCommandBuffer::AppendRawCommand(int32_t id, const uint64_t* value)
{
    BeginCommand(id);
    if (value)
        WritePointer(reinterpret_cast<const void*>(*value));
}

void RenderingCommandBuffer::ClearRenderTarget(uint32_t flags, const float color[4], float depth, uint32_t stencil)
{
    BeginCommand(kRenderCommandClearRenderTarget);
    WriteBytes(color, 16);
    Write(flags);
    Write(depth);
    Write(stencil);
}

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
                                            int32_t vertexCount, int32_t instanceCount)
{
    BeginCommand(kRenderCommandDrawProcedural);
    Write(world);
    Write(AddMaterial(material));
    Write(pass);
    Write(topology);
    Write(vertexCount);
    Write(instanceCount);
}

void RenderingCommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                                  Material* material, int32_t pass)
{
    BeginCommand(kRenderCommandBlit);
    Write(source);
    Write(destination);
    Write(AddMaterial(material));
    Write(pass);
    const float scaleOffset[4] = {1, 1, 0, 0};
    WriteBytes(scaleOffset, sizeof(scaleOffset));
}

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

void RenderingCommandBuffer::SetComputeParamBytes(ComputeShader* shader, int32_t nameId, const void* data,
                                                  uint32_t bytes)
{
    BeginCommand(kRenderCommandSetComputeParamBytes);
    WritePointer(shader);
    Write(nameId);
    Write(bytes);
    WriteBytes(data, bytes);
}

void RenderingCommandBuffer::SetComputeBufferParam(ComputeShader* shader, int32_t kernel, int32_t nameId,
                                                   ComputeBuffer* buffer)
{
    BeginCommand(kRenderCommandSetComputeBufferParam);
    WritePointer(shader);
    WritePointer(buffer);
    Write(kernel);
    Write(nameId);
}

void RenderingCommandBuffer::DispatchCompute(ComputeShader* shader, int32_t kernel, uint32_t x, uint32_t y, uint32_t z,
                                             ComputeBuffer* arguments, uint32_t argumentsOffset)
{
    BeginCommand(kRenderCommandDispatchCompute);
    WritePointer(shader);
    WritePointer(arguments);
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
    Write(int32_t(-1));
    Write(target);
}

void RenderingCommandBuffer::SetGlobalBuffer(int32_t nameId, ComputeBuffer* buffer)
{
    BeginCommand(kRenderCommandSetGlobalBuffer);
    Write(nameId);
    WritePointer(buffer);
}

void RenderingCommandBuffer::WriteArray(int32_t id, int32_t nameId, const float* values, int32_t count,
                                        int32_t floatsEach)
{
    if (count < 0 || (count > 0 && values == nullptr))
        count = 0;
    BeginCommand(id);
    Write(nameId);
    Write(count);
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

void RenderingCommandBuffer::SetViewProjectionMatrices(const Matrix4x4f& view, const Matrix4x4f& projection,
                                                       bool setView, bool setProjection)
{
    BeginCommand(kRenderCommandSetViewProjectionMatrices);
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
    Write(offset);
}

// ---- target resolution

bool RenderingCommandBuffer::ResolveTarget(const RenderTargetIdentifier& t, const char* label, RenderTexture** out)
{
    char message[512];
    if (t.type == 1)
    {
        *out = RenderTexture::GetActiveTexture(0);
        return true;
    }
    if (t.type >= 2 && t.type <= 19)
    {
        // The camera's own target: its render texture, or the back buffer.
        if (t.type == 2)
        {
            Camera* camera = GetCameraManager().GetCurrentCamera();
            *out = camera ? dynamic_object_cast<RenderTexture>(camera->GetTargetTexture()) : nullptr;
            return true;
        }
        std::snprintf(message, sizeof(message),
                      "CommandBuffer: built-in render texture type %i not found while executing %s (%s)", t.type,
                      m_Name.c_str(), label);
        ReportOnce(message, kLogModeScriptingWarning);
        return false;
    }
    if (t.nameId == -1)
    {
        if (t.listIndex < 0 || size_t(t.listIndex) >= m_RenderTextureIds.size())
            return false;
        *out = ResolveObject<RenderTexture>(m_RenderTextureIds[size_t(t.listIndex)]);
        return *out != nullptr;
    }
    if (m_ActiveTempRTs)
        for (const TempRT& temp : *m_ActiveTempRTs)
            if (temp.nameId == t.nameId)
            {
                *out = temp.texture;
                return true;
            }
    FastPropertyName name;
    name.index = t.nameId;
    std::snprintf(message, sizeof(message),
                  "CommandBuffer: temporary render texture %s not found while executing %s (%s)", name.GetName(),
                  m_Name.c_str(), label);
    ReportOnce(message, kLogModeScriptingWarning);
    return false;
}

// ---- replay

void RenderingCommandBuffer::Execute(ShaderPassContext& context, const RenderNodeQueue*)
{
    if (m_Stream.empty() || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    m_ActiveTempRTs = &m_TempRTs;
    dynamic_array<Material*> materials(kMemTempAlloc);
    for (int32_t id : m_MaterialIds)
        materials.push_back(ResolveObject<Material>(id));
    auto materialAt = [&](int32_t index) -> Material*
    { return index >= 0 && size_t(index) < materials.size() ? materials[size_t(index)] : nullptr; };

    // What the replay changes on the device and puts back.
    float savedBias = 0, savedSlope = 0;
    device.GetDepthBias(&savedBias, &savedSlope);
    const Matrix4x4f savedWorld = device.GetWorldMatrix(), savedView = device.GetViewMatrix(),
                     savedProjection = device.GetProjectionMatrix();
    RenderSurfaceBase* savedColors[8] = {};
    RenderSurfaceBase* savedDepth = nullptr;
    const int savedCount = device.GetActiveRenderTargets(savedColors, &savedDepth);
    RenderTexture* savedTextures[8] = {};
    for (int i = 0; i < savedCount && i < 8; ++i)
        savedTextures[i] = RenderTexture::GetActiveTexture(i);
    bool targetsChanged = false;

    StreamReader in(m_Stream);
    int32_t previous = kRenderCommandCount;
    char message[512];
    while (!in.AtEnd())
    {
        in.Align(4);
        if (in.AtEnd())
            break;
        const int32_t id = in.Read<int32_t>();
        bool known = true;
        switch (id)
        {
        case kRenderCommandClearRenderTarget:
        {
            float color[4];
            std::memcpy(color, in.ReadBytes(16), 16);
            const uint32_t flags = in.Read<uint32_t>();
            const float depth = in.Read<float>();
            const uint32_t stencil = in.Read<uint32_t>();
            ClearCurrentTarget(flags, color, depth, stencil, context);
            break;
        }
        case kRenderCommandSetRenderTarget:
        {
            const RenderTargetIdentifier target = in.Read<RenderTargetIdentifier>();
            const int32_t mip = in.Read<int32_t>(), face = in.Read<int32_t>(), slice = in.Read<int32_t>();
            RenderTexture* texture = nullptr;
            if (ResolveTarget(target, "SetRenderTarget", &texture))
            {
                RenderTexture::SetActiveTarget(texture, mip, face, slice, 0);
                targetsChanged = true;
            }
            break;
        }
        case kRenderCommandDrawProcedural:
        {
            const Matrix4x4f world = in.Read<Matrix4x4f>();
            Material* material = materialAt(in.Read<int32_t>());
            const int32_t pass = in.Read<int32_t>(), topology = in.Read<int32_t>();
            const int32_t vertexCount = in.Read<int32_t>(), instanceCount = in.Read<int32_t>();
            if (!material)
                break;
            const int32_t passCount = material->GetPassCount();
            if (pass != -1 && (pass < 0 || pass >= passCount))
            {
                std::snprintf(message, sizeof(message),
                              "RenderingCommandBuffer: invalid pass index %i in DrawProcedural", pass);
                ReportOnce(message, kLogModeError);
                break;
            }
            device.SetWorldMatrixAndType(world, 1);
            for (int32_t p = pass == -1 ? 0 : pass; p < (pass == -1 ? passCount : pass + 1); ++p)
                if (material->ApplyPassWithContext(p, context) != 0xFFFFFFFFu)
                    device.DrawNullGeometry(topology, uint32_t(vertexCount), uint32_t(instanceCount));
            break;
        }
        case kRenderCommandBlit:
        {
            const RenderTargetIdentifier source = in.Read<RenderTargetIdentifier>();
            const RenderTargetIdentifier destination = in.Read<RenderTargetIdentifier>();
            Material* material = materialAt(in.Read<int32_t>());
            const int32_t pass = in.Read<int32_t>();
            float scaleOffset[4];
            std::memcpy(scaleOffset, in.ReadBytes(16), 16);
            RenderTexture* from = nullptr;
            if (!ResolveTarget(source, "Blit source", &from))
                from = nullptr;
            RenderTexture* to = nullptr;
            if (!ResolveTarget(destination, "Blit destination", &to))
                break;
            if (material)
                BlitTextureWithMaterial(context, from, to, 0, *material, pass, 1, -1, scaleOffset, scaleOffset + 2);
            else
                BlitTexture(context, from, to, 0, scaleOffset, scaleOffset + 2, false);
            targetsChanged = true;
            break;
        }
        case kRenderCommandGetTempRT:
        {
            int32_t v[6];
            std::memcpy(v, in.ReadBytes(sizeof(v)), sizeof(v));
            TempRenderTexturePool* pool = GetTempRenderTexturePool();
            if (!pool)
                break;
            RenderTextureDesc desc;
            desc.width = v[1];
            desc.height = v[2];
            desc.depthFormat = v[3] > 0 ? kDepthFormatMin24bits_Stencil : kDepthFormatNone;
            desc.colorFormat = v[5];
            desc.flags = 0;
            if (RenderTexture* texture = pool->GetTempBufferByDesc(desc))
            {
                texture->SetFilterMode(v[4]);
                m_ActiveTempRTs->push_back({v[0], texture});
                FastPropertyName name;
                name.index = v[0];
                context.properties.SetTexture(name, texture->GetTextureID(), texture->GetDimension());
            }
            break;
        }
        case kRenderCommandReleaseTempRT:
        {
            const int32_t nameId = in.Read<int32_t>();
            for (size_t i = 0; i < m_ActiveTempRTs->size(); ++i)
                if ((*m_ActiveTempRTs)[i].nameId == nameId)
                {
                    RenderTexture* texture = (*m_ActiveTempRTs)[i].texture;
                    (*m_ActiveTempRTs)[i] = m_ActiveTempRTs->back();
                    m_ActiveTempRTs->pop_back();
                    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
                        pool->ReleaseTempBuffer(texture);
                    break;
                }
            break;
        }
        case kRenderCommandSetGlobalFloat:
        {
            FastPropertyName name;
            name.index = in.Read<int32_t>();
            context.properties.SetFloat(name, in.Read<float>());
            break;
        }
        case kRenderCommandSetGlobalVector:
        {
            FastPropertyName name;
            name.index = in.Read<int32_t>();
            float v[4];
            std::memcpy(v, in.ReadBytes(16), 16);
            const uint32_t bits = uint32_t(name.index);
            if (name.index != -1 && (bits & kPropertyNameKindMask) == kPropertyNameVectorBit)
                device.SetBuiltinVectorParam(int32_t(bits & 0x3FFFFFFFu), Vector4f(v[0], v[1], v[2], v[3]));
            else
                context.properties.SetVector(name, v);
            break;
        }
        case kRenderCommandSetGlobalMatrix:
        {
            FastPropertyName name;
            name.index = in.Read<int32_t>();
            const Matrix4x4f m = in.Read<Matrix4x4f>();
            const uint32_t bits = uint32_t(name.index);
            if (name.index != -1 && (bits & kPropertyNameKindMask) == kPropertyNameMatrixBit)
                device.SetBuiltinMatrixParam(int32_t(bits & 0x3FFFFFFFu), m);
            else
                context.properties.SetMatrix(name, m.m_Data);
            break;
        }
        case kRenderCommandSetGlobalTexture:
        {
            FastPropertyName property;
            property.index = in.Read<int32_t>();
            ShaderTexturePropertyName name(property);
            const int32_t index = in.Read<int32_t>();
            const RenderTargetIdentifier target = in.Read<RenderTargetIdentifier>();
            if (target.type == -1)
            {
                if (index >= 0 && size_t(index) < m_TextureIds.size())
                    SetTextureFromObject(context.properties, name, m_TextureIds[size_t(index)]);
                break;
            }
            RenderTexture* texture = nullptr;
            if (ResolveTarget(target, "SetGlobalTexture", &texture))
                SetTextureFromObject(context.properties, name, texture ? texture->GetInstanceID() : 0);
            break;
        }
        case kRenderCommandSetGlobalBuffer:
        {
            FastPropertyName name;
            name.index = in.Read<int32_t>();
            ComputeBuffer* buffer = in.ReadPointer<ComputeBuffer>();
            context.properties.SetBuffer(name, buffer ? buffer->GetHandle() : 0);
            break;
        }
        case kRenderCommandSetGlobalFloatArray:
        case kRenderCommandSetGlobalVectorArray:
        case kRenderCommandSetGlobalMatrixArray:
        {
            FastPropertyName name;
            name.index = in.Read<int32_t>();
            const int32_t count = in.Read<int32_t>();
            const ShaderPropertySheet::Kind kind = id == kRenderCommandSetGlobalFloatArray ? ShaderPropertySheet::kFloat
                                                   : id == kRenderCommandSetGlobalVectorArray
                                                       ? ShaderPropertySheet::kVector
                                                       : ShaderPropertySheet::kMatrix;
            const size_t each = id == kRenderCommandSetGlobalFloatArray    ? 1
                                : id == kRenderCommandSetGlobalVectorArray ? 4
                                                                           : 16;
            const uint8_t* data = in.ReadBytes(size_t(count) * each * sizeof(float));
            if (data && count > 0)
            {
                dynamic_array<float> values(size_t(count) * each, kMemTempAlloc);
                std::memcpy(values.data(), data, values.size() * sizeof(float));
                context.properties.SetArray(name, kind, values.data(), count);
            }
            break;
        }
        case kRenderCommandSetShaderKeyword:
        {
            const int32_t keyword = in.Read<int32_t>();
            if (in.Read<uint8_t>() != 0)
                context.keywords.Enable(keyword);
            else
                context.keywords.Disable(keyword);
            break;
        }
        case kRenderCommandSetViewProjectionMatrices:
        {
            const Matrix4x4f projection = in.Read<Matrix4x4f>();
            const Matrix4x4f view = in.Read<Matrix4x4f>();
            const bool setProjection = in.Read<uint8_t>() != 0, setView = in.Read<uint8_t>() != 0;
            if (setProjection)
                device.SetProjectionMatrix(projection);
            // Setting the view recomputes the view-projection the builtin values hold.
            device.SetViewMatrix(setView ? view : device.GetViewMatrix());
            break;
        }
        case kRenderCommandNoOp35:
        case kRenderCommandNoOp36:
            in.Align(8);
            in.ReadBytes(8);
            break;
        case kRenderCommandSetViewport:
            device.SetViewport(in.Read<RectInt>());
            break;
        case kRenderCommandSetGlobalDepthBias:
        {
            const float bias = in.Read<float>();
            device.SetDepthBias(bias, in.Read<float>());
            break;
        }
        case kRenderCommandSetComputeParamBytes:
        {
            ComputeShader* shader = in.ReadPointer<ComputeShader>();
            const int32_t nameId = in.Read<int32_t>();
            const uint32_t bytes = in.Read<uint32_t>();
            const uint8_t* data = in.ReadBytes(bytes);
            if (shader && data)
                shader->SetValueParam(nameId, bytes, data);
            break;
        }
        case kRenderCommandSetComputeBufferParam:
        {
            ComputeShader* shader = in.ReadPointer<ComputeShader>();
            ComputeBuffer* buffer = in.ReadPointer<ComputeBuffer>();
            const int32_t kernel = in.Read<int32_t>(), nameId = in.Read<int32_t>();
            if (shader)
                shader->SetBufferParam(kernel, nameId, buffer ? buffer->GetHandle() : 0);
            break;
        }
        case kRenderCommandDispatchCompute:
        {
            ComputeShader* shader = in.ReadPointer<ComputeShader>();
            ComputeBuffer* arguments = in.ReadPointer<ComputeBuffer>();
            uint32_t v[5];
            std::memcpy(v, in.ReadBytes(sizeof(v)), sizeof(v));
            if (!shader)
                break;
            if (arguments)
                shader->DispatchIndirect(int(v[0]), arguments->GetHandle(), v[4]);
            else
                shader->Dispatch(int(v[0]), v[1], v[2], v[3]);
            break;
        }
        case kRenderCommandCopyBufferCounter:
        {
            ComputeBuffer* source = in.ReadPointer<ComputeBuffer>();
            ComputeBuffer* destination = in.ReadPointer<ComputeBuffer>();
            ComputeBuffer::CopyCount(source, destination, in.Read<uint32_t>());
            break;
        }
        default:
            known = false;
            break;
        }
        if (!known)
        {
            std::snprintf(message, sizeof(message),
                          "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", id, previous,
                          m_Name.c_str());
            ReportOnce(message, kLogModeError);
            break;
        }
        previous = id;
    }

    if (targetsChanged)
        // The viewport the commands left stays (bit 0: keep it).
        SetRenderTargetsFromSurfaces(savedCount > 0 ? savedCount : 1, savedColors, savedDepth, savedTextures, 0, -1, 0,
                                     1);
    device.SetDepthBias(savedBias, savedSlope);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// ---- event lists

RenderEventCommandBuffers::RenderEventCommandBuffers(int eventCount) : m_EventCount(eventCount)
{
    m_Events = static_cast<dynamic_array<Entry>*>(
        ORVEX_MALLOC(kMemRenderer, sizeof(dynamic_array<Entry>) * size_t(eventCount > 0 ? eventCount : 1)));
    for (int i = 0; i < m_EventCount; ++i)
        new (&m_Events[i]) dynamic_array<Entry>(kMemRenderer);
}

RenderEventCommandBuffers::RenderEventCommandBuffers(const RenderEventCommandBuffers& other)
    : RenderEventCommandBuffers(other.m_EventCount)
{
    for (int e = 0; e < m_EventCount; ++e)
        for (const Entry& entry : other.m_Events[e])
            m_Events[e].push_back({NewWithLabel(RenderingCommandBuffer, kMemRenderer, *entry.buffer), entry.mask});
}

void RenderEventCommandBuffers::ShareBuffersOf(const RenderEventCommandBuffers& other)
{
    for (int e = 0; e < m_EventCount && e < other.m_EventCount; ++e)
        for (const Entry& entry : other.m_Events[e])
            AddCommandBuffer(e, entry.buffer, entry.mask);
}

RenderEventCommandBuffers::~RenderEventCommandBuffers()
{
    RemoveAllEvents();
    for (int i = 0; i < m_EventCount; ++i)
        m_Events[i].~dynamic_array<Entry>();
    ORVEX_FREE(kMemRenderer, m_Events);
}

void RenderEventCommandBuffers::AddCommandBuffer(int event, RenderingCommandBuffer* buffer, uint32_t passMask)
{
    if (event < 0 || event >= m_EventCount || !buffer)
        return;
    buffer->AddRef();
    m_Events[event].push_back({buffer, passMask});
}

void RenderEventCommandBuffers::Execute(int event, uint32_t passMask, ShaderPassContext& context,
                                        const RenderNodeQueue* nodes)
{
    if (event < 0 || event >= m_EventCount)
        return;
    for (const Entry& entry : m_Events[event])
        if (entry.mask & passMask)
            entry.buffer->Execute(context, nodes);
}

void RenderEventCommandBuffers::RemoveAll(int event)
{
    if (event < 0 || event >= m_EventCount)
        return;
    for (const Entry& entry : m_Events[event])
        entry.buffer->Release();
    m_Events[event].clear();
}

void RenderEventCommandBuffers::RemoveAllEvents()
{
    for (int e = 0; e < m_EventCount; ++e)
        RemoveAll(e);
}

void RenderEventCommandBuffers::ReleaseFrameResources()
{
    for (int e = 0; e < m_EventCount; ++e)
        for (const Entry& entry : m_Events[e])
            entry.buffer->ReleaseFrameResources();
}

int RenderEventCommandBuffers::CountBuffers() const
{
    int count = 0;
    for (int e = 0; e < m_EventCount; ++e)
        count += int(m_Events[e].size());
    return count;
}

// ---- the cameras' lists

namespace
{
struct CameraBuffers
{
    const Camera* camera;
    RenderEventCommandBuffers* buffers;
};
dynamic_array<CameraBuffers>& CameraTable()
{
    static dynamic_array<CameraBuffers> s_Table(kMemRenderer);
    return s_Table;
}
} // namespace

RenderEventCommandBuffers& GetCameraCommandBuffers(const Camera& camera)
{
    for (const CameraBuffers& c : CameraTable())
        if (c.camera == &camera)
            return *c.buffers;
    RenderEventCommandBuffers* made =
        NewWithLabel(RenderEventCommandBuffers, kMemRenderer, RenderEventCommandBuffers::kCameraEvents);
    CameraTable().push_back({&camera, made});
    return *made;
}

bool CameraHasCommandBuffers(const Camera& camera)
{
    for (const CameraBuffers& c : CameraTable())
        if (c.camera == &camera)
            return c.buffers->CountBuffers() > 0;
    return false;
}

void ForgetCameraCommandBuffers(const Camera& camera)
{
    dynamic_array<CameraBuffers>& table = CameraTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].camera == &camera)
        {
            DeleteWithLabel(table[i].buffers, kMemRenderer);
            table.erase(table.begin() + i);
            return;
        }
}
