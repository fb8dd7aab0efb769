// 1,000 lightmapped mesh renderers (unless --count=N) over 4 RGBM lightmaps,
// drawn through the camera and the forward loop each frame on the OpenGL ES
// device (llvmpipe): culling, render nodes, each pass holding the lightmap
// snapshot, and per draw the renderer's lightmap, scale-offset and decode
// values. The peer is a plain OpenGL ES loop with the same shader sampling
// the same lightmaps: per object a world matrix, a scale-offset, the
// lightmap bound, the same buffers and the same indexed draw. Both clear
// and finish the frame (glFinish) in the timing.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchCount.h"
#include "bench/CameraBenchSetup.h"

#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturesModule.h"

namespace
{
constexpr int kTarget = 256;
// Mesh kind, lightmap and lightmap square all follow from the object's index, and the combination
// repeats every 64 objects.
constexpr int kMeshKinds = 16;
constexpr int kLightmaps = 4;
constexpr int kLightmapSize = 16;
// Both benchmarks read this count, but the scene is built once, so a change after the first
// GetSetup would leave the engine's renderers and the peer's loop with different numbers.
int s_ObjectCount = 1000;

// The fragment stage both sides run: the colour times the decoded lightmap.
#define LIGHTMAP_FRAGMENT                                                                                              \
    "precision mediump float;\n"                                                                                       \
    "uniform vec4 _Color;\n"                                                                                           \
    "uniform sampler2D orvex_Lightmap;\n"                                                                              \
    "uniform vec4 orvex_Lightmap_HDR;\n"                                                                               \
    "varying vec2 v_lightmapUV;\n"                                                                                     \
    "void main()\n"                                                                                                    \
    "{\n"                                                                                                              \
    "    vec4 texel = texture2D(orvex_Lightmap, v_lightmapUV);\n"                                                      \
    "    float range = orvex_Lightmap_HDR.w == 1.0 ? pow(texel.a, orvex_Lightmap_HDR.y) : 1.0;\n"                      \
    "    gl_FragColor = vec4(_Color.rgb * texel.rgb * (orvex_Lightmap_HDR.x * range), 1.0);\n"                         \
    "}\n"

// The lightmap coordinates come in through the second UV set, which BuildScene fills with SetUv(1,
// ...). The vertex stage does the same arithmetic as the peer's, and LIGHTMAP_FRAGMENT is pasted
// into both programs, so neither side gets a cheaper shader.
const char* kLightmapped = "#! shader \"Bench/Lightmapped\"\n"
                           "#! property _Color color 1 1 1 1\n"
                           "#! pass \"BASE\"\n"
                           "#! tag LightMode ForwardBase\n"
                           "#! keywords LIGHTMAP_ON\n"
                           "#ifdef VERTEX\n"
                           "attribute vec4 _glesVertex;\n"
                           "attribute vec4 _glesMultiTexCoord1;\n"
                           "uniform mat4 orvex_ObjectToWorld;\n"
                           "uniform mat4 orvex_MatrixVP;\n"
                           "uniform vec4 orvex_LightmapST;\n"
                           "varying vec2 v_lightmapUV;\n"
                           "void main()\n"
                           "{\n"
                           "    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);\n"
                           "    v_lightmapUV = _glesMultiTexCoord1.xy * orvex_LightmapST.xy + orvex_LightmapST.zw;\n"
                           "}\n"
                           "#endif\n"
                           "#ifdef FRAGMENT\n" LIGHTMAP_FRAGMENT "#endif\n";

// Mesh kind k: a quad of 0.2 units whose corners are nudged by k, with its
// lightmap UVs spanning it.
void QuadVertices(int kind, float out[20])
{
    // Five floats a vertex: x, y, z, u, v. Each corner is pushed outwards along one axis only. For
    // kind 5, d is 0.01 and the first corner is (-0.11, -0.1); kind 0 is the plain square.
    const float h = 0.1f, d = 0.002f * float(kind);
    const float v[20] = {-h - d, -h, 0, 0, 0, -h, h + d, 0, 0, 1, h + d, h, 0, 1, 1, h, -h - d, 0, 1, 0};
    for (int i = 0; i < 20; ++i)
        out[i] = v[i];
}

// Renderer i's lightmap and its square of it: 4 x 4 squares a lightmap.
int LightmapOf(int i)
{
    // Neighbouring indices get different lightmaps, so a loop in index order has to change the
    // texture at each draw.
    return i % kLightmaps;
}
// The index is divided by kLightmaps first, so the square moves on after each round of the four
// lightmaps. Object 37 uses lightmap 1 and square 37 / 4 = 9, which is column 1, row 2: offset
// (0.25, 0.5), covering u from 0.25 to 0.5 and v from 0.5 to 0.75.
Vector4f ScaleOffsetOf(int i)
{
    const int square = (i / kLightmaps) % 16;
    return {0.25f, 0.25f, 0.25f * float(square % 4), 0.25f * float(square / 4)};
}
// Lightmap l's RGBM texel at (x, y).
ColorRGBA32 LightmapTexel(int l, int x, int y)
{
    // Red and green rise to 64 + 8 x 15 = 184 and blue to 64 + 40 x 3 = 184, so no channel
    // overflows its byte. Alpha 51 is 0.2 of 255, which with the decode range of 5 gives a factor
    // of 1: the decoded light equals the stored colour.
    return ColorRGBA32(uint8_t(64 + 8 * x), uint8_t(64 + 8 * y), uint8_t(64 + 40 * l), 51);
}

// The scene and GL target that both benchmarks share. A null shader marks a setup that failed or
// was not finished, and GetSetup tests for just that.
struct Setup
{
    benchcamera::OffscreenTarget target;
    ObjectPtr<Shader> shader;
    std::vector<Mesh*> meshes;
    std::vector<Texture2D*> lightmaps;
    Material* material = nullptr;
    LightmapSettings* settings = nullptr;
    std::vector<GameObject*> objects;
};
Setup* s_Setup = nullptr;

// Handed to StartCameraBenchEngine as a callback, so that the texture and GI classes are
// registered as part of the engine's start, before BuildScene creates objects of them.
void RegisterLightingClasses()
{
    RegisterTexturesModule();
    RegisterGIModule();
}

// Builds from the bottom up, since later objects refer to earlier ones: meshes and lightmaps, then
// the lightmap settings and the material, then the camera and the renderers. If the shader doesn't
// load it returns with s.shader null and nothing else made.
void BuildScene(Setup& s)
{
    s.shader = benchcamera::LoadBenchShader(kLightmapped, "lightmapped.shader");
    if (!s.shader)
        return;
    for (int k = 0; k < kMeshKinds; ++k)
    {
        Mesh* mesh = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
        Object::AssignNewInstanceID(mesh);
        float v[20];
        QuadVertices(k, v);
        Vector3f positions[4];
        float uv[8];
        // Splits the interleaved vertices into the separate position and UV arrays the mesh takes.
        for (int i = 0; i < 4; ++i)
        {
            positions[i] = {v[i * 5], v[i * 5 + 1], v[i * 5 + 2]};
            uv[i * 2] = v[i * 5 + 3];
            uv[i * 2 + 1] = v[i * 5 + 4];
        }
        // Two triangles share the diagonal from corner 0 to corner 2, giving the six indices that
        // the peer also draws for each object.
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(positions, 4);
        mesh->SetUv(1, uv, 2, 4);
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh->AwakeAfterLoad(kAwakeAfterFileLoad);
        s.meshes.push_back(mesh);
    }
    dynamic_array<LightmapData> maps(kMemTempAlloc);
    for (int l = 0; l < kLightmaps; ++l)
    {
        Texture2D* t = CreateObjectStorage<Texture2D>(kMemBaseObject, kCreateObjectForLoading);
        // The ID has to be there before the texture is listed below, because the lightmap list
        // refers to textures by instance ID.
        Object::AssignNewInstanceID(t);
        t->Reset();
        t->InitTexture(kLightmapSize, kLightmapSize, kTexFormatRGBA32, 0, 1, 1);
        std::vector<ColorRGBA32> px;
        // Rows are the outer loop, so texels are laid out row by row, in the same order as in the
        // peer's upload.
        for (int y = 0; y < kLightmapSize; ++y)
            for (int x = 0; x < kLightmapSize; ++x)
                px.push_back(LightmapTexel(l, x, y));
        t->SetPixels32(0, px.data(), int64_t(px.size()));
        t->SetUsageMode(2);
        t->Apply(false, false);
        s.lightmaps.push_back(t);
        // The place in this list is the lightmap's index: entry l is what a renderer with
        // SetLightmapIndex(l) refers to.
        maps.push_back({t->GetInstanceID(), 0, 0});
    }
    s.settings = CreateObjectStorage<LightmapSettings>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(s.settings);
    s.settings->Reset();
    s.settings->SetLightmaps(maps);
    // Renderers carry only an index and a scale-offset; the textures behind the index are listed
    // in this manager object.
    SetGameManager(kManagerLightmapSettings, s.settings);
    // One material serves all renderers, so what differs from draw to draw is the mesh, the
    // transform and the lightmap values. Its colour is the one the peer passes in _Color.
    s.material = Material::CreateMaterial(s.shader.get(), 0);
    s.material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.9f, 0.8f, 0.7f, 1));

    GameObject* eye = CreateGameObject("Eye", "Transform", nullptr);
    eye->GetTransformPtr()->SetPosition({0, 0, -10});
    auto* camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    camera->SetFar(100.0f);
    camera->SetClearFlags(kCameraClearSolidColor);
    // The camera takes the first place in the list, so renderer i is at objects[i + 1].
    s.objects.push_back(eye);
    for (int i = 0; i < s_ObjectCount; ++i)
    {
        GameObject* go = CreateGameObject("Mesh", "Transform", nullptr);
        go->GetTransformPtr()->SetPosition(benchcamera::GridPlaceOf(i, s_ObjectCount));
        auto* r = static_cast<MeshRenderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
        // The slot count is set before slot 0 is filled.
        r->SetMaterialCount(1);
        r->SetMaterialInstanceID(s.material->GetInstanceID(), 0);
        r->SetLightmapIndex(uint32_t(LightmapOf(i)));
        r->SetLightmapST(ScaleOffsetOf(i));
        auto* f = static_cast<MeshFilter*>(AddComponent(*go, &MeshFilter::s_TypeRecord, nullptr, nullptr));
        // The 16 meshes are shared among the renderers by index modulo 16, the same choice the
        // peer makes for its buffers.
        f->SetSharedMesh(PPtr<Mesh>(s.meshes[size_t(i % kMeshKinds)]));
        s.objects.push_back(go);
    }
}

