/*
 * Draws a skybox material around a camera, or for one face of an environment capture, from a cube
 * or a sphere built in code. Both draw paths choose the mesh from the active sub-shader, then
 * apply each pass that is not switched off, override the ambient probe and draw the vertices. The
 * mesh data is filled once into static vectors, while s_Buffers holds the device buffers made from
 * it on first use and dropped by ReleaseSkyboxMeshes. DrawSkybox sets its own matrices and light
 * values and puts the matrices back afterwards; DrawSkyboxFace relies on what its caller has set.
 * RegisterSkyboxService hands the scene's entry points to the camera code.
 */
#include "Runtime/GI/scene/Skybox.h"

#include <cmath>
#include <cstring>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/EnlightenUpdates.h"
#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/probes/ReflectionProbeManager.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/materials/DynamicPropertySheet.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/SharedMaterialData.h"

namespace
{
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Builtin vector index of the first of the four vertex-light lanes.
constexpr int32_t k4LightPosX0 = 78;

// The midpoint is pushed back out to the unit sphere, so repeated splits round the octahedron
// instead of leaving its faces flat. The two ends must not be opposite points, whose sum is zero
// and has no direction; the octahedron's own edges span only 90 degrees.
Vector3f Mid(const Vector3f& a, const Vector3f& b)
{
    return Normalize((a + b) * 0.5f);
}

struct Triangle
{
    Vector3f a, b, c;
};

// Cuts each triangle at its edge midpoints into four, wound like their parent, so 8 triangles
// become 32. Two triangles that share an edge compute the same midpoint for it, whichever end
// comes first, and so leave no gap between them.
std::vector<Triangle> Subdivide(const std::vector<Triangle>& in)
{
    std::vector<Triangle> out;
    out.reserve(in.size() * 4);
    for (const Triangle& t : in)
    {
        const Vector3f ab = Mid(t.a, t.b), ac = Mid(t.a, t.c), bc = Mid(t.b, t.c);
        out.push_back({t.a, ab, ac});
        out.push_back({ab, t.b, bc});
        out.push_back({bc, ac, ab});
        out.push_back({t.c, ac, bc});
    }
    return out;
}

float SqrLength(const Vector3f& v)
{
    return Dot(v, v);
}

// Splits a triangle into three only when all its corners lie within `threshold` of height zero;
// the others are copied unchanged. Corner heights of 0, 0.2 and 0.38 are split at a threshold of
// 0.5 but copied at 0.25.
std::vector<Triangle> RefineHorizon(const std::vector<Triangle>& in, float threshold)
{
    std::vector<Triangle> out;
    out.reserve(in.size() * 2);
    for (const Triangle& t : in)
    {
        if (std::fabs(t.a.y) > threshold || std::fabs(t.b.y) > threshold || std::fabs(t.c.y) > threshold)
        {
            out.push_back(t);
            continue;
        }
        // The apex faces the edge whose ends differ least in height.
        const float dAB = std::fabs(t.a.y - t.b.y), dBC = std::fabs(t.b.y - t.c.y), dCA = std::fabs(t.c.y - t.a.y);
        // p and q follow the apex in the triangle's own cyclic order, which keeps the winding of
        // the new triangles. With heights a = 0, b = 0.1 and c = 0.4 the differences are 0.1, 0.3
        // and 0.4, so c is the apex and the flattest edge, ab, stays whole. On a tie AB wins over
        // the others, then BC over CA.
        Vector3f apex, p, q;
        if (dAB <= dBC && dAB <= dCA)
        {
            apex = t.c;
            p = t.a;
            q = t.b;
        }
        else if (dBC <= dCA)
        {
            apex = t.a;
            p = t.b;
            q = t.c;
        }
        else
        {
            apex = t.b;
            p = t.c;
            q = t.a;
        }
        const Vector3f mp = Mid(apex, p), mq = Mid(apex, q);
        out.push_back({apex, mp, mq});
        // Below the apex triangle a four-sided piece mp, p, q, mq remains. It is cut along its
        // shorter diagonal, which avoids thin triangles; squared lengths are enough to compare
        // them.
        if (SqrLength(mq - p) > SqrLength(mp - q))
        {
            out.push_back({mp, p, q});
            out.push_back({mq, mp, q});
        }
        else
        {
            out.push_back({mq, mp, p});
            out.push_back({mq, p, q});
        }
    }
    return out;
}

// The offsets must follow SkyboxCubeVertex: 12 bytes of position, 4 of colour, then two floats of
// texture coordinates, 24 in all. A change to the struct has to be made here too.
VertexChannelsLayout CubeLayout()
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kVertexFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = {0, 16, kVertexFormatFloat, 2};
    return layout;
}

