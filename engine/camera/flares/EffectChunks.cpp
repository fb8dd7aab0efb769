/*
 * Supplies what lens flares and halos need to draw: the shader, its material, a vertex chunk
 * filled by parallel jobs, and the draw itself. A chunk has to come out of FillEffectChunk before
 * EffectChunkDraw can use it, and its handle must outlive that object, which keeps only a
 * reference.
 */
#include "engine/camera/flares/EffectChunks.h"

#include <cstddef>

#include "engine/camera/GraphicsSettings.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/Object.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/materials/Material.h"

Shader* EffectShader(Shader* (*getter)(), int32_t builtin)
{
    // A getter that is set decides alone: if it returns null, the settings are not asked.
    if (getter)
        return getter();
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (!settings)
        return nullptr;
    const BuiltinShaderSettings& s = settings->GetBuiltinShaderSettings(builtin);
    return dynamic_object_cast<Shader>(PPtrToObject(s.m_Shader.id));
}

Material* EffectMaterial(Shader* shader, Material*& cached)
{
    return LoadBuiltinShaderMaterialForShader(shader, cached, 1) ? cached : nullptr;
}

bool FillEffectChunk(DynamicVBO& vbo, uint32_t vertexCount, int32_t primitive, ParallelJobFunc job, void* jobData,
                     int jobCount, EffectVertex*& vertices, DynamicVBOChunkHandle& chunk)
{
    if (!vbo.GetChunk(sizeof(EffectVertex), vertexCount, 0, primitive, chunk) || !chunk.vertices)
        return false;
    // Each job writes its own stretch of the chunk.
    vertices = static_cast<EffectVertex*>(chunk.vertices);
    JobTicket ticket;
    SubmitParallelJob(ticket, job, jobData, jobCount);
    // Blocks until the jobs are done, since the chunk must not be released while they still write
    // to it.
    WaitForJobTicket(ticket);
    vbo.ReleaseChunk(chunk, vertexCount, 0);
    return true;
}

namespace
{
constexpr uint32_t kEffectChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

VertexDeclaration* EffectVertexDeclaration(GfxDevice& device)
{
    // The offsets must follow EffectVertex: position at byte 0, colour at 12 and texture
    // coordinate at 16, all in stream 0.
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, offsetof(EffectVertex, x), kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, offsetof(EffectVertex, color), kVertexFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, offsetof(EffectVertex, u), kVertexFormatFloat, 2};
    return device.GetVertexDeclaration(layout);
}
} // namespace

// The initialisers rely on the order of the members: m_Device comes first because the declaration
// and both saved matrices are read through it.
EffectChunkDraw::EffectChunkDraw(DynamicVBO& vbo, const DynamicVBOChunkHandle& chunk)
    : m_Device(GetGfxDevice()), m_Vbo(vbo), m_Chunk(chunk), m_Declaration(EffectVertexDeclaration(m_Device)),
      m_SavedView(m_Device.GetViewMatrix()), m_SavedWorld(m_Device.GetWorldMatrix())
{
    m_Device.SetViewMatrix(Matrix4x4f::identity);
    m_Device.SetWorldMatrix(Matrix4x4f::identity);
}

EffectChunkDraw::~EffectChunkDraw()
{
    m_Device.SetViewMatrix(m_SavedView);
    m_Device.SetWorldMatrix(m_SavedWorld);
}

void EffectChunkDraw::Draw(uint32_t passMask, const DynamicVBODrawRange* ranges, int rangeCount)
{
    if (passMask != 0xFFFFFFFFu)
        m_Vbo.DrawChunk(m_Chunk, passMask, kEffectChannels, m_Declaration, ranges, rangeCount);
}
