// The full frame of one system of 100,000 billboard particles through the
// camera and the forward loop on the OpenGL ES device (llvmpipe): culling,
// the geometry job writing the quads into the per-frame buffer and the
// transparent draw with the alpha-blended particle shader. The peer is a
// direct OpenGL ES loop that writes the same quads from the same particles
// (positions, sizes and colours after the same update) into its own vertex
// array, uploads it and draws it in one draw with the same blending. Both
// sides update the system the same way, clear and finish the frame
// (glFinish) in the timing, so the ratio is what the engine's rendering path
// costs over drawing the quads by hand.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/CameraBenchSetup.h"

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/materials/Material.h"
#include "tests/support/BuildTreePath.h"

namespace
{
constexpr int kTarget = 256;
constexpr int kParticles = 100000;
constexpr float kDt = 1.0f / 60.0f;
float s_Now = 0.0f;

std::string ParticleShaderText()
{
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/shaders/ParticlesAlphaBlended.shader");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void StartParticles()
{
    ParticleSystemRenderer::StartModule();
    ParticleHostServices& h = GetParticleHostServices();
    h.currentTime = [] { return double(s_Now); };
    h.deltaTime = [] { return kDt; };
    h.unscaledDeltaTime = [] { return kDt; };
    h.maximumParticleDeltaTime = [] { return 0.03f; };
    h.isWorldPlaying = [] { return true; };
}

struct Setup
{
    benchcamera::OffscreenTarget target;
    ObjectPtr<Shader> shader;
    Material* material = nullptr;
    ParticleSystem* system = nullptr;
};
Setup* s_Setup = nullptr;

Setup* GetSetup()
{
    if (s_Setup)
        return s_Setup->system ? s_Setup : nullptr;
    s_Setup = new Setup();
    Setup& s = *s_Setup;
    if (!benchcamera::MakeOffscreenTarget(s.target, kTarget))
        return nullptr;
    benchcamera::StartCameraBenchEngine(s.target, RegisterParticlesModule, StartParticles);
    if (!GetGfxDevicePtr())
        return nullptr;
    const std::string text = ParticleShaderText();
    s.shader = benchcamera::LoadBenchShader(text.c_str(), "particles.shader");
    if (!s.shader)
        return nullptr;
    s.material = Material::CreateMaterial(s.shader.get(), 0);
    GameObject* eye = CreateGameObject("Eye", "Transform", nullptr);
    eye->GetTransformPtr()->SetPosition({0, 0, -10});
    auto* camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    camera->SetFar(100.0f);
    camera->SetClearFlags(kCameraClearSolidColor);
    // A looping cone of small particles that stays in view: lifetime 2 at
    // speed 1, the count kept at 100,000 by the rate, filled by prewarm.
    GameObject* go = CreateGameObject("Effect", "Transform", nullptr);
    auto* ps = static_cast<ParticleSystem*>(AddComponent(*go, &ParticleSystem::s_TypeRecord, nullptr, nullptr));
    auto* r = go->QueryComponent<ParticleSystemRenderer>(); // brought along by the system
    r->SetMaterialCount(1);
    r->SetMaterialInstanceID(s.material->GetInstanceID(), 0);
    ps->GetSettings().autoRandomSeed = false;
    ps->GetSettings().randomSeed = 7;
    ps->GetSettings().prewarm = true;
    ParticleModuleSet& m = ps->GetModules();
    m.initial.maxNumParticles = kParticles + kParticles / 10;
    m.initial.startLifetime.SetMode(kMinMaxCurveConstant, 2.0f);
    m.initial.startSpeed.SetMode(kMinMaxCurveConstant, 1.0f);
    m.initial.startSize.SetMode(kMinMaxCurveConstant, 0.05f);
    m.initial.startColor.maxColor = ColorRGBAf(1.0f, 0.6f, 0.2f, 0.5f);
    m.emission.rateOverTime.SetMode(kMinMaxCurveConstant, float(kParticles) / 2.0f);
    ps->Play();
    s.system = ps;
    return s_Setup;
}

// Pixels of the target that differ from the clear colour: both sides must
// draw the same particles, which a benchmark that drew nothing would not.
double InkedPixels(Setup& s)
{
    std::vector<uint8_t> pixels(size_t(kTarget * kTarget * 4));
    GLESApi& gl = s.target.gl;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, s.target.framebuffer);
    gl.glReadPixels(0, 0, kTarget, kTarget, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const uint8_t clear[3] = {pixels[0], pixels[1], pixels[2]};
    size_t inked = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] != clear[0] || pixels[i + 1] != clear[1] || pixels[i + 2] != clear[2])
            ++inked;
    return double(inked);
}

