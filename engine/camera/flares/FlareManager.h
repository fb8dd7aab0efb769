#pragma once
// Lens flares: the lights that carry a flare asset register it here, the
// cameras with an enabled flare layer register themselves. When such a
// camera draws its scene the manager fades each flare's visibility for that
// camera in or out (in view, before the far plane, no collider between the
// camera and the light; the occlusion rays run in jobs), then draws every
// visible flare's elements as screen quads along the line from the light's
// screen point through the screen centre, their vertices written by one job
// per flare.
#include <cstdint>
#include <map>

#include "engine/camera/flares/EffectVertex.h"
#include "engine/camera/flares/Flare.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"

class Camera;
class Material;
class Shader;
class Transform;

struct FlareRecord
{
    ColorRGBAf color{0, 0, 0, 0};
    // The light's world position, or a directional light's forward axis.
    Vector3f position{0, 0, 0};
    InstanceID flare = 0;
    Transform* transform = nullptr;
    uint32_t layerMask = 0xFFFFFFFFu;
    // Layers whose colliders do not hide the flare.
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    // Visibility per second (fading out takes twice as long).
    float fadeSpeed = 3.0f;
    uint8_t directional = 0;
    uint8_t used = 1;
};

// One flare vertex: position, colour, texture coordinate (24 bytes).
using FlareVertex = EffectVertex;

// The 8-bit colour of an element at brightness b: b leaves linear space
// through the sRGB curve; with the light's colour the element is tinted by it
// (and scaled by b only when it fades), without it it is scaled by b; in
// the linear colour space red, green and blue are decoded again.
ColorRGBA32 FlareElementColor(const FlareElement& element, const ColorRGBAf& lightColor, float brightness,
                              bool linearColorSpace);

// Whether a flare's viewport point is in view: strictly inside the viewport
// and, unless the flare is directional, nearer than the far plane.
bool IsFlareInView(const Vector3f& viewportPoint, bool directional, float farPlane);
// One frame's fade: towards 1 by fade speed x delta time while visible,
// towards 0 at half that pace while not.
float StepFlareVisibility(float visibility, bool visible, float fadeSpeed, float deltaTime);

// What one flare's geometry job reads.
struct FlareRenderRecord
{
    Matrix4x4f worldToCamera;
    float brightness = 0.0f;
    ColorRGBAf color;
    int32_t layout = 0;
    float fogDensity = 0.0f;
    float nearDistance = 0.0f;
    uint8_t directional = 0;
    uint8_t useFog = 0;
    uint8_t linearColorSpace = 0;
    Vector3f position;
    float halfTexelX = 0.0f, halfTexelY = 0.0f;
    const FlareElement* elements = nullptr;
    int32_t elementCount = 0;
};
// Writes 4 camera-space vertices per element.
void BuildFlareGeometry(const FlareRenderRecord& record, FlareVertex* out);

// What the occlusion rays ask of 2D physics; 2D physics fills it at start-up.
struct FlarePhysics2DServices
{
    // Whether the ray meets a 2D collider of the layers within the distance.
    bool (*raycast)(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask) = nullptr;
    void (*syncTransformsIfAuto)() = nullptr;
    bool (*getAutoSyncTransforms)() = nullptr;
    void (*setAutoSyncTransforms)(bool value) = nullptr;
};
FlarePhysics2DServices& GetFlarePhysics2DServices();

class FlareManager
{
public:
    // Made on first use; gone at clean-up.
    static FlareManager& Get();
    static FlareManager* GetIfExists();
    static void Destroy();

    // The first free record, or a new one; every camera sees it at 0.
    int32_t AddFlare();
    void UpdateFlare(int32_t handle, InstanceID flare, Transform* transform, bool directional, const ColorRGBAf& color,
                     uint32_t layerMask, uint32_t ignoreLayers, float brightness, float fadeSpeed);
    // The record stays for reuse.
    void DeleteFlare(int32_t handle);
    // The camera's visibilities all start (again) at 0.
    void AddCamera(const Camera* camera);
    void RemoveCamera(const Camera* camera);

    // Fades the camera's visibilities; delta time 1 outside play.
    void UpdateVisibility(const Camera& camera);
    // Draws the flares the current camera sees, vertices in its camera space;
    // the number of draws.
    int32_t RenderFlares(const Matrix4x4f& worldToCamera);

    // The draws of the last RenderFlares (one per run of flares sharing a texture).
    int32_t GetLastDrawCount() const { return m_LastDraws; }
    size_t GetRecordCount() const { return m_Records.size(); }
    const FlareRecord& GetRecord(int32_t handle) const { return m_Records[size_t(handle)]; }
    bool HasCamera(const Camera* camera) const { return m_Visibility.count(camera) != 0; }
    // -1 for a camera or handle it does not know.
    float GetVisibility(const Camera* camera, int32_t handle) const;

private:
    std::map<const Camera*, dynamic_array<float>> m_Visibility;
    dynamic_array<FlareRecord> m_Records{kMemRenderer};
    int32_t m_LastDraws = 0;
};

// The lens-flare shader: the graphics settings' builtin entry, unless a
// getter is set (tests, tools). The fog density flares fade in (0 without fog).
void SetLensFlareShaderGetter(Shader* (*getter)());
void SetFlareFogDensityQuery(float (*query)());
void CleanupLensFlareMaterial();