// Same start as the cube's layout, but the texture coordinate has three floats because it carries
// a direction, which makes the stride 16 + 12 = 28.
VertexChannelsLayout SphereLayout()
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kVertexFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = {0, 16, kVertexFormatFloat, 3};
    return layout;
}

// The two meshes in static device buffers, made on the first draw that
// needs them and deleted when the device shuts down.
struct SkyBuffers
{
    GfxBuffer* cube = nullptr;
    GfxBuffer* sphere = nullptr;
    uint32_t sphereCount = 0;
    bool listening = false;
};
SkyBuffers s_Buffers;

void OnDeviceEvent(int32_t event)
{
    if (event == kOrvexGfxDeviceEventShutdown)
        ReleaseSkyboxMeshes();
}

GfxBuffer* MakeStaticBuffer(const void* data, uint32_t stride, uint32_t count)
{
    // The callback outlives a release of the buffers, so the flag is not reset there and the
    // callback is not registered twice. If registration fails the flag stays false and the next
    // buffer tries again.
    if (!s_Buffers.listening)
        s_Buffers.listening = RegisterGfxDeviceEventCallback(&OnDeviceEvent, nullptr, false);
    GfxBufferDesc desc;
    desc.size = stride * count;
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeImmutable;
    desc.stride = stride;
    // The meshes live as long as the program: the device reads them in place.
    return GetGfxDevice().CreateBuffer(desc, data, kGfxBufferDataByPointer);
}

GfxBuffer* CubeBuffer()
{
    if (!s_Buffers.cube)
    {
        const std::vector<SkyboxCubeVertex>& cube = GetSkyboxCubeVertices();
        s_Buffers.cube = MakeStaticBuffer(cube.data(), sizeof(SkyboxCubeVertex), uint32_t(cube.size()));
    }
    return s_Buffers.cube;
}

// Sets s_Buffers.sphereCount along with the buffer, so it has to run before anyone reads that
// count.
GfxBuffer* SphereBuffer()
{
    if (!s_Buffers.sphere)
    {
        const std::vector<SkyboxSphereVertex>& sphere = GetSkyboxSphereVertices();
        s_Buffers.sphere = MakeStaticBuffer(sphere.data(), sizeof(SkyboxSphereVertex), uint32_t(sphere.size()));
        s_Buffers.sphereCount = uint32_t(sphere.size());
    }
    return s_Buffers.sphere;
}

// Draws `count` vertices from `first` of a static buffer as a triangle list.
bool DrawVertices(GfxBuffer* buffer, uint32_t stride, uint32_t first, uint32_t count,
                  const VertexChannelsLayout& layout)
{
    // A missing buffer is reported as false, so that callers leave the draw out of their
    // statistics.
    if (!buffer)
        return false;
    GfxDevice& device = GetGfxDevice();
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    VertexStreamSource stream;
    stream.buffer = buffer;
    stream.stride = stride;
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = first;
    range.vertexCount = count;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
    return true;
}

