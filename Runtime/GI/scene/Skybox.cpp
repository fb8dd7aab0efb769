#include "Runtime/GI/scene/Skybox.h"

#include <cmath>
#include <cstring>

#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/DynamicPropertySheet.h"
#include "engine/shaders/materials/Material.h"

namespace
{
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Builtin vector index of the first of the four vertex-light lanes.
constexpr int32_t k4LightPosX0 = 78;

Vector3f Mid(const Vector3f& a, const Vector3f& b)
{
    return Normalize((a + b) * 0.5f);
}

struct Triangle
{
    Vector3f a, b, c;
};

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

VertexChannelsLayout CubeLayout()
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kVertexFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = {0, 16, kVertexFormatFloat, 2};
    return layout;
}

VertexChannelsLayout SphereLayout()
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kVertexFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = {0, 16, kVertexFormatFloat, 3};
    return layout;
}

// Copies `count` vertices into the device's dynamic geometry and draws them
// as a triangle list.
bool DrawVertices(const void* vertices, uint32_t stride, uint32_t count, const VertexChannelsLayout& layout)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* out = nullptr;
    uint16_t* indices = nullptr;
    if (!vbo.GetChunk(stride, count, 0, kPrimitiveTriangles, &out, &indices))
        return false;
    std::memcpy(out, vertices, size_t(count) * stride);
    vbo.ReleaseChunk(count, 0);
    vbo.DrawChunk(layout);
    return true;
}

// The sun's direction and colour for the sky's shaders, no vertex lights and
// a zero ambient probe.
void SetSkyLightState(GfxDevice& device)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    Light* sun = settings ? settings->GetSun() : FindBrightestDirectionalLight(true);
    Vector4f direction(0.0f, 0.0f, -1.0f, 0.0f);
    Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
    if (sun)
    {
        Transform* transform = sun->GetGameObjectPtr() ? sun->GetGameObject().GetTransformPtr() : nullptr;
        const Vector3f forward =
            transform ? transform->TransformDirection({0.0f, 0.0f, -1.0f}) : Vector3f{0.0f, 0.0f, -1.0f};
        direction = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        const ColorRGBAf& c = sun->GetSharedData().finalColor;
        color = Vector4f(c.r, c.g, c.b, c.a);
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

bool DrawSceneSkybox(Camera& camera)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (!settings || settings->m_SkyboxMaterial == 0)
        return false;
    Material* material = dynamic_object_cast<Material>(InstanceIDToObject(settings->m_SkyboxMaterial));
    return material && DrawSkybox(material, camera).draws > 0;
}
} // namespace

