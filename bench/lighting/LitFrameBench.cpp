// 1,000 lit mesh renderers (unless --count=N) under one directional light
// with hard shadows and 8 point lights, at a pixel-light count of 4, drawn
// through the camera and the forward loop each frame on the OpenGL ES device
// (llvmpipe): light culling, the per-object light lists, the shadow casters
// culled and drawn into the sun's map, and per object a base pass (the sun,
// its shadow, the harmonics) and an additive pass per further pixel light,
// all through the lit diffuse shader of data/shaders (6 draws an object
// with the caster's).
//
// The peer is a plain OpenGL ES loop with the same shader's programs (the
// same pass text with the same keywords defined) and the light constants of
// every object worked out once before the timing: the casters drawn into a
// depth map of the same size, then per object the base draw reading it and
// one additive draw for each of its four nearest point lights. Both clear
// and finish the frame (glFinish) in the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchCount.h"
#include "bench/CameraBenchSetup.h"

#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/lights/ForwardLights.h"
#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/camera/Camera.h"
#include "engine/core/math/Quaternion.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/TexturesModule.h"
#include "tests/support/BuildTreePath.h"

namespace
{
constexpr int kTarget = 256;
constexpr int kMeshKinds = 16;
constexpr int kPointLights = 8;
// Besides the sun (the main light, in the base pass), four point lights per
// pixel; the other four go to the vertex lights, which this shader leaves out.
constexpr int kPixelLights = 4;
constexpr int kAdditiveLights = kPixelLights;
// A directional map of a 256 target: the next power of two of 256 x 3.8, at
// the highest shadow resolution (no shift).
constexpr int kShadowMapSize = 1024;
constexpr float kSunDegrees = 30.0f;
constexpr float kPointRange = 12.0f;
int s_ObjectCount = 1000;

std::string ReadDiffuseSource()
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/shaders/Diffuse.shader");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The GLSL of the named pass of a shader source: the lines between its
// header and the next pass or sub-shader, without the header lines.
std::string PassText(const std::string& source, const std::string& pass)
{
    std::istringstream in(source);
    std::string line, out;
    bool inside = false;
    while (std::getline(in, line))
    {
        if (line.rfind("#! pass ", 0) == 0 || line.rfind("#! subshader", 0) == 0)
        {
            inside = line == "#! pass \"" + pass + "\"";
            continue;
        }
        if (inside && line.rfind("#!", 0) != 0)
            out += line + "\n";
    }
    return out;
}

// One stage of a pass with its keywords, as the data tools build it.
std::string StageText(const std::string& pass, const char* stage, std::initializer_list<const char*> keywords)
{
    std::string out;
    for (const char* k : keywords)
        out += std::string("#define ") + k + " 1\n";
    return out + "#define " + stage + " 1\n" + pass;
}

// Mesh kind k: a quad of 0.2 units facing the camera (normal -Z), corners
// nudged by k so that the meshes differ in their buffers and not in their cost.
void QuadVertices(int kind, float out[24])
{
    const float h = 0.1f, d = 0.002f * float(kind);
    const float v[24] = {-h - d, -h, 0, 0, 0, -1, -h, h + d,  0, 0, 0, -1,
                         h + d,  h,  0, 0, 0, -1, h,  -h - d, 0, 0, 0, -1};
    for (int i = 0; i < 24; ++i)
        out[i] = v[i];
}

// Point light k on a ring of 3 around the grid's centre, 1 in front of it.
Vector3f PointLightPlace(int k)
{
    const float a = 6.2831853f * float(k) / float(kPointLights);
    return {3.0f * std::cos(a), 3.0f * std::sin(a), -1.0f};
}
ColorRGBAf PointLightColour(int k)
{
    return ColorRGBAf(0.25f + 0.1f * float(k % 4), 0.3f, 0.25f + 0.1f * float(k / 4), 1.0f);
}

struct Setup
{
    benchcamera::OffscreenTarget target;
    ObjectPtr<Shader> shader;
    std::string source;
    std::vector<Mesh*> meshes;
    Material* material = nullptr;
    std::vector<GameObject*> objects;
};
Setup* s_Setup = nullptr;

int32_t PixelLightCount()
{
    return kPixelLights;
}
void HardShadows(ShadowQualityValues& out)
{
    out = ShadowQualityValues();
    out.shadows = 1;
    out.shadowResolution = 3;
    out.shadowProjection = 0;
    out.cascadeCount = 1;
    out.tierUsesCascades = false;
}

void RegisterLightingClasses()
{
    RegisterTexturesModule();
    RegisterGIModule();
}

void BuildScene(Setup& s)
{
    s.source = ReadDiffuseSource();
    s.shader = benchcamera::LoadBenchShader(s.source.c_str(), "Diffuse.shader");
    if (!s.shader)
        return;
    for (int k = 0; k < kMeshKinds; ++k)
    {
        Mesh* mesh = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
        Object::AssignNewInstanceID(mesh);
        float v[24];
        QuadVertices(k, v);
        Vector3f positions[4], normals[4];
        for (int i = 0; i < 4; ++i)
        {
            positions[i] = {v[i * 6], v[i * 6 + 1], v[i * 6 + 2]};
            normals[i] = {v[i * 6 + 3], v[i * 6 + 4], v[i * 6 + 5]};
        }
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(positions, 4);
        mesh->SetNormals(normals, 4);
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh->AwakeAfterLoad(kAwakeAfterFileLoad);
        s.meshes.push_back(mesh);
    }
    s.material = Material::CreateMaterial(s.shader.get(), 0);
    s.material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.8f, 0.8f, 1));

    GameObject* eye = CreateGameObject("Eye", "Transform", nullptr);
    eye->GetTransformPtr()->SetPosition({0, 0, -10});
    auto* camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    camera->SetFar(100.0f);
    camera->SetClearFlags(kCameraClearSolidColor);
    s.objects.push_back(eye);

    GameObject* sunObject = CreateGameObject("Sun", "Transform", nullptr);
    sunObject->GetTransformPtr()->SetPosition({0, 0, -5});
    sunObject->GetTransformPtr()->SetRotation(AxisAngleToQuaternion({1, 0, 0}, kSunDegrees * 3.14159265f / 180.0f));
    auto* sun = static_cast<Light*>(AddComponent(*sunObject, &Light::s_TypeRecord, nullptr, nullptr));
    sun->SetType(kLightDirectional);
    sun->SetColor(ColorRGBAf(1, 1, 1, 1));
    sun->SetIntensity(0.5f);
    sun->SetShadowType(1);
    sun->SetShadowStrength(0.6f);
    s.objects.push_back(sunObject);
    for (int k = 0; k < kPointLights; ++k)
    {
        GameObject* go = CreateGameObject("Point", "Transform", nullptr);
        go->GetTransformPtr()->SetPosition(PointLightPlace(k));
        auto* light = static_cast<Light*>(AddComponent(*go, &Light::s_TypeRecord, nullptr, nullptr));
        light->SetType(kLightPoint);
        light->SetColor(PointLightColour(k));
        light->SetIntensity(1.0f);
        light->SetRange(kPointRange);
        s.objects.push_back(go);
    }
    for (int i = 0; i < s_ObjectCount; ++i)
    {
        GameObject* go = CreateGameObject("Mesh", "Transform", nullptr);
        go->GetTransformPtr()->SetPosition(benchcamera::GridPlaceOf(i, s_ObjectCount));
        auto* r = static_cast<MeshRenderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
        r->SetMaterialCount(1);
        r->SetMaterialInstanceID(s.material->GetInstanceID(), 0);
        auto* f = static_cast<MeshFilter*>(AddComponent(*go, &MeshFilter::s_TypeRecord, nullptr, nullptr));
        f->SetSharedMesh(PPtr<Mesh>(s.meshes[size_t(i % kMeshKinds)]));
        s.objects.push_back(go);
    }
}