// A pass the material switched off (by its light mode) draws nothing.
bool PassIsSwitchedOff(const Material& material, const ShaderLabPass& pass)
{
    const SharedMaterialData* data = material.GetSharedMaterialData();
    if (!data || data->disabledPasses.empty())
        return false;
    // The material's list holds light mode tags, so a pass without such a tag is looked up under
    // the tag that stands for its pass type.
    ShaderTagID mode = pass.tags.Find(kShaderTagLightMode);
    if (mode == 0)
        mode = GetLightModeTagID(pass.passType);
    for (ShaderTagID disabled : data->disabledPasses)
        if (disabled == mode)
            return true;
    return false;
}

// The sphere draws the passes of types 0 (always), 1 (vertex) and 4
// (forward base) alone.
bool SphereDrawsPass(const Material& material, const ShaderLabPass& pass)
{
    return pass.kind == kShaderPassNormal &&
           (pass.passType == kPassAlways || pass.passType == kPassVertex || pass.passType == kPassForwardBase) &&
           !PassIsSwitchedOff(material, pass);
}

// A shader that asks for the sphere whatever its pass count.
bool IsSphereOnlySkybox(const ShaderLabSubShader& sub)
{
    static const ShaderTagID kTag = GetShaderTagID(CoreString("SkyboxSphereOnly", kMemString));
    return sub.tags.Has(kTag) && GetShaderTagName(sub.tags.Find(kTag)) == CoreString("true", kMemString);
}