const std::vector<SkyboxCubeVertex>& GetSkyboxCubeVertices()
{
    static const std::vector<SkyboxCubeVertex> vertices = []
    {
        // Corners c0..c3 of each face, texture coordinates (0,1) (1,1) (1,0) (0,0).
        static const float kFaces[6][4][3] = {
            {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
            {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
            {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
        };
        static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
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
    static const std::vector<SkyboxSphereVertex> vertices = []
    {
        const Vector3f up{0, 1, 0}, down{0, -1, 0}, px{1, 0, 0}, nx{-1, 0, 0}, pz{0, 0, 1}, nz{0, 0, -1};
        std::vector<Triangle> triangles = {{up, nz, px},   {up, px, pz},   {up, pz, nx},   {up, nx, nz},
                                           {down, px, nz}, {down, pz, px}, {down, nx, pz}, {down, nz, nx}};
        for (int round = 0; round < 3; ++round)
            triangles = Subdivide(triangles);
        triangles = RefineHorizon(triangles, 0.5f);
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

Matrix4x4f ComputeSkyboxProjection(const Matrix4x4f& cameraProjection, bool orthographic, float nearClip, float farClip,
                                   float epsilon)
{
    const float nearPrime = nearClip * 0.01f;
    Matrix4x4f m;
    if (orthographic)
        m.MakeIdentity();
    else
    {
        m = cameraProjection;
        m.SetNearPlane(nearClip, nearPrime, farClip);
    }
    const float e = 1e-6f * epsilon;
    m.Get(2, 2) = e - 1.0f;
    m.Get(2, 3) = nearPrime * (e - 2.0f);
    m.Get(3, 2) = -1.0f;
    return m;
}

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

    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const float scale = camera.GetFar() * 10.0f;
    Matrix4x4f world;
    world.MakeScale(Vector3f{scale, scale, scale});
    world.SetPosition(cameraToWorld.GetPosition());
    device.SetProjectionMatrix(ComputeSkyboxProjection(camera.GetProjectionMatrix(), camera.GetOrthographic(),
                                                       camera.GetNear(), camera.GetFar(), 1.0f));
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(world);
    SetSkyLightState(device);

    ShaderLabSubShader& sub = lab->GetActiveSubShader();
    if (sub.passes.size() == 6)
    {
        const std::vector<SkyboxCubeVertex>& cube = GetSkyboxCubeVertices();
        for (int32_t face = 0; face < 6; ++face)
            if (ApplySkyPass(*material, *shader, *sub.passes[size_t(face)]) &&
                DrawVertices(cube.data() + face * 6, sizeof(SkyboxCubeVertex), 6, CubeLayout()))
            {
                ++stats.draws;
                stats.vertices += 6;
                stats.passes.push_back(face);
            }
    }
    else
    {
        const std::vector<SkyboxSphereVertex>& sphere = GetSkyboxSphereVertices();
        for (size_t i = 0; i < sub.passes.size(); ++i)
        {
            ShaderLabPass& pass = *sub.passes[i];
            if (pass.kind != kShaderPassNormal)
                continue;
            if (ApplySkyPass(*material, *shader, pass) &&
                DrawVertices(sphere.data(), sizeof(SkyboxSphereVertex), uint32_t(sphere.size()), SphereLayout()))
            {
                ++stats.draws;
                stats.vertices += int32_t(sphere.size());
                stats.passes.push_back(int32_t(i));
            }
        }
    }
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    return stats;
}

SkyboxDrawStats DrawSkyboxFace(Material* material, int32_t face)
{
    SkyboxDrawStats stats;
    Shader* shader = material ? material->GetShader() : nullptr;
    ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
    if (!lab || lab->GetSubShaderCount() == 0 || face < 0 || face > 5)
        return stats;
    ShaderLabSubShader& sub = lab->GetActiveSubShader();
    if (sub.passes.size() == 6)
    {
        // The capture's faces in the cube's pass order (+Z, -Z, +X, -X, +Y, -Y).
        static const int32_t kPassOfFace[6] = {2, 3, 4, 5, 0, 1};
        const int32_t pass = kPassOfFace[face];
        const std::vector<SkyboxCubeVertex>& cube = GetSkyboxCubeVertices();
        if (ApplySkyPass(*material, *shader, *sub.passes[size_t(pass)]) &&
            DrawVertices(cube.data() + pass * 6, sizeof(SkyboxCubeVertex), 6, CubeLayout()))
        {
            ++stats.draws;
            stats.vertices += 6;
            stats.passes.push_back(pass);
        }
        return stats;
    }
    const std::vector<SkyboxSphereVertex>& sphere = GetSkyboxSphereVertices();
    for (size_t i = 0; i < sub.passes.size(); ++i)
    {
        ShaderLabPass& pass = *sub.passes[i];
        if (pass.kind != kShaderPassNormal)
            continue;
        if (ApplySkyPass(*material, *shader, pass) &&
            DrawVertices(sphere.data(), sizeof(SkyboxSphereVertex), uint32_t(sphere.size()), SphereLayout()))
        {
            ++stats.draws;
            stats.vertices += int32_t(sphere.size());
            stats.passes.push_back(int32_t(i));
        }
    }
    return stats;
}

void RegisterSkyboxService()
{
    GetCameraLightingServices().drawSkybox = &DrawSceneSkybox;
}