void StepSystem(ParticleSystem& ps)
{
    s_Now += kDt;
    ps.Update(0, 0, kDt);
    ps.CompleteUpdate();
}

void BM_CameraFrameParticles(benchmark::State& state)
{
    Setup* s = GetSetup();
    if (!s)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    auto frame = [&]
    {
        StepSystem(*s->system);
        benchcamera::RenderEngineFrame(s->target);
    };
    frame();
    for (auto _ : state)
        frame();
    state.counters["particles"] = double(s->system->GetParticleCount());
    state.counters["inked"] = InkedPixels(*s);
}
BENCHMARK(BM_CameraFrameParticles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 36-byte vertex the engine writes.
struct QuadVertex
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float u, v;
};

void BM_DirectGLESParticles(benchmark::State& state)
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
    const size_t capacity = size_t(kParticles + kParticles / 10);
    std::vector<QuadVertex> vertices(capacity * 4);
    std::vector<uint32_t> indices;
    indices.reserve(capacity * 6);
    for (uint32_t i = 0; i < uint32_t(capacity); ++i)
        for (uint32_t q : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(i * 4 + q);
    GLuint buffers[2];
    gl.glGenBuffers(2, buffers);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<uint8_t> white(4 * 4 * 4, 255);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLuint program = benchcamera::LinkDirectProgram(
        gl,
        "attribute vec4 p; attribute vec4 c; attribute vec2 t; uniform mat4 vp;"
        "varying vec4 vc; varying vec2 vt;"
        "void main() { gl_Position = vp * p; vc = c; vt = t; }",
        "precision mediump float; uniform sampler2D tex; varying vec4 vc; varying vec2 vt;"
        "void main() { gl_FragColor = texture2D(tex, vt) * vc; }",
        {"p", "c", "t"});
    const GLint vpAt = gl.glGetUniformLocation(program, "vp");
    const GLint texAt = gl.glGetUniformLocation(program, "tex");
    // The camera's orthographic view: 10 units tall, depth 0.3 to 100 from z = -10.
    float vp[16];
    benchcamera::OrthographicViewProjection(vp);
    auto frame = [&]
    {
        StepSystem(*s->system);
        // The quads of every particle, facing the camera, half its size each way.
        const ParticleStorage& p = s->system->GetStorage();
        const size_t count = std::min(p.Count(), capacity);
        const float* x = p.Get(kParticlePositionX);
        const float* y = p.Get(kParticlePositionY);
        const float* z = p.Get(kParticlePositionZ);
        const float* size = p.Get(kParticleSizeX);
        const uint32_t* colors = p.Colors();
        QuadVertex* out = vertices.data();
        for (size_t i = 0; i < count; ++i, out += 4)
        {
            const float h = 0.5f * size[i];
            const uint32_t c = colors[i];
            out[0] = {x[i] - h, y[i] + h, z[i], 0, 0, -1, c, 0, 1};
            out[1] = {x[i] + h, y[i] + h, z[i], 0, 0, -1, c, 1, 1};
            out[2] = {x[i] + h, y[i] - h, z[i], 0, 0, -1, c, 1, 0};
            out[3] = {x[i] - h, y[i] - h, z[i], 0, 0, -1, c, 0, 0};
        }
        gl.glBindFramebuffer(GL_FRAMEBUFFER, s->target.framebuffer);
        gl.glViewport(0, 0, kTarget, kTarget);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDepthMask(GL_TRUE);
        gl.glClearColor(0.2f, 0.3f, 0.5f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glEnable(GL_BLEND);
        gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.glUseProgram(program);
        gl.glUniformMatrix4fv(vpAt, 1, GL_FALSE, vp);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glUniform1i(texAt, 0);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        // A fresh store each frame, so the upload never waits on the last draw.
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * 4 * sizeof(QuadVertex)), vertices.data(), GL_STREAM_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl.glEnableVertexAttribArray(0);
        gl.glEnableVertexAttribArray(1);
        gl.glEnableVertexAttribArray(2);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
        gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                                 reinterpret_cast<void*>(offsetof(QuadVertex, color)));
        gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                                 reinterpret_cast<void*>(offsetof(QuadVertex, u)));
        gl.glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_INT, nullptr);
        gl.glDisable(GL_BLEND);
        gl.glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
    state.counters["particles"] = double(s->system->GetParticleCount());
    state.counters["inked"] = InkedPixels(*s);
    gl.glBindVertexArray(0);
    gl.glDeleteVertexArrays(1, &vao);
    gl.glDeleteBuffers(2, buffers);
    gl.glDeleteTextures(1, &texture);
    gl.glDeleteProgram(program);
}
BENCHMARK(BM_DirectGLESParticles)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
