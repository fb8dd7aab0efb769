// Light halos. Sections: colour and geometry, the list, drawing, the global list.
#include "engine/camera/LightHaloList.h"

#include "engine/camera/flares/EffectChunks.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/Object.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"

namespace
{
LightHaloList* s_HaloList = nullptr;
Shader* (*s_HaloShaderGetter)() = nullptr;
// Made from whichever shader the getter gave, so it has to be dropped whenever the getter changes.
Material* s_HaloMaterial = nullptr;

// One material per halo shader, made on first use.
Material* HaloMaterial()
{
    return EffectMaterial(EffectShader(s_HaloShaderGetter, kBuiltinShaderLightHalo), s_HaloMaterial);
}
} // namespace

// ---------------------------------------------------------------- colour and geometry

ColorRGBA32 FadeHaloColor(ColorRGBA32 color, float viewZ, float size, bool linearColorSpace)
{
    // Render culls halos nearer than their size, so -viewZ / size is at least 1 here and f runs
    // from 1 to 256. A size of 0 never gets to the division, since viewZ is then not above 0.
    if (viewZ > -2.0f * size)
    {
        // With size 1 and viewZ -1.5, f is floor(127.5 + 0.5) + 1 = 129, and a channel of 200
        // becomes 200 * 129 >> 8 = 100. The added 1 lets f reach 256 at twice the size, where the
        // colour is whole and the fade joins without a step.
        const int32_t f = int32_t(std::floor(255.0f * (-viewZ / size - 1.0f) + 0.5f)) + 1;
        auto scale = [f](uint8_t c) { return uint8_t((int32_t(c) * f) >> 8); };
        color = ColorRGBA32(scale(color.r), scale(color.g), scale(color.b), scale(color.a));
    }
    if (linearColorSpace)
    {
        const ColorRGBAf linear = GammaToLinearSpace(ColorRGBAf(color));
        // The conversion applies to colour only, so the faded alpha is kept aside and put back as
        // it was.
        const uint8_t alpha = color.a;
        color = linear.ToBytes();
        color.a = alpha;
    }
    return color;
}

void BuildHaloVertices(const Vector3f& p, float s, ColorRGBA32 color, HaloVertex out[kHaloVertexCount])
{
    const HaloVertex centre{p.x, p.y, p.z + 0.333f * s, color, 0.5f, 0.5f};
    // The ring from the left edge's middle round the square: corners and
    // edge midpoints with their texture coordinates.
    const float ring[8][4] = {
        {-s, 0, 0, 0.5f}, {-s, -s, 0, 0}, {0, -s, 0.5f, 0}, {s, -s, 1, 0},
        {s, 0, 1, 0.5f},  {s, s, 1, 1},   {0, s, 0.5f, 1},  {-s, s, 0, 1},
    };
    int n = 0;
    out[n++] = centre;
    // The ninth turn repeats the first ring point to close the square. Each ring point, the centre
    // and the next ring point make one visible triangle, eight in all. The count is 1 + 9 * 2 + 2
    // = 21.
    for (int i = 0; i < 9; ++i)
    {
        const float* r = ring[i % 8];
        out[n++] = centre;
        out[n++] = HaloVertex{p.x + r[0], p.y + r[1], p.z, color, r[2], r[3]};
    }
    out[n++] = centre;
    out[n++] = centre;
}

// ---------------------------------------------------------------- the list

