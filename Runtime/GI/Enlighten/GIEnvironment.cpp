/*
 * Turns the ambient settings into six faces of linear RGBA floats and into a hash that tells when
 * those faces need to be made anew. RenderGIEnvironment fills the faces from three ambient
 * colours, from a captured skybox or from one flat colour. GetGIEnvironmentHash branches on the
 * same conditions, so a setting that starts to affect the faces must be added to the hash as well.
 * Both take the sun from SunDirection, so turning the sun changes the hash of a skybox.
 */
#include "Runtime/GI/Enlighten/GIEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/meta/GIDigests.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GI/scene/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/SpookyHash.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"

namespace
{
// Goes into the hash of any non-null settings, so another value here changes all of those hashes.
constexpr uint32_t kEnvironmentHashConstant = 0x0C02D526u;

bool HasSkyboxMaterial(const RenderSettings& settings)
{
    // Skybox mode whose material does not resolve counts as no skybox and falls through to the
    // flat colour.
    return settings.m_AmbientMode == kAmbientSkybox && InstanceIDToObject(settings.m_SkyboxMaterial) != nullptr;
}

float ByteLinear(float v)
{
    // Rounds to the nearest of 256 steps: 0.5 becomes 128, which is read back as 128 / 255 = 0.502
    // before it is made linear.
    const uint8_t byte = uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    return GammaToLinearSpace(float(byte) / 255.0f);
}

void FillFace(float* face, int32_t n, const ColorRGBAf& c)
{
    // Through 8 bits, as a drawn face would be, then linear; alpha 1.
    const float value[4] = {ByteLinear(c.r), ByteLinear(c.g), ByteLinear(c.b), 1.0f};
    for (int32_t i = 0; i < n * n; ++i)
        std::memcpy(face + size_t(i) * 4, value, sizeof value);
}

// The sRGB encoding: 0 at or below 0, 12.92 x up to 0.0031308, 1.055
// x^(1 / 2.4) - 0.055 below 1, 1 at 1, x^(1 / 2.2) above.
float ToGamma(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return 12.92f * x;
    if (x < 1.0f)
        return 1.055f * std::pow(x, 0.41666667f) - 0.055f;
    if (x == 1.0f)
        return 1.0f;
    // Values above 1 are kept, not clamped, so bright parts of a half-float capture survive.
    return std::pow(x, 0.45454547f);
}

// The view of each capture face: right, up and back rows (the view looks
// along -back), faces +X, -X, +Y, -Y, +Z, -Z.
const float kFaceAxes[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// The sun's world direction of (0, 0, -1) (w 0); (0, 0, -1, 0) without one.
Vector4f SunDirection(const RenderSettings& settings)
{
    // A sun chosen in the settings wins over the brightest directional light.
    Light* sun = settings.GetSun() ? settings.GetSun() : FindBrightestDirectionalLight(true);
    Transform* transform =
        sun && sun->GetGameObjectPtr() ? sun->GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return Vector4f(0.0f, 0.0f, -1.0f, 0.0f);
    const Vector3f d = transform->TransformDirection({0.0f, 0.0f, -1.0f});
    return Vector4f(d.x, d.y, d.z, 0.0f);
}

// Draws the sky into each face of a temporary n x n texture and reads the
// faces into the output, turned linear at the ambient intensity.
bool CaptureSkybox(const RenderSettings& settings, Material& sky, int32_t n, float* out)
{
    GfxDevice* device = GetGfxDevicePtr();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (device == nullptr || pool == nullptr)
        return false;
    // Works both inside and outside a frame. Only a frame begun here is ended here, and each exit
    // below has to do that.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    if (!device->IsValidState())
    {
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    // Without half-float targets the capture falls back to 8 bits per channel, which cannot hold
    // values above 1.
    const bool half = GetGfxCaps().SupportsRenderTextureFormat(kRTFormatARGBHalf);
    RenderTexture* target = pool->GetTempBuffer(n, n, 24, half ? kRTFormatARGBHalf : kRTFormatARGB32, 0, 1, 1, 1, 0);
    if (target == nullptr)
    {
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    RenderTexture* previous = RenderTexture::GetActiveTexture(0);
    const Matrix4x4f savedView = device->GetViewMatrix(), savedWorld = device->GetWorldMatrix(),
                     savedProjection = device->GetProjectionMatrix();
    const bool savedSRGB = device->GetSRGBWrite(), savedInvert = device->GetInvertCulling();
    RenderTexture::SetActiveTarget(target, 0, -1, 0, 0);
    device->SetInvertCulling(true);
    Matrix4x4f projection, identity;
    // A square 90 degree view covers exactly one cube face, so the six together cover all
    // directions without gaps or overlap.
    projection.MakePerspective(90.0f, 1.0f, 0.1f, 10.0f);
    identity.MakeIdentity();
    device->SetProjectionMatrix(projection);
    device->SetWorldMatrix(identity);
    device->SetBuiltinVectorParam(BuiltinIndex::kLightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // The same direction goes into the environment hash.
    device->SetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0, SunDirection(settings));
    // A float target is never sRGB: the gamma flag is the colour space's.
    const bool gamma = QueryShaderColorSpace() == 0;
    const float scale = settings.m_AmbientIntensity;
    // Holds one face and is reused for all six.
    dynamic_array<float> pixels(size_t(n) * size_t(n) * 4, 0.0f, kMemTempAlloc);
    bool ok = true;
    // Stops at the first failed readback; the output may then hold some finished faces, so it is
    // to be used only when the result is true.
    for (int face = 0; face < 6 && ok; ++face)
    {
        Matrix4x4f view;
        view.MakeIdentity();
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                view.Get(row, col) = kFaceAxes[face][row][col];
        device->SetViewMatrix(view);
        const float clear[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        DrawSkyboxFace(&sky, face);
        GfxImageReference image;
        image.format = kTexFormatRGBAFloat;
        image.width = image.height = n;
        // Four floats of 4 bytes per pixel, so a face 64 wide has rows of 1024 bytes.
        image.rowBytes = n * 16;
        image.data = reinterpret_cast<uint8_t*>(pixels.data());
        // The device reads rows bottom first, as the kit's faces run: no flip.
        ok = device->ReadbackImage(image, 0, 0, n, n, 0, 0);
        float* faceOut = out + size_t(face) * size_t(n) * size_t(n) * 4;
        for (size_t i = 0; ok && i < size_t(n) * size_t(n); ++i)
        {
            for (int c = 0; c < 3; ++c)
            {
                const float v = pixels[i * 4 + size_t(c)];
                // The intensity is applied to the gamma-encoded value in either colour space, so a
                // linear capture is encoded first. With v = 1 and intensity 0.5 the result is the
                // linear value of 0.5, about 0.21, and not 0.5.
                faceOut[i * 4 + size_t(c)] = GammaToLinearSpace(gamma ? scale * v : scale * ToGamma(v));
            }
            faceOut[i * 4 + 3] = 1.0f;
        }
    }
    // Reached after a failed readback too, so the device state is restored either way.
    device->SetInvertCulling(savedInvert);
    device->SetSRGBWrite(savedSRGB);
    device->SetProjectionMatrix(savedProjection);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
    // The old target is made active again before the temporary one goes back to the pool.
    RenderTexture::SetActiveTarget(previous, 0, -1, 0, 0);
    pool->ReleaseTempBuffer(target);
    if (beganFrame)
        device->EndFrame();
    return ok;
}

// Each Add starts from the hash left by the one before, so both the order and the sizes of the
// pieces shape the result.
struct Hasher
{
    uint64_t a = 0, b = 0;
    void Add(const void* data, size_t n) { SpookyHash::Hash128(data, n, &a, &b); }
};
} // namespace

bool RenderGIEnvironment(const RenderSettings* settings, int32_t n, float* out)
{
    // The output must have room for 6 * n * n * 4 floats, 98304 for n = 64; its size cannot be
    // checked here.
    if (settings == nullptr || out == nullptr || n <= 0)
        return false;
    const size_t face = size_t(n) * size_t(n) * 4;
    if (settings->m_AmbientMode == kAmbientTrilight)
    {
        for (int i = 0; i < 6; ++i)
        {
            // Faces 2 and 3 are +Y and -Y and take the sky and ground colours; the four sides take
            // the equator colour.
            const ColorRGBAf& c = i == 2   ? settings->m_AmbientSkyColor
                                  : i == 3 ? settings->m_AmbientGroundColor
                                           : settings->m_AmbientEquatorColor;
            FillFace(out + size_t(i) * face, n, c);
        }
        return true;
    }
    if (HasSkyboxMaterial(*settings))
    {
        auto* sky = dynamic_object_cast<Material>(InstanceIDToObject(settings->m_SkyboxMaterial));
        // Fails when the object behind the ID is not a material, leaving the output untouched.
        return sky && CaptureSkybox(*settings, *sky, n, out);
    }
    // Also reached in skybox mode without a material. Unlike the three-colour faces, this colour
    // is not rounded to 8 bits and keeps its own alpha.
    const ColorRGBAf sky = settings->m_AmbientSkyColor;
    const float value[4] = {GammaToLinearSpace(sky.r), GammaToLinearSpace(sky.g), GammaToLinearSpace(sky.b), sky.a};
    for (size_t i = 0; i < 6 * size_t(n) * size_t(n); ++i)
        std::memcpy(out + i * 4, value, sizeof value);
    return true;
}

Hash128 GetGIEnvironmentHash(const RenderSettings* settings)
{
    // Null settings give this default hash, without the mode or the constant mixed in.
    Hash128 none;
    if (settings == nullptr)
        return none;
    Hasher h;
    if (HasSkyboxMaterial(*settings))
    {
        // The sky's digest (its material's, then the sun's direction) and the
        // intensity it is captured at.
        const Vector4f sun = SunDirection(*settings);
        const Hash128 sky = ChainDigests(
            DigestMaterialState(dynamic_object_cast<Material>(InstanceIDToObject(settings->m_SkyboxMaterial))),
            ZeroDigest(), DigestVector3(sun.x, sun.y, sun.z));
        h.Add(&sky, 16);
        h.Add(&settings->m_AmbientIntensity, 4);
    }
    else if (settings->m_AmbientMode == kAmbientTrilight)
        for (const ColorRGBAf& c :
             {settings->m_AmbientSkyColor, settings->m_AmbientEquatorColor, settings->m_AmbientGroundColor})
        {
            // Hashed without the 8-bit rounding of the faces, so two colours less than a step
            // apart can differ in hash and still give equal faces.
            const ColorRGBAf linear = GammaToLinearSpace(c);
            h.Add(&linear, 16);
        }
    else if (!HasSkyboxMaterial(*settings))
    {
        const ColorRGBAf linear = GammaToLinearSpace(settings->m_AmbientSkyColor);
        // A black sky adds nothing, which leaves the hash to the mode and the constant.
        if (linear.r != 0 || linear.g != 0 || linear.b != 0)
            h.Add(&linear, 16);
    }
    // Copied so that exactly 4 bytes are hashed whatever the type of the member. It also separates
    // a flat mode from skybox mode without a material when their colours are equal.
    const int32_t mode = settings->m_AmbientMode;
    h.Add(&mode, 4);
    h.Add(&kEnvironmentHashConstant, 4);
    return Hash128(h.a, h.b);
}

bool IsGIEnvironmentRealtime(const GISettings& s)
{
    // With real-time lightmaps off the answer is false. With them on, a lighting mode other than 0
    // gives false only while baked lightmaps are enabled too; without those the environment is
    // real-time in any mode.
    return s.m_EnableRealtimeLightmaps && (s.m_EnvironmentLightingMode == 0 || !s.m_EnableBakedLightmaps);
}