// The sun's direction and colour for the sky's shaders, no vertex lights and
// a zero ambient probe.
void SetSkyLightState(GfxDevice& device)
{
    // Without render settings there is no chosen sun to ask for, so the brightest directional
    // light is taken directly.
    const RenderSettings* settings = GetRenderSettings();
    Light* sun = settings ? settings->GetSun() : FindBrightestDirectionalLight(true);
    Vector4f direction(0.0f, 0.0f, -1.0f, 0.0f);
    Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
    if (sun)
    {
        // A light without a game object or transform gets the same direction as no light at all,
        // (0, 0, -1).
        Transform* transform = sun->GetGameObjectPtr() ? sun->GetGameObject().GetTransformPtr() : nullptr;
        const Vector3f forward =
            transform ? transform->TransformDirection({0.0f, 0.0f, -1.0f}) : Vector3f{0.0f, 0.0f, -1.0f};
        // The vector is the light's local -Z axis in world space, so it points back towards the
        // light. Its w of 0 marks a direction instead of a position.
        direction = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        // The colour the GI runtime is given for it; none while a reflection
        // probe captures.
        const ReflectionProbeManager* probes = GetReflectionProbeManagerPtr();
        // During a capture the direction is still set and only the colour stays black.
        if (!(probes && probes->IsCapturing()))
        {
            const EnlightenRuntimeManager* gi = GetEnlightenRuntimeManager();
            const GILightRecord record = MakeGILightRecord(sun->GetSharedData(), gi && gi->GetLinearLightIntensity());
            color = Vector4f(record.light.colour[0], record.light.colour[1], record.light.colour[2],
                             record.light.colour[3]);
        }
    }
    device.SetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0, direction);
    device.SetBuiltinVectorParam(BuiltinIndex::kLightColor0, color);
    for (int32_t i = 0; i < 4; ++i)
        device.SetBuiltinVectorParam(i, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    device.SetBuiltinVectorParam(k4LightPosX0 + 0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    device.SetBuiltinVectorParam(k4LightPosX0 + 1, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    device.SetBuiltinVectorParam(k4LightPosX0 + 2, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    device.SetBuiltinVectorParam(k4LightPosX0 + 3, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
}

// The sky sees an all-zero ambient probe, through a builtin override scope
// applied after each pass.
void SetZeroAmbientProbe(BuiltinOverrideScope& scope)
{
    static const FastPropertyName kProbe[7] = {FastPropertyName("orvex_SHAr"), FastPropertyName("orvex_SHAg"),
                                               FastPropertyName("orvex_SHAb"), FastPropertyName("orvex_SHBr"),
                                               FastPropertyName("orvex_SHBg"), FastPropertyName("orvex_SHBb"),
                                               FastPropertyName("orvex_SHC")};
    for (const FastPropertyName& name : kProbe)
        scope.SetBuiltinVector(name, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

// Makes `pass` current for the next draw and returns false if it could not be applied, in which
// case the caller must not draw. The probe override comes after ApplyPass, so that the zeros
// replace whatever ambient values the pass brought in.
bool ApplySkyPass(Material& material, Shader& shader, ShaderLabPass& pass)
{
    if (pass.ApplyPass(0, &material.GetProperties(), GetGlobalShaderPassContext(), &shader, nullptr, nullptr) ==
        0xFFFFFFFFu)
        return false;
    BuiltinOverrideScope scope(GetGfxDevice());
    SetZeroAmbientProbe(scope);
    scope.Apply();
    return true;
}

// True only if at least one draw was made. A missing material, a shader without sub-shaders or a
// material with every pass switched off all give false.
bool DrawSceneSkybox(Camera& camera)
{
    const RenderSettings* settings = GetRenderSettings();
    if (!settings || settings->m_SkyboxMaterial == 0)
        return false;
    Material* material = dynamic_object_cast<Material>(InstanceIDToObject(settings->m_SkyboxMaterial));
    return material && DrawSkybox(material, camera).draws > 0;
}

// Checks only that the stored id leads to a material, not that its shader has a pass to draw, so
// it can be true where DrawSceneSkybox returns false.
bool SceneHasSkybox()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings && settings->m_SkyboxMaterial != 0 &&
           dynamic_object_cast<Material>(InstanceIDToObject(settings->m_SkyboxMaterial)) != nullptr;
}
} // namespace

const std::vector<SkyboxCubeVertex>& GetSkyboxCubeVertices()
{
    // Built on the first call and not changed afterwards. The device buffer reads this storage by
    // pointer, so the vector must not be resized or rebuilt.
    static const std::vector<SkyboxCubeVertex> vertices = []
    {
        // Corners c0..c3 of each face, texture coordinates (0,1) (1,1) (1,0) (0,0).
        static const float kFaces[6][4][3] = {
            {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
            {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
            {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
        };
        static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        // Two triangles per face that share the diagonal from corner 0 to corner 2. Six vertices
        // per face put face 2 at vertices 12 to 17, which is where the draws look for it.
        static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
        std::vector<SkyboxCubeVertex> out;
        for (const auto& face : kFaces)
            for (int corner : kOrder)
                out.push_back(
                    {{face[corner][0], face[corner][1], face[corner][2]}, kWhite, {kUV[corner][0], kUV[corner][1]}});
        return out;
    }();
    return vertices;
}

const std::vector<SkyboxSphereVertex>& GetSkyboxSphereVertices()
{
    // As with the cube, the storage must stay in place once it is filled, because the device
    // buffer points into it.
    static const std::vector<SkyboxSphereVertex> vertices = []
    {
        const Vector3f up{0, 1, 0}, down{0, -1, 0}, px{1, 0, 0}, nx{-1, 0, 0}, pz{0, 0, 1}, nz{0, 0, -1};
        std::vector<Triangle> triangles = {{up, nz, px},   {up, px, pz},   {up, pz, nx},   {up, nx, nz},
                                           {down, px, nz}, {down, pz, px}, {down, nx, pz}, {down, nz, nx}};
        // Three rounds take the 8 triangles to 32, 128 and then 512.
        for (int round = 0; round < 3; ++round)
            triangles = Subdivide(triangles);
        triangles = RefineHorizon(triangles, 0.5f);
        // The second round has the narrower band and also works on triangles the first has just
        // made, so the mesh gets finer in steps towards the horizon.
        triangles = RefineHorizon(triangles, 0.25f);
        std::vector<SkyboxSphereVertex> out;
        out.reserve(triangles.size() * 3);
        for (const Triangle& t : triangles)
            for (const Vector3f& v : {t.a, t.b, t.c})
                out.push_back({{v.x, v.y, v.z}, kWhite, {v.x, v.y, v.z}});
        return out;
    }();
    return vertices;
}

// Works out the depth row for an eye looking down -z, replacing the camera's far plane by
// infinity. For a perspective camera a point at z = -nearPrime gets clip z = -nearPrime and w =
// nearPrime, which is depth -1, and very distant points approach depth 1 - e.
Matrix4x4f ComputeSkyboxProjection(const Matrix4x4f& cameraProjection, bool orthographic, float nearClip, float farClip,
                                   float epsilon)
{
    // A near clip of 0.3 gives 0.003 here.
    const float nearPrime = nearClip * 0.01f;
    Matrix4x4f m;
    if (orthographic)
        m.MakeIdentity();
    else
    {
        m = cameraProjection;
        m.SetNearPlane(nearClip, nearPrime, farClip);
    }
    // Keeps infinitely distant points just inside the far limit: with `epsilon` at 1 their depth
    // tends to 0.999999 instead of reaching 1.
    const float e = 1e-6f * epsilon;
    m.Get(2, 2) = e - 1.0f;
    m.Get(2, 3) = nearPrime * (e - 2.0f);
    // Makes w grow with distance. The orthographic case needs this line, since the identity has 0
    // here and would give no perspective.
    m.Get(3, 2) = -1.0f;
    return m;
}

// Returns empty statistics, before touching any device state, when the material, its shader or the
// sub-shaders are missing. `passes` lists the indices of the passes that really drew, in order.
SkyboxDrawStats DrawSkybox(Material* material, const Camera& camera)
{
    SkyboxDrawStats stats;
    Shader* shader = material ? material->GetShader() : nullptr;
    ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
    if (!lab || lab->GetSubShaderCount() == 0)
        return stats;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    // The stereo constants are saved before the matrices change and restored after them, so that
    // the eyes' own values survive the sky draw.
    const bool stereo = device.GetStereoSupport().enabled || device.GetSinglePassStereo() != 0;
    if (stereo)
        device.SaveStereoConstants();

    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // Puts the mesh far outside the scene: a far clip of 1000 gives a scale of 10000. That lies
    // beyond the camera's far plane and is only visible because the sky's projection has none.
    const float scale = camera.GetFar() * 10.0f;
    Matrix4x4f world;
    world.MakeScale(Vector3f{scale, scale, scale});
    // Centring the mesh on the camera keeps the sky at the same apparent distance wherever the
    // camera goes. The position is set after the scale, which fills the matrix.
    world.SetPosition(cameraToWorld.GetPosition());
    device.SetProjectionMatrix(ComputeSkyboxProjection(camera.GetProjectionMatrix(), camera.GetOrthographic(),
                                                       camera.GetNear(), camera.GetFar(),
                                                       GetGfxCaps().projectionEpsilon));
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(world);
    SetSkyLightState(device);

    ShaderLabSubShader& sub = lab->GetActiveSubShader();
    if (sub.passes.size() == 6 && !IsSphereOnlySkybox(sub))
    {
        for (int32_t face = 0; face < 6; ++face)
        {
            ShaderLabPass& pass = *sub.passes[size_t(face)];
            // Unlike the sphere path, the cube path tests only whether the material switched the
            // pass off, not its kind or type.
            if (PassIsSwitchedOff(*material, pass))
                continue;
            // Pass and cube face share one index, so pass 4 draws vertices 24 to 29. The pass has
            // to be applied before the draw, and a failed one skips the draw.
            if (ApplySkyPass(*material, *shader, pass) &&
                DrawVertices(CubeBuffer(), sizeof(SkyboxCubeVertex), uint32_t(face) * 6, 6, CubeLayout()))
            {
                ++stats.draws;
                stats.vertices += 6;
                stats.passes.push_back(face);
            }
        }
    }
    else
    {
        for (size_t i = 0; i < sub.passes.size(); ++i)
        {
            ShaderLabPass& pass = *sub.passes[i];
            if (!SphereDrawsPass(*material, pass))
                continue;
            // Fetched in a statement of its own because the draw below also reads
            // s_Buffers.sphereCount. Inside one call the order of evaluating arguments is not
            // fixed, and the count could be read while still 0.
            GfxBuffer* sphere = SphereBuffer();
            if (ApplySkyPass(*material, *shader, pass) &&
                DrawVertices(sphere, sizeof(SkyboxSphereVertex), 0, s_Buffers.sphereCount, SphereLayout()))
            {
                ++stats.draws;
                stats.vertices += int32_t(s_Buffers.sphereCount);
                stats.passes.push_back(int32_t(i));
            }
        }
    }
    // Only the matrices and stereo constants are put back; the light vectors written by
    // SetSkyLightState are left as they are.
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    if (stereo)
        device.RestoreStereoConstants();
    return stats;
}

// Sets no matrices and no light values, so the caller must have the capture's view and projection
// in place. A face outside 0 to 5 draws nothing.
SkyboxDrawStats DrawSkyboxFace(Material* material, int32_t face)
{
    SkyboxDrawStats stats;
    Shader* shader = material ? material->GetShader() : nullptr;
    ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
    if (!lab || lab->GetSubShaderCount() == 0 || face < 0 || face > 5)
        return stats;
    ShaderLabSubShader& sub = lab->GetActiveSubShader();
    if (sub.passes.size() == 6 && !IsSphereOnlySkybox(sub))
    {
        // The capture's faces in the cube's pass order (+Z, -Z, +X, -X, +Y, -Y).
        static const int32_t kPassOfFace[6] = {2, 3, 4, 5, 0, 1};
        // Face 0 (+X) takes pass 2 and vertices 12 to 17; face 4 (+Z) takes pass 0 and vertices 0
        // to 5.
        const int32_t pass = kPassOfFace[face];
        ShaderLabPass& facePass = *sub.passes[size_t(pass)];
        if (!PassIsSwitchedOff(*material, facePass) && ApplySkyPass(*material, *shader, facePass) &&
            DrawVertices(CubeBuffer(), sizeof(SkyboxCubeVertex), uint32_t(pass) * 6, 6, CubeLayout()))
        {
            ++stats.draws;
            stats.vertices += 6;
            stats.passes.push_back(pass);
        }
        return stats;
    }
    // The sphere is drawn whole whatever `face` is; the caller's matrices decide which part of it
    // is seen.
    for (size_t i = 0; i < sub.passes.size(); ++i)
    {
        ShaderLabPass& pass = *sub.passes[i];
        if (!SphereDrawsPass(*material, pass))
            continue;
        GfxBuffer* sphere = SphereBuffer();
        if (ApplySkyPass(*material, *shader, pass) &&
            DrawVertices(sphere, sizeof(SkyboxSphereVertex), 0, s_Buffers.sphereCount, SphereLayout()))
        {
            ++stats.draws;
            stats.vertices += int32_t(s_Buffers.sphereCount);
            stats.passes.push_back(int32_t(i));
        }
    }
    return stats;
}

// Without a device the pointers are simply forgotten. The vertex data itself is kept, so a later
// draw can make the buffers again.
void ReleaseSkyboxMeshes()
{
    if (IsGfxDeviceCreated())
    {
        GetGfxDevice().DeleteBuffer(s_Buffers.cube);
        GetGfxDevice().DeleteBuffer(s_Buffers.sphere);
    }
    s_Buffers.cube = s_Buffers.sphere = nullptr;
    s_Buffers.sphereCount = 0;
}

// Only reports the current buffers and does not create them.
void GetSkyboxMeshBuffers(GfxBuffer*& cube, GfxBuffer*& sphere)
{
    cube = s_Buffers.cube;
    sphere = s_Buffers.sphere;
}

// The camera code calls the sky through these two function pointers and so needs no knowledge of
// this module.
void RegisterSkyboxService()
{
    GetCameraLightingServices().drawSkybox = &DrawSceneSkybox;
    GetCameraLightingServices().hasSkybox = &SceneHasSkybox;
}