int32_t LightHaloList::AddHalo()
{
    LightHalo halo;
    // The list stays in ascending handle order, so the last handle is the highest and the new one
    // is unique among those present. After 1, 2, 3, deleting 2 makes the next one 4, but deleting
    // 3 makes it 3 again, so a holder must forget a handle once it is deleted.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void LightHaloList::UpdateHalo(int32_t handle, Transform* transform, ColorRGBA32 color, uint32_t layerMask, float size)
{
    for (LightHalo& halo : m_Halos)
        if (halo.handle == handle)
        {
            // The world position is not set here: Render reads it from the transform each time.
            halo.transform = transform;
            halo.color = color;
            halo.layerMask = layerMask;
            halo.size = size;
            return;
        }
}

void LightHaloList::DeleteHalo(int32_t handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
        if (m_Halos[i].handle == handle)
        {
            // Erasing keeps the order of the rest, which AddHalo needs for its next handle.
            m_Halos.erase(m_Halos.begin() + i);
            return;
        }
}

// The answer points into the array, so it must not be kept across an AddHalo or DeleteHalo.
const LightHalo* LightHaloList::Find(int32_t handle) const
{
    for (const LightHalo& halo : m_Halos)
        if (halo.handle == handle)
            return &halo;
    return nullptr;
}

// ---------------------------------------------------------------- drawing

bool LightHaloList::ShouldRender(const CameraCullingResults* results) const
{
    if (m_Halos.empty())
        return false;
    // Missing culling results count as a render without a replacement shader.
    return !(results && results->replacementShader);
}

namespace
{
// Up to 64 halos of one camera, copied for the job that builds their strips.
struct HaloBatch
{
    LightHalo halos[kHalosPerBatch];
    int32_t count;
    uint8_t linearColorSpace;
};

struct HaloGeometryJobs
{
    const HaloBatch* batches;
    HaloVertex* vertices;
};

void BuildHaloBatchGeometry(void* userData, unsigned index)
{
    const auto* jobs = static_cast<const HaloGeometryJobs*>(userData);
    const HaloBatch& batch = jobs->batches[index];
    // Batch 2 starts at vertex 2 * 64 * 21 = 2688. The ranges do not overlap, so the jobs need no
    // locking, and as only the last batch can be short, they leave no gaps in the strip.
    HaloVertex* out = jobs->vertices + size_t(index) * kHalosPerBatch * kHaloVertexCount;
    for (int32_t i = 0; i < batch.count; ++i)
    {
        const LightHalo& halo = batch.halos[i];
        BuildHaloVertices(halo.viewPosition, halo.size,
                          FadeHaloColor(halo.color, halo.viewPosition.z, halo.size, batch.linearColorSpace != 0),
                          out + size_t(i) * kHaloVertexCount);
    }
}
} // namespace

int32_t LightHaloList::Render(ShaderPassContext& passContext, const Matrix4x4f& worldToCamera, uint32_t cullingMask)
{
    // Cleared first, so that a render that returns early reports no batches and no vertices.
    m_LastBatches = 0;
    m_LastVertices = 0;
    if (m_Halos.empty() || !IsGfxDeviceCreated())
        return 0;
    Material* material = HaloMaterial();
    if (!material)
        return 0;
    // The halos in view, in list order, copied into batches of 64.
    const bool linear = QueryShaderColorSpace() == 1;
    dynamic_array<HaloBatch> batches(kMemTempJobAlloc);
    int32_t visible = 0;
    for (LightHalo& halo : m_Halos)
    {
        // A halo without a transform stays at its last known position. Both positions are written
        // into the list's record before the copy into the batch, which is all the jobs read.
        if (halo.transform)
            halo.worldPosition = halo.transform->GetPosition();
        halo.viewPosition = worldToCamera.MultiplyPoint3(halo.worldPosition);
        // The camera looks along negative z: a halo of size 2 is skipped at z -1.5 and drawn,
        // faded, at z -3.
        if (halo.viewPosition.z > -halo.size || (halo.layerMask & cullingMask) == 0)
            continue;
        // A new batch is opened only when a visible halo needs it, so 130 of them give batches of
        // 64, 64 and 2.
        if (batches.empty() || batches.back().count == kHalosPerBatch)
        {
            // The new batch is not initialised, so its count and colour space must be set at once.
            // Its halos are valid only up to the count.
            batches.resize_uninitialized(batches.size() + 1);
            batches.back().count = 0;
            batches.back().linearColorSpace = linear ? 1 : 0;
        }
        HaloBatch& batch = batches.back();
        batch.halos[batch.count++] = halo;
        ++visible;
    }
    if (visible == 0)
        return 0;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    const uint32_t vertexCount = uint32_t(visible) * kHaloVertexCount;
    // One job per batch, each writing its own range of the chunk.
    HaloGeometryJobs jobs{batches.data(), nullptr};
    // The vertex pointer is null until the chunk is mapped here. When that fails nothing is drawn
    // and the counters stay at zero.
    if (!FillEffectChunk(vbo, vertexCount, kPrimitiveTriangleStrip, &BuildHaloBatchGeometry, &jobs, int(batches.size()),
                         jobs.vertices, chunk))
        return 0;
    m_LastBatches = int32_t(batches.size());
    m_LastVertices = int32_t(vertexCount);

    // The vertices are in view space already.
    EffectChunkDraw draw(vbo, chunk);
    // The scene's render settings name the falloff in the global sheet; the
    // builtin one stands in until they do.
    static const FastPropertyName kHaloFalloff("_HaloFalloff");
    if (!passContext.properties.HasProperty(kHaloFalloff))
        if (Texture2D* falloff = GetHaloTexture())
            passContext.properties.SetTexture(kHaloFalloff, falloff->GetTextureID());
    draw.Draw(material->SetPassOfSubShader(0, passContext, 0), nullptr, 0);
    return visible;
}

int32_t RenderHalosForCamera(const CameraCullingResults* results, const Camera& camera)
{
    LightHaloList* list = GetLightHaloListPtr();
    if (!list || !list->ShouldRender(results) || !IsGfxDeviceCreated())
        return 0;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetGlobalShaderPassContext();
    if (device.GetSinglePassStereo() == 0)
        return list->Render(passContext, camera.GetWorldToCameraMatrixOnly(), camera.GetCullingMask());
    // Both eyes draw in one pass: each eye's halos face its own view, drawn
    // while that eye alone is active.
    const int savedEyes = device.GetStereoActiveEye();
    int32_t drawn = 0;
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        // The active eye is a bit mask: 1 for the first eye, 2 for the second.
        device.SetStereoActiveEye(1 << eye);
        // A halo seen by both eyes counts twice, while the list's own batch and vertex counters
        // keep only the second eye's render.
        drawn += list->Render(passContext, camera.GetStereoViewMatrix(eye), camera.GetCullingMask());
    }
    device.SetStereoActiveEye(savedEyes);
    return drawn;
}

// ---------------------------------------------------------------- the global list

LightHaloList* GetLightHaloListPtr()
{
    return s_HaloList;
}

LightHaloList& GetLightHaloList()
{
    // Made on demand, so this one can give a reference, where GetLightHaloListPtr may answer null.
    if (!s_HaloList)
        CreateLightHaloList();
    return *s_HaloList;
}

void CreateLightHaloList()
{
    if (!s_HaloList)
        s_HaloList = NewWithLabel(LightHaloList, kMemDefault);
}

void DestroyLightHaloList()
{
    if (s_HaloList)
        DeleteWithLabel(s_HaloList, kMemDefault);
    // Cleared so that a later call makes a fresh list instead of reaching the deleted one.
    s_HaloList = nullptr;
    CleanupLightHaloMaterial();
}

void SetLightHaloShaderGetter(Shader* (*getter)())
{
    s_HaloShaderGetter = getter;
    // The cached material still uses the previous getter's shader. Dropping it makes the next
    // render build one from the new shader.
    CleanupLightHaloMaterial();
}

void CleanupLightHaloMaterial()
{
    if (s_HaloMaterial)
        Object::DestroyObject(s_HaloMaterial);
    s_HaloMaterial = nullptr;
}