// Builds the setup at the first call and returns the same one afterwards, so whichever benchmark
// runs first pays for it, outside its timed loop. Null means there is nothing to draw with, and
// the callers then skip.
Setup* GetSetup()
{
    if (s_Setup)
        return s_Setup->shader ? s_Setup : nullptr;
    // Stored before anything can fail. After a failure the pointer stays set with a null shader,
    // so later calls return null at once and don't start the engine a second time.
    s_Setup = new Setup();
    if (!benchcamera::MakeOffscreenTarget(s_Setup->target, kTarget))
        return nullptr;
    // The target has to exist first, as the engine is started on it.
    benchcamera::StartCameraBenchEngine(s_Setup->target, &RegisterLightingClasses, nullptr);
    if (!GetGfxDevicePtr())
        return nullptr;
    BuildScene(*s_Setup);
    return s_Setup->shader ? s_Setup : nullptr;
}

void BM_CameraFrameLightmappedRenderers(benchmark::State& state)
{
    Setup* s = GetSetup();
    if (!s)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    auto frame = [&] { benchcamera::RenderEngineFrame(s->target); };
    // One frame before the timing takes the work of first use out of the measured loop.
    frame();
    for (auto _ : state)
        frame();
    state.counters["renderers"] = double(s_ObjectCount);
    // The count is the difference across one extra, untimed frame, so draws counted before it drop
    // out. Set beside the renderers counter, it shows whether objects were culled or drawn
    // together.
    const uint32_t before = device.GetFrameStats().drawCalls;
    frame();
    state.counters["draws"] = double(device.GetFrameStats().drawCalls - before);
    // A pixel of the middle, to show the lightmaps were drawn.
    uint8_t px[4] = {};
    // Bound again by hand, so the read does not depend on which framebuffer the engine left bound.
    s->target.gl.glBindFramebuffer(GL_FRAMEBUFFER, s->target.framebuffer);
    s->target.gl.glReadPixels(kTarget / 2, kTarget / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // Lightmapped red lies between about 58 and 166, which is 0.9 times the texels' 64 to 184. A
    // value in that range in both benchmarks is a quick sign that they draw the same picture.
    state.counters["centre_red"] = double(px[0]);
}
BENCHMARK(BM_CameraFrameLightmappedRenderers)->Unit(benchmark::kMillisecond);

// Runs on the same GL context as the engine, and so may find state the engine left behind. For
// that reason drawFrame sets the framebuffer, viewport, depth, culling and program itself, in each
// frame.
void BM_DirectGLESLoop(benchmark::State& state)
{
    Setup* s = GetSetup();
    if (!s)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLESApi& gl = s->target.gl;
    // QuadVertices fills these buffers as it fills the engine's meshes, so both sides draw the
    // same geometry.
    benchcamera::PeerQuads quads = benchcamera::UploadPeerQuads(gl, kMeshKinds, 20, &QuadVertices);
    GLuint textures[kLightmaps];
    gl.glGenTextures(kLightmaps, textures);
    for (int l = 0; l < kLightmaps; ++l)
    {
        std::vector<ColorRGBA32> px;
        for (int y = 0; y < kLightmapSize; ++y)
            for (int x = 0; x < kLightmapSize; ++x)
                px.push_back(LightmapTexel(l, x, y));
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, textures[l]);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kLightmapSize, kLightmapSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        px.data());
        // Only level 0 is uploaded. The default minifying filter needs mipmaps, and without this
        // line the texture would be incomplete and sample as black.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // drawFrame counts on p being at attribute location 0 and uv1 at location 1, in the order of
    // the name list.
    const GLuint program =
        benchcamera::LinkDirectProgram(gl,
                                       "attribute vec4 p; attribute vec2 uv1; uniform mat4 world; uniform mat4 vp;"
                                       "uniform vec4 orvex_LightmapST; varying vec2 v_lightmapUV;"
                                       "void main() { gl_Position = vp * (world * p);"
                                       " v_lightmapUV = uv1 * orvex_LightmapST.xy + orvex_LightmapST.zw; }",
                                       LIGHTMAP_FRAGMENT, {"p", "uv1"});
    // Locations are looked up once here, so the timed loop doesn't pay for lookups by name.
    const GLint worldAt = gl.glGetUniformLocation(program, "world");
    const GLint vpAt = gl.glGetUniformLocation(program, "vp");
    const GLint colourAt = gl.glGetUniformLocation(program, "_Color");
    const GLint stAt = gl.glGetUniformLocation(program, "orvex_LightmapST");
    const GLint decodeAt = gl.glGetUniformLocation(program, "orvex_Lightmap_HDR");
    const GLint samplerAt = gl.glGetUniformLocation(program, "orvex_Lightmap");
    float vp[16];
    benchcamera::OrthographicViewProjection(vp);
    // World matrices are worked out ahead of the timing, 16 floats an object. They are
    // column-major, as glUniformMatrix4fv expects with GL_FALSE, so the translation sits in
    // elements 12 to 14 and the diagonal of ones leaves the size unchanged.
    std::vector<float> worlds(size_t(s_ObjectCount) * 16, 0.0f);
    for (int i = 0; i < s_ObjectCount; ++i)
    {
        const Vector3f p = benchcamera::GridPlaceOf(i, s_ObjectCount);
        float* m = &worlds[size_t(i) * 16];
        m[0] = m[5] = m[10] = m[15] = 1.0f;
        m[12] = p.x;
        m[13] = p.y;
        m[14] = p.z;
    }
    // RGBM decode as the engine sends it for gamma space: range 5 on alpha^1.
    const float decode[4] = {5.0f, 1.0f, 0.0f, 1.0f};
    // Must stay equal to the colour set on the engine's material, or the two centre_red values
    // stop being comparable.
    const float colour[4] = {0.9f, 0.8f, 0.7f, 1.0f};
    auto drawFrame = [&]
    {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, s->target.framebuffer);
        gl.glViewport(0, 0, kTarget, kTarget);
        // The scissor test and the depth mask both limit glClear. Left as the engine set them,
        // they could leave part of the colour or depth of the previous frame in place.
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDepthMask(GL_TRUE);
        gl.glClearColor(0.2f, 0.3f, 0.5f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glEnable(GL_CULL_FACE);
        gl.glUseProgram(program);
        gl.glUniformMatrix4fv(vpAt, 1, GL_FALSE, vp);
        gl.glUniform4fv(colourAt, 1, colour);
        gl.glUniform4fv(decodeAt, 1, decode);
        // The sampler reads texture unit 0, the unit made active on the next line, so each
        // glBindTexture in the loop reaches it.
        gl.glUniform1i(samplerAt, 0);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glEnableVertexAttribArray(0);
        gl.glEnableVertexAttribArray(1);
        for (int i = 0; i < s_ObjectCount; ++i)
        {
            const int kind = i % kMeshKinds;
            gl.glUniformMatrix4fv(worldAt, 1, GL_FALSE, &worlds[size_t(i) * 16]);
            // Worked out anew for each draw, unlike the world matrices, so this small cost is part
            // of the peer's time.
            const Vector4f st = ScaleOffsetOf(i);
            const float stv[4] = {st.x, st.y, st.z, st.w};
            gl.glUniform4fv(stAt, 1, stv);
            gl.glBindTexture(GL_TEXTURE_2D, textures[LightmapOf(i)]);
            gl.glBindBuffer(GL_ARRAY_BUFFER, quads.vertexBuffers[size_t(kind)]);
            // An attribute pointer records the buffer bound at the time of the call, so both must
            // be set again after each change of vertex buffer. A vertex is 20 bytes, with the UVs
            // after the three position floats, at byte 12.
            gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
            gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quads.indexBuffers[size_t(kind)]);
            gl.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        // Waits until the GL has finished drawing. Without it the loop would mostly time the
        // queueing of commands.
        gl.glFinish();
    };
    drawFrame();
    for (auto _ : state)
        drawFrame();
    state.counters["renderers"] = double(s_ObjectCount);
    uint8_t px[4] = {};
    // The framebuffer is still the one drawFrame bound. The clear colour's red of 0.2 would read
    // as 51, below the range of a lightmapped pixel, so 51 means that no quad covered the centre.
    gl.glReadPixels(kTarget / 2, kTarget / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    state.counters["centre_red"] = double(px[0]);
    gl.glDisableVertexAttribArray(1);
    gl.glBindVertexArray(0);
    // Only what this function made is deleted. The shared setup stays, as the library may call
    // either benchmark again.
    benchcamera::DeletePeerQuads(gl, quads);
    gl.glDeleteTextures(kLightmaps, textures);
    gl.glDeleteProgram(program);
}
BENCHMARK(BM_DirectGLESLoop)->Unit(benchmark::kMillisecond);
} // namespace

ORVEX_BENCHMARK_MAIN_WITH_COUNT(s_ObjectCount)
