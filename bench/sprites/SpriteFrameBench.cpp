// A scene of sprite renderers (10,000 unless --count=N) drawn through the
// camera each frame on the OpenGL ES device (llvmpipe): the transform update,
// culling in jobs, sprite render node preparation, the transparent forward
// loop and the sprites' dynamic batches copied into the per-frame buffer.
// The peer is a direct OpenGL ES loop drawing the same textured, tinted quads
// at the same places in one draw. With rebuild:1 it writes its quads from the
// sprites' places and tints into its vertex array and uploads it every frame,
// as a hand-written loop for sprites that may move must (and as our dynamic
// batches do); rebuild:0 draws one buffer built once, the floor no moving
// scene reaches. Both sides clear and finish the frame (glFinish) in the timing.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCount.h"
#include "bench/CameraBenchSetup.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteRenderNode.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturesModule.h"
#include "engine/transfer/ConvertingReadTransfer.h"
#include "platform/eagl/Context.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
constexpr int kTarget = 256;
int s_ObjectCount = 10000;

// The texture times the vertex colour, blended over what is behind; the
// instanced variant takes each sprite's rows and colour per instance.
const char* kSpriteShader = R"(#! shader "Bench/Sprite"
#! property _MainTex texture white
#! tag Queue Transparent
#! pass "MAIN"
#! blend One OneMinusSrcAlpha
#! zwrite off
#! ztest always
#! cull off
#! keywords
#! keywords INSTANCING_ON
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
#ifdef INSTANCING_ON
attribute vec4 _glesMultiTexCoord1;
attribute vec4 _glesMultiTexCoord2;
attribute vec4 _glesMultiTexCoord3;
#endif
uniform mat4 orvex_ObjectToWorld;
uniform mat4 orvex_MatrixVP;
varying vec4 v_color;
varying vec2 v_uv;
void main()
{
#ifdef INSTANCING_ON
    gl_Position = orvex_MatrixVP * vec4(dot(_glesMultiTexCoord1, _glesVertex), dot(_glesMultiTexCoord2, _glesVertex),
                                        dot(_glesMultiTexCoord3, _glesVertex), 1.0);
#else
    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * _glesVertex);
#endif
    v_color = _glesColor;
    v_uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
varying vec4 v_color;
varying vec2 v_uv;
void main()
{
    vec4 c = texture2D(_MainTex, v_uv) * v_color;
    gl_FragColor = vec4(c.rgb * c.a, c.a);
}
#endif
)";

// A tint per object from eight.
ColorRGBAf TintOf(int i)
{
    const int k = i % 8;
    return ColorRGBAf(float(k & 1) * 0.5f + 0.5f, float((k >> 1) & 1) * 0.5f + 0.5f, float((k >> 2) & 1) * 0.5f + 0.5f,
                      1.0f);
}
// The sprite: 16 x 16 texels at 200 per unit, centred (0.08 units a side).
constexpr float kHalf = 0.04f;

struct Setup
{
    benchcamera::OffscreenTarget target;
    ObjectPtr<Shader> shader;
    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
    Material* material = nullptr;
    std::vector<GameObject*> objects;
};
Setup* s_Setup = nullptr;

void BuildScene(Setup& s)
{
    // Written by the data tools and read back as the player reads it.
    s.shader = benchcamera::LoadBenchShader(kSpriteShader, "sprite.shader");
    if (!s.shader)
        return;
    s.texture = CreateObjectStorage<Texture2D>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(s.texture);
    s.texture->Reset();
    s.texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, 1);
    std::vector<ColorRGBA32> pixels(256, ColorRGBA32(255, 255, 255, 255));
    s.texture->SetPixels32(0, pixels.data(), int64_t(pixels.size()));
    s.texture->Apply(false, false);
    s.sprite = CreateObjectStorage<Sprite>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(s.sprite);
    s.sprite->Initialize(s.texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(), false, 200, -1,
                         nullptr, nullptr);
    s.material = Material::CreateMaterial(s.shader.get(), 0);
    GameObject* eye = CreateGameObject("Eye", "Transform", nullptr);
    eye->GetTransformPtr()->SetPosition({0, 0, -10});
    auto* camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    camera->SetFar(100.0f);
    camera->SetClearFlags(kCameraClearSolidColor);
    s.objects.push_back(eye);
    for (int i = 0; i < s_ObjectCount; ++i)
    {
        GameObject* go = CreateGameObject("Sprite", "Transform", nullptr);
        go->GetTransformPtr()->SetPosition(benchcamera::GridPlaceOf(i, s_ObjectCount));
        auto* r = static_cast<SpriteRenderer*>(AddComponent(*go, &SpriteRenderer::s_TypeRecord, nullptr, nullptr));
        r->SetMaterialCount(1);
        r->SetMaterialInstanceID(s.material->GetInstanceID(), 0);
        r->SetSprite(s.sprite->GetInstanceID());
        r->SetColor(TintOf(i));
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
    benchcamera::StartCameraBenchEngine(s_Setup->target, RegisterTextureClasses, [] { SpriteRenderer::StartModule(); });
    if (!GetGfxDevicePtr())
        return nullptr;
    BuildScene(*s_Setup);
    return s_Setup->shader ? s_Setup : nullptr;
}