Setup* GetSetup()
{
    if (s_Setup)
        return s_Setup->shader ? s_Setup : nullptr;
    s_Setup = new Setup();
    if (!benchcamera::MakeOffscreenTarget(s_Setup->target, kTarget))
        return nullptr;
    benchcamera::StartCameraBenchEngine(s_Setup->target, &RegisterLightingClasses, nullptr);
    if (!GetGfxDevicePtr())
        return nullptr;
    SetPixelLightCountQuery(&PixelLightCount);
    SetShadowQualityQuery(&HardShadows);
    // Shadow maps are temporaries the receivers read through their bindings.
    InitBuiltinTextures();
    CreateTempRenderTexturePool();
    SetTextureBindingResolver(&ResolveTextureBindingForMaterials);
    BuildScene(*s_Setup);
    return s_Setup->shader ? s_Setup : nullptr;
}

void ReadCentre(benchcamera::OffscreenTarget& target, benchmark::State& state)
{
    uint8_t px[4] = {};
    target.gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    target.gl.glReadPixels(kTarget / 2, kTarget / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    state.counters["centre_red"] = double(px[0]);
}

void BM_CameraFrameLitRenderers(benchmark::State& state)
{
    Setup* s = GetSetup();
    if (!s)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    auto frame = [&] { benchcamera::RenderEngineFrame(s->target); };
    frame();
    for (auto _ : state)
        frame();
    state.counters["renderers"] = double(s_ObjectCount);
    const uint32_t before = device.GetFrameStats().drawCalls;
    frame();
    state.counters["draws"] = double(device.GetFrameStats().drawCalls - before);
    ReadCentre(s->target, state);
}
BENCHMARK(BM_CameraFrameLitRenderers)->Unit(benchmark::kMillisecond);

// Column-major 4 x 4 from rows.
void FromRows(const float rows[4][4], float out[16])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = rows[r][c];
}

