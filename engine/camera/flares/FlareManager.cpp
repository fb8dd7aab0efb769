// Lens flares. Sections: colours and geometry, the manager's records,
// visibility, drawing, the material.
#include "engine/camera/flares/FlareManager.h"

#include "engine/camera/flares/EffectChunks.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/IPhysics.h"
#include "engine/core/registration/IRaycast.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/objects/Object.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/Texture.h"

namespace
{
// Fades and draws lens flares for the cameras added to the manager. A flare handle is an index
// into m_Records, and each camera's array in m_Visibility uses the same index, so the two have to
// stay aligned. RenderFlares drives a frame: it calls UpdateVisibility, which refreshes the light
// positions and casts occlusion rays in jobs, then gathers the flares still above zero, has jobs
// write their vertices and draws them in runs that share a texture. Drawing reuses the positions
// cached by the visibility step, so that step comes first.
FlareManager* s_Manager = nullptr;
Shader* (*s_ShaderGetter)() = nullptr;
float (*s_FogDensityQuery)() = nullptr;
Material* s_Material = nullptr;
FlarePhysics2DServices s_Physics2D;

constexpr int32_t kFlaresPerVisibilityJob = 10;

// The sRGB encoding curve, extended past 1 by a plain 1/2.2 power so that lights brighter than 1
// keep growing. For example 0.5 gives about 0.735 and 2 gives about 1.37; zero and negative input
// give 0.
float EncodeToGamma(float b)
{
    if (b <= 0.0f)
        return 0.0f;
    if (b <= 0.0031308f)
        return 12.92f * b;
    if (b < 1.0f)
        return 1.055f * std::pow(b, 1.0f / 2.4f) - 0.055f;
    if (b == 1.0f)
        return 1.0f;
    return std::pow(b, 1.0f / 2.2f);
}

uint8_t ToByte(float c)
{
    // The clamp comes before the conversion because an over-bright colour would otherwise wrap in
    // 8 bits. Halves round up: 0.5 * 255 = 127.5 becomes 128.
    return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

ColorRGBA32 ToRoundedBytes(const ColorRGBAf& c)
{
    return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}
} // namespace

// ---------------------------------------------------------------- colours and geometry

ColorRGBA32 FlareElementColor(const FlareElement& element, const ColorRGBAf& lightColor, float brightness,
                              bool linearColorSpace)
{
    const float bg = EncodeToGamma(brightness);
    const ColorRGBAf& e = element.color;
    ColorRGBAf c;
    if (element.useLightColor)
    {
        c = ColorRGBAf(lightColor.r * e.r, lightColor.g * e.g, lightColor.b * e.b, lightColor.a * e.a);
        // An element that takes the light's colour but does not fade ignores brightness here. With
        // a white element, a light of red 1 and green 0.5 and brightness 0.5, fading gives about
        // 0.735 and 0.368, so bytes 188 and 94.
        if (element.fade)
            c = c * bg;
    }
    else
        c = e * bg;
    ColorRGBA32 bytes = ToRoundedBytes(c);
    if (linearColorSpace)
    {
        // Decoding starts from the rounded bytes, not from the float colour, so the result carries
        // the 8-bit steps of the encoded value. Alpha is not a colour channel and keeps its byte.
        const ColorRGBAf decoded = GammaToLinearSpace(ColorRGBAf(bytes));
        bytes = ColorRGBA32(ToByte(decoded.r), ToByte(decoded.g), ToByte(decoded.b), bytes.a);
    }
    return bytes;
}

// Works from the light's camera-space point p. Each element's centre is p scaled towards the
// camera axis, at p's own depth. The caller provides room for 4 * elementCount vertices at out and
// keeps r.elements alive during the call.
void BuildFlareGeometry(const FlareRenderRecord& r, FlareVertex* out)
{
    Vector3f p;
    if (r.directional)
    {
        // For a directional light the position holds its forward axis, so the negative factor
        // yields a vector towards the light. It is transformed as a vector, leaving out the
        // camera's translation, because such a light has no place in the world.
        const Vector3f d = r.position * -r.nearDistance;
        p = r.worldToCamera.MultiplyVector3(d);
    }
    else
        p = r.worldToCamera.MultiplyPoint3(r.position);
    const float len = std::sqrt(p.x * p.x + p.y * p.y);
    // The unit direction from the screen centre to the light, used by turned elements. A light
    // almost exactly on the axis has no usable direction, so (1, 0) stands in and the division by
    // zero is avoided.
    const float sx = len > 0.00001f ? p.x / len : 1.0f, sy = len > 0.00001f ? p.y / len : 0.0f;
    float b = r.brightness;
    // Squared exponential fog over camera depth: density 0.01 at depth 50 gives exp(-0.25), about
    // 0.78 of the brightness. The reduced b then affects both the colour and the size of zooming
    // elements.
    if (r.useFog)
        b *= std::exp(-(r.fogDensity * r.fogDensity * p.z * p.z));
    for (int32_t i = 0; i < r.elementCount; ++i)
    {
        const FlareElement& e = r.elements[i];
        const FlareTextureRect t = FlareImageRect(r.layout, e.imageIndex, r.halfTexelX, r.halfTexelY);
        // Scaling by depth cancels the perspective divide, so an element keeps its screen size
        // however far the light is. Size 10 at brightness 1 gives a half side of a tenth of the
        // depth; with zoom, brightness 0.5 halves that.
        const float w = p.z * e.size * (e.zoom ? b * 0.01f : 0.01f);
        // Unturned, (w, w) makes the four corners an axis-aligned square of half side w. Turned,
        // the corner offset follows the flare line instead; 1.4 approximates the square root of 2,
        // the half diagonal of that same square, so turning hardly changes the size.
        const float ox = e.rotate ? 1.4f * w * sx : w, oy = e.rotate ? 1.4f * w * sy : w;
        const ColorRGBA32 color = FlareElementColor(e, r.color, b, r.linearColorSpace != 0);
        // Position 0 leaves the centre on the light, 1 puts it on the camera axis, and 2 mirrors
        // it to the opposite side of the screen.
        const float cx = (1.0f - e.position) * p.x, cy = (1.0f - e.position) * p.y;
        FlareVertex* v = out + 4 * i;
        v[0] = {cx - ox, cy - oy, p.z, color, t.right, 1.0f - t.top};
        v[1] = {cx + oy, cy - ox, p.z, color, t.left, 1.0f - t.top};
        v[2] = {cx + ox, cy + oy, p.z, color, t.left, 1.0f - t.bottom};
        v[3] = {cx - oy, cy + ox, p.z, color, t.right, 1.0f - t.bottom};
    }
}

bool IsFlareInView(const Vector3f& viewportPoint, bool directional, float farPlane)
{
    const Vector3f& vp = viewportPoint;
    return (directional || vp.z < farPlane) && vp.x > 0.0f && vp.x < 1.0f && vp.y > 0.0f && vp.y < 1.0f;
}

// The min and max make the value land exactly on 1 or 0, and RenderFlares relies on that exact 0
// to skip a flare. With speed 3 and a delta of 0.1, a visible flare goes from 0.5 to 0.8, a hidden
// one from 0.5 to 0.35.
float StepFlareVisibility(float visibility, bool visible, float fadeSpeed, float deltaTime)
{
    const float d = fadeSpeed * deltaTime;
    const float target = visible ? 1.0f : 0.0f;
    if (target > visibility)
        return std::min(1.0f, visibility + d);
    if (target < visibility)
        return std::max(0.0f, visibility - 0.5f * d);
    return visibility;
}

FlarePhysics2DServices& GetFlarePhysics2DServices()
{
    return s_Physics2D;
}

// ---------------------------------------------------------------- the manager's records

FlareManager& FlareManager::Get()
{
    if (!s_Manager)
        s_Manager = NewWithLabel(FlareManager, kMemRenderer);
    return *s_Manager;
}

FlareManager* FlareManager::GetIfExists()
{
    return s_Manager;
}

// Also drops the cached material, even if no manager was ever made. References obtained from Get
// are invalid afterwards.
void FlareManager::Destroy()
{
    if (s_Manager)
        DeleteWithLabel(s_Manager, kMemRenderer);
    s_Manager = nullptr;
    CleanupLensFlareMaterial();
}

int32_t FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Records.size(); ++i)
        if (!m_Records[i].used)
        {
            m_Records[i].used = 1;
            // The slot may still hold the fade value of its previous flare, which would make the
            // new one appear at once. The other fields of a reused record stay as they were until
            // UpdateFlare overwrites them.
            for (auto& camera : m_Visibility)
                camera.second[i] = 0.0f;
            return int32_t(i);
        }
    m_Records.push_back(FlareRecord());
    for (auto& camera : m_Visibility)
        camera.second.push_back(0.0f);
    return int32_t(m_Records.size() - 1);
}