void BM_CameraFrameSpriteRenderers(benchmark::State& state)
{
    Setup* s = GetSetup();
    if (!s)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // Arguments: 1 the material enables instancing variants (instanced
    // draws), 0 it does not (dynamic batches); 1 the draw lists go to render
    // jobs on the job workers, 0 one job on this thread.
    s->material->SetEnableInstancingVariants(state.range(0) != 0);
    GetGlobalShaderPassContext().renderJobsEnabled = state.range(1) != 0;
    auto frame = [&] { benchcamera::RenderEngineFrame(s->target); };
    frame();
    for (auto _ : state)
        frame();
    state.counters["renderers"] = double(s_ObjectCount);
    // The draws of one frame, to set beside the peer's one draw.
    GetSpriteDrawStats().Reset();
    frame();
    const SpriteDrawStats& stats = GetSpriteDrawStats();
    state.counters["draws"] = double(stats.batchedDraws + stats.singleDraws + stats.instancedDraws);
    state.counters["batched"] = double(stats.batchedNodes + stats.instancedNodes);
}
BENCHMARK(BM_CameraFrameSpriteRenderers)
    ->ArgNames({"instanced", "jobs"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

struct QuadVertex
{
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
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
    GLuint vao = 0;
    gl.glGenVertexArrays(1, &vao);
    gl.glBindVertexArray(vao);
    const bool rebuild = state.range(0) != 0;
    // The sprites as the loop's own game state: a place and a tint each.
    std::vector<Vector3f> places(static_cast<size_t>(s_ObjectCount));
    std::vector<ColorRGBA32> tints(static_cast<size_t>(s_ObjectCount));
    for (int i = 0; i < s_ObjectCount; ++i)
    {
        places[size_t(i)] = benchcamera::GridPlaceOf(i, s_ObjectCount);
        tints[size_t(i)] = TintOf(i).ToBytes();
    }
    // Every quad at its place with its tint in one array, and one index list
    // (quads never change their indices).
    std::vector<QuadVertex> vertices(size_t(s_ObjectCount) * 4);
    std::vector<uint32_t> indices;
    indices.reserve(size_t(s_ObjectCount) * 6);
    for (uint32_t i = 0; i < uint32_t(s_ObjectCount); ++i)
        for (uint32_t q : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(i * 4 + q);
    auto writeQuads = [&]
    {
        QuadVertex* out = vertices.data();
        for (size_t i = 0; i < places.size(); ++i, out += 4)
        {
            const Vector3f p = places[i];
            const ColorRGBA32 c = tints[i];
            out[0] = {p.x - kHalf, p.y - kHalf, p.z, {c.r, c.g, c.b, c.a}, 0, 0};
            out[1] = {p.x - kHalf, p.y + kHalf, p.z, {c.r, c.g, c.b, c.a}, 0, 1};
            out[2] = {p.x + kHalf, p.y + kHalf, p.z, {c.r, c.g, c.b, c.a}, 1, 1};
            out[3] = {p.x + kHalf, p.y - kHalf, p.z, {c.r, c.g, c.b, c.a}, 1, 0};
        }
    };
    writeQuads();
    const GLsizeiptr vertexBytes = GLsizeiptr(vertices.size() * sizeof(QuadVertex));
    GLuint buffers[2];
    gl.glGenBuffers(2, buffers);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices.data(), rebuild ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<uint8_t> white(16 * 16 * 4, 255);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLuint program = benchcamera::LinkDirectProgram(
        gl,
        "attribute vec4 p; attribute vec4 c; attribute vec2 t; uniform mat4 vp;"
        "varying vec4 vc; varying vec2 vt;"
        "void main() { gl_Position = vp * p; vc = c; vt = t; }",
        "precision mediump float; uniform sampler2D tex; varying vec4 vc; varying vec2 vt;"
        "void main() { vec4 k = texture2D(tex, vt) * vc; gl_FragColor = vec4(k.rgb * k.a, k.a); }",
        {"p", "c", "t"});
    const GLint vpAt = gl.glGetUniformLocation(program, "vp");
    const GLint texAt = gl.glGetUniformLocation(program, "tex");
    // The same orthographic view: 10 units tall, depth from the camera's near 0.3 to far 100.
    float vp[16];
    benchcamera::OrthographicViewProjection(vp);
    auto drawFrame = [&]
    {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, s->target.framebuffer);
        gl.glViewport(0, 0, kTarget, kTarget);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDepthMask(GL_TRUE);
        gl.glClearColor(0.2f, 0.3f, 0.5f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glEnable(GL_BLEND);
        gl.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl.glUseProgram(program);
        gl.glUniformMatrix4fv(vpAt, 1, GL_FALSE, vp);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glUniform1i(texAt, 0);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        if (rebuild)
        {
            // A fresh store each frame, so the upload never waits on the last draw.
            writeQuads();
            gl.glBufferData(GL_ARRAY_BUFFER, vertexBytes, vertices.data(), GL_STREAM_DRAW);
        }
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl.glEnableVertexAttribArray(0);
        gl.glEnableVertexAttribArray(1);
        gl.glEnableVertexAttribArray(2);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
        gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                                 reinterpret_cast<void*>(offsetof(QuadVertex, rgba)));
        gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                                 reinterpret_cast<void*>(offsetof(QuadVertex, u)));
        gl.glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
        gl.glDisable(GL_BLEND);
        gl.glFinish();
    };
    // One frame first, so that the driver's first-use work is not timed.
    drawFrame();
    for (auto _ : state)
        drawFrame();
    state.counters["renderers"] = double(s_ObjectCount);
    gl.glBindVertexArray(0);
    gl.glDeleteVertexArrays(1, &vao);
    gl.glDeleteBuffers(2, buffers);
    gl.glDeleteTextures(1, &texture);
    gl.glDeleteProgram(program);
}
BENCHMARK(BM_DirectGLESLoop)->ArgName("rebuild")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace

ORVEX_BENCHMARK_MAIN_WITH_COUNT(s_ObjectCount)