struct PeerObject
{
    float world[16];
    float sh[7][4];
    int lights[kAdditiveLights];
};

void BM_DirectGLESLoop(benchmark::State& state)
{
    Setup* s = GetSetup();
    if (!s)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLESApi& gl = s->target.gl;
    benchcamera::PeerQuads quads = benchcamera::UploadPeerQuads(gl, kMeshKinds, 24, &QuadVertices);
    // The sun's depth map and the target that draws into it.
    GLuint shadowMap = 0, shadowTarget = 0;
    gl.glGenTextures(1, &shadowMap);
    gl.glBindTexture(GL_TEXTURE_2D, shadowMap);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                    GL_UNSIGNED_INT, nullptr);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glGenFramebuffers(1, &shadowTarget);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, shadowTarget);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    const GLenum none = GL_NONE;
    gl.glDrawBuffers(1, &none);

    // The lit shader's own passes, with the keywords the engine picks here.
    auto link = [&](const char* pass, std::initializer_list<const char*> keywords)
    {
        const std::string text = PassText(s->source, pass);
        const std::string vs = StageText(text, "VERTEX", keywords), fs = StageText(text, "FRAGMENT", keywords);
        return benchcamera::LinkDirectProgram(gl, vs.c_str(), fs.c_str(), {"_glesVertex", "_glesNormal"});
    };
    const GLuint caster = link("SHADOWCASTER", {});
    const GLuint base = link("FORWARD", {"SHADOWS_DEPTH"});
    const GLuint add = link("FORWARD_DELTA", {"POINT"});
    auto at = [&](GLuint program, const char* name) { return gl.glGetUniformLocation(program, name); };

    // The constants of the frame. The sun shines along (0, -sin 30, cos 30);
    // its map looks along that from 20 behind the grid's centre, 7 units to
    // each side and 40 deep.
    const float a = kSunDegrees * 3.14159265f / 180.0f;
    const float forward[3] = {0, -std::sin(a), std::cos(a)}, up[3] = {0, std::cos(a), std::sin(a)};
    const float eye[3] = {-20 * forward[0], -20 * forward[1], -20 * forward[2]};
    auto dot3 = [](const float* x, const float* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    const float right[3] = {1, 0, 0};
    const float lightRows[4][4] = {
        {1.0f / 7, 0, 0, -dot3(eye, right) / 7},
        {up[0] / 7, up[1] / 7, up[2] / 7, -dot3(eye, up) / 7},
        {forward[0] / 20, forward[1] / 20, forward[2] / 20, (-dot3(eye, forward) - 20) / 20},
        {0, 0, 0, 1},
    };
    float lightVP[16], worldToShadow[16];
    FromRows(lightRows, lightVP);
    float shadowRows[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            shadowRows[r][c] = r < 3 ? 0.5f * lightRows[r][c] + 0.5f * lightRows[3][c] : lightRows[3][c];
    FromRows(shadowRows, worldToShadow);
    float vp[16];
    benchcamera::OrthographicViewProjection(vp);
    const float viewRows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, -10}, {0, 0, 0, 1}};
    float view[16];
    FromRows(viewRows, view);
    const float toSun[4] = {-forward[0], -forward[1], -forward[2], 0};
    const float sunColour[4] = {0.5f, 0.5f, 0.5f, 1};
    const float shadowData[4] = {0.4f, 0, 1.0f / 10, -4};
    const float fadeCentre[4] = {0, 0, 0, 0};
    const float casterBias[4] = {0.001f, 1, 0.02f, 0};
    const float colour[4] = {0.8f, 0.8f, 0.8f, 1};

    // Each object's light constants, worked out once: its world matrix, its
    // harmonics (the further point lights folded into the constant term) and
    // its four nearest point lights.
    std::vector<PeerObject> objects(static_cast<size_t>(s_ObjectCount));
    float lightToWorld[kPointLights][16];
    float lightPositions[kPointLights][4], lightColours[kPointLights][4];
    for (int k = 0; k < kPointLights; ++k)
    {
        const Vector3f p = PointLightPlace(k);
        const ColorRGBAf c = PointLightColour(k);
        const float rows[4][4] = {{1 / kPointRange, 0, 0, -p.x / kPointRange},
                                  {0, 1 / kPointRange, 0, -p.y / kPointRange},
                                  {0, 0, 1 / kPointRange, -p.z / kPointRange},
                                  {0, 0, 0, 1}};
        FromRows(rows, lightToWorld[k]);
        const float position[4] = {p.x, p.y, p.z, 1}, rgb[4] = {c.r, c.g, c.b, 1};
        std::copy(position, position + 4, lightPositions[k]);
        std::copy(rgb, rgb + 4, lightColours[k]);
    }
    for (int i = 0; i < s_ObjectCount; ++i)
    {
        PeerObject& o = objects[size_t(i)];
        const Vector3f p = benchcamera::GridPlaceOf(i, s_ObjectCount);
        std::fill(o.world, o.world + 16, 0.0f);
        o.world[0] = o.world[5] = o.world[10] = o.world[15] = 1.0f;
        o.world[12] = p.x;
        o.world[13] = p.y;
        o.world[14] = p.z;
        int order[kPointLights];
        float d2[kPointLights];
        for (int k = 0; k < kPointLights; ++k)
        {
            const Vector3f l = PointLightPlace(k);
            d2[k] = (l.x - p.x) * (l.x - p.x) + (l.y - p.y) * (l.y - p.y) + (l.z - p.z) * (l.z - p.z);
            order[k] = k;
        }
        std::sort(order, order + kPointLights, [&](int x, int y) { return d2[x] < d2[y]; });
        std::fill(&o.sh[0][0], &o.sh[0][0] + 28, 0.0f);
        for (int j = 0; j < kPointLights; ++j)
        {
            if (j < kAdditiveLights)
            {
                o.lights[j] = order[j];
                continue;
            }
            const float atten = 1.0f / (1.0f + 25.0f * d2[order[j]] / (kPointRange * kPointRange));
            for (int c = 0; c < 3; ++c)
                o.sh[c][3] += lightColours[order[j]][c] * atten * 0.282f;
        }
    }

    const GLint casterWorld = at(caster, "orvex_ObjectToWorld"), casterVP = at(caster, "orvex_MatrixVP");
    const GLint casterLight = at(caster, "_WorldSpaceLightPos0"), casterBiasAt = at(caster, "orvex_LightShadowBias");
    const GLint baseWorld = at(base, "orvex_ObjectToWorld"), baseVP = at(base, "orvex_MatrixVP");
    const GLint baseView = at(base, "orvex_MatrixV"), baseColour = at(base, "_Color");
    const GLint baseLight = at(base, "_WorldSpaceLightPos0"), baseLightColour = at(base, "_LightColor0");
    const GLint baseShadow = at(base, "orvex_WorldToShadow0"), baseShadowData = at(base, "_LightShadowData");
    const GLint baseFade = at(base, "orvex_ShadowFadeCenterAndType"), baseMap = at(base, "_ShadowMapTexture");
    const char* shNames[7] = {"orvex_SHAr", "orvex_SHAg", "orvex_SHAb", "orvex_SHBr",
                              "orvex_SHBg", "orvex_SHBb", "orvex_SHC"};
    GLint baseSH[7];
    for (int j = 0; j < 7; ++j)
        baseSH[j] = at(base, shNames[j]);
    const GLint addWorld = at(add, "orvex_ObjectToWorld"), addVP = at(add, "orvex_MatrixVP");
    const GLint addColour = at(add, "_Color"), addLight = at(add, "_WorldSpaceLightPos0");
    const GLint addLightColour = at(add, "_LightColor0"), addToLight = at(add, "orvex_WorldToLight");

    auto bindMesh = [&](int kind)
    {
        gl.glBindBuffer(GL_ARRAY_BUFFER, quads.vertexBuffers[size_t(kind)]);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quads.indexBuffers[size_t(kind)]);
    };
    auto drawFrame = [&]
    {
        gl.glEnableVertexAttribArray(0);
        gl.glEnableVertexAttribArray(1);
        // The casters into the sun's map.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, shadowTarget);
        gl.glViewport(0, 0, kShadowMapSize, kShadowMapSize);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_BLEND);
        gl.glDepthMask(GL_TRUE);
        gl.glClear(GL_DEPTH_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glDisable(GL_CULL_FACE);
        gl.glUseProgram(caster);
        gl.glUniformMatrix4fv(casterVP, 1, GL_FALSE, lightVP);
        gl.glUniform4fv(casterLight, 1, toSun);
        gl.glUniform4fv(casterBiasAt, 1, casterBias);
        for (int i = 0; i < s_ObjectCount; ++i)
        {
            gl.glUniformMatrix4fv(casterWorld, 1, GL_FALSE, objects[size_t(i)].world);
            bindMesh(i % kMeshKinds);
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        // The camera's view: per object its base draw, then its additive ones.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, s->target.framebuffer);
        gl.glViewport(0, 0, kTarget, kTarget);
        gl.glClearColor(0.2f, 0.3f, 0.5f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glEnable(GL_CULL_FACE);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, shadowMap);
        gl.glUseProgram(base);
        gl.glUniformMatrix4fv(baseVP, 1, GL_FALSE, vp);
        gl.glUniformMatrix4fv(baseView, 1, GL_FALSE, view);
        gl.glUniformMatrix4fv(baseShadow, 1, GL_FALSE, worldToShadow);
        gl.glUniform4fv(baseShadowData, 1, shadowData);
        gl.glUniform4fv(baseFade, 1, fadeCentre);
        gl.glUniform1i(baseMap, 0);
        gl.glUseProgram(add);
        gl.glUniformMatrix4fv(addVP, 1, GL_FALSE, vp);
        gl.glUniform4fv(addColour, 1, colour);
        for (int i = 0; i < s_ObjectCount; ++i)
        {
            const PeerObject& o = objects[size_t(i)];
            bindMesh(i % kMeshKinds);
            gl.glUseProgram(base);
            gl.glDisable(GL_BLEND);
            gl.glDepthMask(GL_TRUE);
            gl.glDepthFunc(GL_LEQUAL);
            gl.glUniformMatrix4fv(baseWorld, 1, GL_FALSE, o.world);
            gl.glUniform4fv(baseColour, 1, colour);
            gl.glUniform4fv(baseLight, 1, toSun);
            gl.glUniform4fv(baseLightColour, 1, sunColour);
            for (int j = 0; j < 7; ++j)
                gl.glUniform4fv(baseSH[j], 1, o.sh[j]);
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            gl.glUseProgram(add);
            gl.glEnable(GL_BLEND);
            gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
            gl.glDepthMask(GL_FALSE);
            gl.glUniformMatrix4fv(addWorld, 1, GL_FALSE, o.world);
            for (int j = 0; j < kAdditiveLights; ++j)
            {
                const int k = o.lights[j];
                gl.glUniform4fv(addLight, 1, lightPositions[k]);
                gl.glUniform4fv(addLightColour, 1, lightColours[k]);
                gl.glUniformMatrix4fv(addToLight, 1, GL_FALSE, lightToWorld[k]);
                gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        gl.glDisable(GL_BLEND);
        gl.glDepthMask(GL_TRUE);
        gl.glFinish();
    };
    // One frame first, so that the driver's first-use work is not timed, as
    // it is not for the engine's frames.
    drawFrame();
    for (auto _ : state)
        drawFrame();
    state.counters["renderers"] = double(s_ObjectCount);
    state.counters["draws"] = double(s_ObjectCount * (2 + kAdditiveLights));
    ReadCentre(s->target, state);
    gl.glDisableVertexAttribArray(1);
    gl.glBindVertexArray(0);
    benchcamera::DeletePeerQuads(gl, quads);
    gl.glDeleteFramebuffers(1, &shadowTarget);
    gl.glDeleteTextures(1, &shadowMap);
    gl.glDeleteProgram(caster);
    gl.glDeleteProgram(base);
    gl.glDeleteProgram(add);
}
BENCHMARK(BM_DirectGLESLoop)->Unit(benchmark::kMillisecond);
} // namespace

ORVEX_BENCHMARK_MAIN_WITH_COUNT(s_ObjectCount)