// Stores the light's current settings and marks the record as used; an unknown handle is ignored.
// The position is not set here but read from the transform in UpdateVisibility.
void FlareManager::UpdateFlare(int32_t handle, InstanceID flare, Transform* transform, bool directional,
                               const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers, float brightness,
                               float fadeSpeed)
{
    if (handle < 0 || size_t(handle) >= m_Records.size())
        return;
    FlareRecord& r = m_Records[size_t(handle)];
    r.used = 1;
    r.transform = transform;
    r.flare = flare;
    r.directional = directional ? 1 : 0;
    r.color = color;
    r.layerMask = layerMask;
    r.ignoreLayers = ignoreLayers;
    r.brightness = brightness;
    r.fadeSpeed = fadeSpeed;
}

// Only the flag is cleared. Removing the record would shift the later ones and invalidate the
// handles their lights hold.
void FlareManager::DeleteFlare(int32_t handle)
{
    if (handle >= 0 && size_t(handle) < m_Records.size())
        m_Records[size_t(handle)].used = 0;
}

void FlareManager::AddCamera(const Camera* camera)
{
    dynamic_array<float>& values = m_Visibility[camera];
    values.set_memory_label(kMemRenderer);
    values.resize_initialized(m_Records.size(), 0.0f);
    // The resize initialises only added entries, so a camera added a second time needs this fill
    // to restart its old fades.
    std::fill(values.begin(), values.end(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera* camera)
{
    m_Visibility.erase(camera);
}

float FlareManager::GetVisibility(const Camera* camera, int32_t handle) const
{
    auto it = m_Visibility.find(camera);
    if (it == m_Visibility.end() || handle < 0 || size_t(handle) >= it->second.size())
        return -1.0f;
    return it->second[size_t(handle)];
}

// ---------------------------------------------------------------- visibility

namespace
{
// One flare's input for a job. The visibility pointer leads into the camera's array, which must
// not be resized until the jobs are done.
struct FlareVisibilityItem
{
    float* visibility;
    Vector3f viewportPoint;
    Vector3f position;
    float fadeSpeed;
    uint32_t occluders;
    uint8_t directional;
};

// Up to ten flares of one camera.
struct FlareVisibilityBatch
{
    FlareVisibilityItem items[kFlaresPerVisibilityJob];
    int32_t count;
    float farPlane;
    float deltaTime;
    Vector3f cameraPosition;
};

// Casts from the camera towards the light, asking 3D physics first and 2D physics only if that
// found nothing. Without either interface nothing hides a flare.
bool Occluded(const FlareVisibilityBatch& batch, const FlareVisibilityItem& item)
{
    Vector3f direction;
    float distance;
    if (item.directional)
    {
        direction = item.position * -1.0f;
        distance = 10000.0f;
    }
    else
    {
        const Vector3f to = item.position - batch.cameraPosition;
        distance = Magnitude(to);
        // A light at the camera's own position gives no direction to cast along, so it counts as
        // unobstructed. Otherwise the ray ends at the light: a light at offset (0, 3, 4) gives
        // length 5 and direction (0, 0.6, 0.8).
        if (!(distance > 0.0f))
            return false;
        direction = to / distance;
    }
    if (IRaycast* raycast = GetRaycastInterface())
    {
        RaycastHit hit;
        if (raycast->Raycast(RaycastRay{batch.cameraPosition, direction}, int32_t(item.occluders), 0, hit, distance))
            return true;
    }
    if (s_Physics2D.raycast && GetPhysics2DInterface())
        return s_Physics2D.raycast(batch.cameraPosition, direction, distance, int32_t(item.occluders));
    return false;
}

// Runs on job threads. The cheap view test comes first, so flares off screen cost no ray, and each
// item writes its own float, so batches need no locking.
void FlareVisibilityJob(void* userData, unsigned index)
{
    const FlareVisibilityBatch& batch = static_cast<const FlareVisibilityBatch*>(userData)[index];
    for (int32_t i = 0; i < batch.count; ++i)
    {
        const FlareVisibilityItem& item = batch.items[i];
        const bool visible =
            IsFlareInView(item.viewportPoint, item.directional != 0, batch.farPlane) && !Occluded(batch, item);
        *item.visibility = StepFlareVisibility(*item.visibility, visible, item.fadeSpeed, batch.deltaTime);
    }
}
} // namespace

void FlareManager::UpdateVisibility(const Camera& camera)
{
    auto it = m_Visibility.find(&camera);
    if (it == m_Visibility.end())
        return;
    dynamic_array<float>& values = it->second;
    values.resize_initialized(m_Records.size(), 0.0f);
    const Vector3f cameraPosition = camera.GetCameraToWorldMatrix().GetPosition();
    float (*deltaTime)() = GetCameraHostServices().deltaTime;
    // Without a host clock a whole second passes per call; at the default speed of 3 a flare then
    // jumps straight to 1 or 0.
    const float dt = deltaTime ? deltaTime() : 1.0f;
    dynamic_array<FlareVisibilityBatch> batches(kMemTempJobAlloc);
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        FlareRecord& r = m_Records[i];
        if (!r.used)
            continue;
        if (r.transform)
            r.position =
                r.directional ? r.transform->TransformDirection(Vector3f(0, 0, 1)) : r.transform->GetPosition();
        // Opens a new batch when the last is full, so 25 used records make batches of 10, 10 and
        // 5. Unused records take no place in a batch.
        if (batches.empty() || batches.back().count == kFlaresPerVisibilityJob)
        {
            FlareVisibilityBatch batch{};
            batch.farPlane = camera.GetFar();
            batch.deltaTime = dt;
            batch.cameraPosition = cameraPosition;
            batches.push_back(batch);
        }
        FlareVisibilityBatch& batch = batches.back();
        FlareVisibilityItem& item = batch.items[batch.count++];
        item.visibility = &values[i];
        item.position = r.position;
        item.viewportPoint = camera.WorldToViewportPoint(r.directional ? cameraPosition + r.position : r.position);
        item.fadeSpeed = r.fadeSpeed;
        // Turns the layers to ignore into the mask of layers that can block the ray.
        item.occluders = ~r.ignoreLayers;
        item.directional = r.directional;
    }
    if (batches.empty())
        return;
    // No ray may sync physics transforms from a job: they are synced here
    // once, and the automatic sync is off while the jobs run.
    IPhysics* physics = GetPhysicsInterface();
    const bool sync3D = physics && physics->GetAutoSyncTransforms();
    if (sync3D)
        physics->AutoSyncTransforms();
    // The getter and setter are both required, since the flag can only be switched off if its old
    // value can be put back.
    const bool has2D =
        GetPhysics2DInterface() && s_Physics2D.getAutoSyncTransforms && s_Physics2D.setAutoSyncTransforms;
    const bool sync2D = has2D && s_Physics2D.getAutoSyncTransforms();
    if (sync2D && s_Physics2D.syncTransformsIfAuto)
        s_Physics2D.syncTransformsIfAuto();
    if (physics)
        physics->SetAutoSyncTransforms(false);
    if (has2D)
        s_Physics2D.setAutoSyncTransforms(false);
    JobTicket ticket;
    SubmitParallelJob(ticket, &FlareVisibilityJob, batches.data(), int(batches.size()));
    // The jobs read the local batches and write through pointers into values, so the wait must
    // precede both the return and the restoring of the sync flags.
    WaitForJobTicket(ticket);
    if (physics)
        physics->SetAutoSyncTransforms(sync3D);
    if (has2D)
        s_Physics2D.setAutoSyncTransforms(sync2D);
}

// ---------------------------------------------------------------- drawing

namespace
{
Material* LensFlareMaterial()
{
    return EffectMaterial(EffectShader(s_ShaderGetter, kBuiltinShaderLensFlare), s_Material);
}

struct SelectedFlare
{
    Texture* texture;
    int32_t firstVertex;
    int32_t vertexCount;
};

struct FlareGeometryJobs
{
    const FlareRenderRecord* records;
    const int32_t* firstVertex;
    FlareVertex* vertices;
};

void FlareGeometryJob(void* userData, unsigned index)
{
    const auto* jobs = static_cast<const FlareGeometryJobs*>(userData);
    BuildFlareGeometry(jobs->records[index], jobs->vertices + jobs->firstVertex[index]);
}
} // namespace

// Clears the draw count first, so every early return reports 0. The fades advance only once a
// device, a material and a current camera are present.
int32_t FlareManager::RenderFlares(const Matrix4x4f& worldToCamera)
{
    m_LastDraws = 0;
    if (!IsGfxDeviceCreated())
        return 0;
    Material* material = LensFlareMaterial();
    Camera* camera = GetCameraManager().GetCurrentCamera();
    if (!material || !camera)
        return 0;
    const float fogDensity = s_FogDensityQuery ? s_FogDensityQuery() : 0.0f;
    const float nearDistance = 2.0f * camera->GetNear();
    UpdateVisibility(*camera);
    if (m_Records.empty())
        return 0;
    auto it = m_Visibility.find(camera);
    if (it == m_Visibility.end())
        return 0;
    const dynamic_array<float>& values = it->second;

    // The flares to draw, in record order, each with its render record.
    dynamic_array<SelectedFlare> selected(kMemTempJobAlloc);
    dynamic_array<FlareRenderRecord> records(kMemTempJobAlloc);
    dynamic_array<int32_t> firstVertex(kMemTempJobAlloc);
    dynamic_array<FlareElement> elements(kMemTempJobAlloc);
    dynamic_array<size_t> elementStart(kMemTempJobAlloc);
    const bool linear = QueryShaderColorSpace() == 1;
    int32_t vertexCount = 0;
    for (size_t i = 0; i < m_Records.size() && i < values.size(); ++i)
    {
        const FlareRecord& r = m_Records[i];
        if (!r.used || !(values[i] > 0.0f))
            continue;
        Flare* flare = dynamic_object_cast<Flare>(PPtrToObject(r.flare));
        Texture* texture = flare ? flare->GetTexture() : nullptr;
        if (!texture)
            continue;
        FlareRenderRecord record;
        record.worldToCamera = worldToCamera;
        // The fade acts through brightness, so a flare fading in also grows where its elements
        // zoom.
        record.brightness = r.brightness * values[i];
        record.color = r.color;
        record.layout = flare->GetTextureLayout();
        record.fogDensity = fogDensity;
        record.nearDistance = nearDistance;
        record.directional = r.directional;
        record.useFog = flare->GetUseFog() ? 1 : 0;
        record.linearColorSpace = linear ? 1 : 0;
        record.position = r.position;
        record.halfTexelX = 0.5f / float(std::max(1, texture->GetDataWidth()));
        record.halfTexelY = 0.5f / float(std::max(1, texture->GetDataHeight()));
        record.elementCount = int32_t(flare->GetElements().size());
        // Only the offset is kept, because later inserts may move the array. Flares of 3 and 2
        // elements get element starts 0 and 3, first vertices 0 and 12, and 20 vertices in total.
        elementStart.push_back(elements.size());
        elements.insert(elements.end(), flare->GetElements().begin(), flare->GetElements().end());
        records.push_back(record);
        firstVertex.push_back(vertexCount);
        selected.push_back({texture, vertexCount, 4 * record.elementCount});
        vertexCount += 4 * record.elementCount;
    }
    // 65532 is the largest multiple of four below 65536, which keeps vertex numbers within the
    // 2-byte indices used below. Beyond it no flare is drawn.
    if (selected.empty() || vertexCount == 0 || vertexCount > 65532)
        return 0;
    // The element array has reached its final size, so pointers into it now stay valid for the
    // jobs.
    for (size_t k = 0; k < records.size(); ++k)
        records[k].elements = elements.data() + elementStart[k];

    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // One geometry job per flare, each into its own stretch of the chunk.
    FlareGeometryJobs jobs{records.data(), firstVertex.data(), nullptr};
    if (!FillEffectChunk(vbo, uint32_t(vertexCount), kPrimitiveQuads, &FlareGeometryJob, &jobs, int(records.size()),
                         jobs.vertices, chunk))
        return 0;

    // The vertices are in camera space.
    EffectChunkDraw draw(vbo, chunk);
    static const FastPropertyName kFlareTexture("_FlareTexture");
    ShaderPassContext& passContext = GetGlobalShaderPassContext();
    int32_t draws = 0;
    uint32_t mask = 0xFFFFFFFFu;
    int32_t pendingFirst = 0, pendingCount = 0;
    auto flush = [&]()
    {
        if (pendingCount == 0 || mask == 0xFFFFFFFFu)
            return;
        // Each quad's 4 vertices become 6 indices of 2 bytes. A run starting at vertex 12 with 8
        // vertices begins at byte 36 and has 12 indices.
        const DynamicVBODrawRange range{sizeof(FlareVertex), 0, uint32_t(vertexCount),
                                        uint32_t(pendingFirst / 4 * 6 * 2), uint32_t(pendingCount / 4 * 6)};
        draw.Draw(mask, &range, 1);
        ++draws;
    };
    for (size_t k = 0; k < selected.size(); ++k)
    {
        // Only neighbours in record order are merged, so textures A, A, B, A take three draws. The
        // pending run is flushed before the texture changes, and the pass is set after it so that
        // it picks up the new one.
        if (k == 0 || selected[k].texture != selected[k - 1].texture)
        {
            flush();
            passContext.properties.SetTexture(kFlareTexture, selected[k].texture->GetTextureID(),
                                              selected[k].texture->GetDimension());
            mask = material->SetPassOfSubShader(0, passContext, 0);
            pendingFirst = selected[k].firstVertex;
            pendingCount = 0;
        }
        pendingCount += selected[k].vertexCount;
    }
    flush();
    m_LastDraws = draws;
    return draws;
}

// ---------------------------------------------------------------- the material

void SetLensFlareShaderGetter(Shader* (*getter)())
{
    s_ShaderGetter = getter;
    // The cached material belongs to the previous getter's shader, so it is dropped and the next
    // draw obtains a new one.
    CleanupLensFlareMaterial();
}

void SetFlareFogDensityQuery(float (*query)())
{
    s_FogDensityQuery = query;
}

void CleanupLensFlareMaterial()
{
    if (s_Material)
        Object::DestroyObject(s_Material);
    s_Material = nullptr;
}
