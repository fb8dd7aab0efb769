// Per call, on llvmpipe: applying a pass whose program reads 20 vector
// properties from a material's sheet (the engine's pass application, from
// variant choice to render state), against a direct OpenGL ES loop binding
// the same program and sending the same 20 uniforms and states; and choosing
// a variant for a keyword set, against a std::unordered_map lookup of the
// same 32-byte key. Two materials alternate so every value is sent each call.
// And per pass over the sample's shader set (data/shaders): the Metal
// translation of every program in every variant (the programs as recorded in
// tests/data/metal_slice), and the whole compile of every source, all three
// platforms' blobs, as the data build runs it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "bench/OffscreenTarget.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "platform/eagl/Context.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/MetalShaderSlice.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
// Times shader work in pairs, engine path against hand-written peer, plus two engine-only runs
// over whole shader sets. The pass and material benchmarks share one lazily built Setup, which
// holds the shader, two sets of values and the GL names the direct loop needs, so both sides drive
// the same program with the same numbers. The variant lookups share one program table, and the
// Metal and compile runs need no GL device and gather their input before the timed loop. Whatever
// cannot be prepared makes a benchmark skip with an error instead of reporting a time.
constexpr int kProperties = 20;

// Builds the shader text with one uniform per property, all added into the output colour. The sum
// matters: a GLSL compiler may drop a uniform that does not affect the result, and its location
// would then be -1 and the upload a no-op. The state lines at the top are what
// BM_PassApply_DirectGL repeats by hand.
std::string Source()
{
    std::string s = "#! shader \"Bench/Twenty\"\n#! pass \"P\"\n#! ztest always\n#! cull off\n#! blend SrcAlpha "
                    "OneMinusSrcAlpha\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = "
                    "_glesVertex; }\n#endif\n#ifdef FRAGMENT\nprecision mediump float;\n";
    for (int i = 0; i < kProperties; ++i)
        s += "uniform vec4 _P" + std::to_string(i) + ";\n";
    s += "void main() { vec4 c = vec4(0.0);\n";
    for (int i = 0; i < kProperties; ++i)
        s += " c += _P" + std::to_string(i) + ";\n";
    s += " gl_FragColor = c; }\n#endif\n";
    return s;
}

constexpr int kTarget = 64;
// Filled by Get() before Factory is installed, since Factory only hands this pointer on and
// creates nothing itself.
GfxDevice* s_Made = nullptr;
GfxDevice* Factory()
{
    return s_Made;
}

// One GL context with a small render target; the device draws into it.
benchgl::OffscreenTarget* s_Context = nullptr;

// Reads s_Context at each call, so the context must be stored before the device can ask for its
// back buffer.
bool BackBuffer(uint32_t* framebuffer, int* width, int* height)
{
    *framebuffer = s_Context->framebuffer;
    *width = *height = kTarget;
    return true;
}
int SelectedAPI()
{
    return 3;
}

// The order counts: the GL context comes first, then the hooks that refer to it, then the device
// that uses both. Returns null when no context can be made. The context is kept for the rest of
// the process because BackBuffer goes on reading it.
GfxDevice* MakeDevice()
{
    s_Context = new benchgl::OffscreenTarget();
    if (!benchgl::MakeOffscreenTarget(*s_Context, kTarget, false))
        return nullptr;
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = SelectedAPI;
    hooks.getBackBufferGLES = BackBuffer;
    SetGfxDeviceShellHooks(hooks);
    return CreateGLESDevice(11, 3);
}

// Everything the pass and material benchmarks share. The values array is the single source: the
// sheets, the material objects and the direct loop's uniform calls all take their numbers from it,
// indexed by material, property and component.
struct Setup
{
    ObjectPtr<Shader> shader;
    ShaderLabPass* pass = nullptr;
    ShaderPropertySheet materials[2];
    // The same values through two material objects.
    Material* materialObjects[2] = {};
    GLESApi gl;
    GLuint program = 0;
    GLint locations[kProperties];
    float values[2][kProperties][4];
};

// The static is initialised by the first caller, before that caller's timed loop, and later calls
// return the same pointer. This matters because the library may enter a benchmark function several
// times while it settles the iteration count. A failure is remembered too: the null stays, and
// each benchmark that asks skips.
Setup* Get()
{
    static Setup* setup = []() -> Setup*
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        EnsureShaderTestRuntime();
        s_Made = MakeDevice();
        if (!s_Made)
            return nullptr;
        SetGfxDeviceFactory(&Factory);
        if (!CreateGfxDevice())
            return nullptr;
        InitGlobalShaderPassContext();
        GetGfxDevice().BeginFrame();
        Setup* s = new Setup();
        DataBuilder builder;
        std::string error;
        Shader* written = MakeShaderAssetFromText(builder.AddFile("b.assets"), Source(), "bench.shader", 0, error);
        if (!written)
            return nullptr;
        // The shader under test is a second object, filled from the written one's serialized form
        // and then awakened as if loaded from a file, so the passes measured are those a loaded
        // shader has.
        s->shader = MakeObject<Shader>();
        ReadObject(*s->shader, WriteObject(*written));
        s->shader->AwakeAfterLoad(kAwakeLoadedFromFile);
        if (!s->shader->IsSupported())
            return nullptr;
        s->pass = s->shader->GetShaderLabShader()->GetActiveSubShader().passes[0];
        for (int m = 0; m < 2; ++m)
            for (int i = 0; i < kProperties; ++i)
            {
                // Material 1 holds twice the values of material 0: for property 3, component 2,
                // that is 0.01 * 5 = 0.05 against 2 * 0.01 * 5 = 0.10. Each of the 20 vectors
                // therefore differs between the two, and alternating them leaves no upload that
                // could be skipped as unchanged.
                for (int c = 0; c < 4; ++c)
                    s->values[m][i][c] = float(m + 1) * 0.01f * float(i + c);
                s->materials[m].SetVector(FastPropertyName(("_P" + std::to_string(i)).c_str()), s->values[m][i]);
            }
        // The same program, driven directly.
        ShaderLabSubProgram* chosen[6];
        // This untimed application also reports the subprograms it chose; entry 1 supplies the GL
        // program name for the direct loop.
        s->pass->ApplyPass(0, &s->materials[0], GetGlobalShaderPassContext(), s->shader.get(), chosen);
        s->program = static_cast<GlslGpuProgramGLES*>(chosen[1]->GetGpuProgram())->GetProgramName();
        // The direct loop has its own entry point table, which must be loaded before the uniform
        // locations are queried through it.
        s->gl.LoadEntryPoints(kGLESApiLevelES30);
        for (int i = 0; i < kProperties; ++i)
            s->locations[i] = s->gl.glGetUniformLocation(s->program, ("_P" + std::to_string(i)).c_str());
        // Material has to be registered and the type indices built before CreateMaterial below
        // makes the first one.
        RegisterMaterialClass();
        TypeRegistry::BuildRuntimeTypeIndices();
        // Materials refer to their shader by instance id.
        Object::AssignNewInstanceID(s->shader.get());
        for (int m = 0; m < 2; ++m)
        {
            s->materialObjects[m] = Material::CreateMaterial(s->shader.get(), 0);
            for (int i = 0; i < kProperties; ++i)
                s->materialObjects[m]->SetVector(FastPropertyName(("_P" + std::to_string(i)).c_str()), s->values[m][i]);
        }
        return s;
    }();
    return setup;
}

void BM_PassApply_Engine(benchmark::State& state)
{
    Setup* s = Get();
    if (!s)
        return state.SkipWithError("no OpenGL ES context");
    ShaderPassContext& context = GetGlobalShaderPassContext();
    int m = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(s->pass->ApplyPass(0, &s->materials[m], context, s->shader.get()));
        m ^= 1;
    }
    // Runs after the timed loop, so work still queued in the driver is neither counted here nor
    // left for the next benchmark.
    s->gl.glFinish();
}

// The pass applied through a material: its keywords joined to the context's
// and restored, its hashes checked, its built sheet handed on.
void BM_MaterialApply_Engine(benchmark::State& state)
{
    Setup* s = Get();
    if (!s)
        return state.SkipWithError("no OpenGL ES context");
    ShaderPassContext& context = GetGlobalShaderPassContext();
    int m = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(s->materialObjects[m]->SetPassOfSubShader(0, context, 0));
        m ^= 1;
    }
    s->gl.glFinish();
}

// The peer relies on Get() for the program name, the locations and the values. The program is
// bound first because glUniform4fv writes to the current program. The state calls spell out the
// shader's own lines: SrcAlpha/OneMinusSrcAlpha blending, depth test always, no culling.
void BM_PassApply_DirectGL(benchmark::State& state)
{
    Setup* s = Get();
    if (!s)
        return state.SkipWithError("no OpenGL ES context");
    GLESApi& gl = s->gl;
    int m = 0;
    for (auto _ : state)
    {
        gl.glUseProgram(s->program);
        for (int i = 0; i < kProperties; ++i)
            gl.glUniform4fv(s->locations[i], 1, s->values[m][i]);
        gl.glEnable(GL_BLEND);
        gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.glDepthFunc(GL_ALWAYS);
        gl.glDepthMask(GL_TRUE);
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_STENCIL_TEST);
        m ^= 1;
    }
    gl.glFinish();
}

// 16 variants over 6 keywords; the wanted set was chosen before.
ShaderLabProgram* VariantProgram()
{
    static ShaderLabProgram* program = []
    {
        EnsureShaderTestRuntime();
        SerializedProgram parsed;
        const char* names[] = {"BK_A", "BK_B", "BK_C", "BK_D", "BK_E", "BK_F"};
        for (int v = 0; v < 16; ++v)
        {
            SerializedSubProgram& sp = parsed.m_SubPrograms.emplace_back();
            // Programs without code: the device accepts them without compiling.
            sp.m_GpuProgramType = kShaderGpuProgramGLES3;
            // Six keywords share four bits of v, so BK_E follows BK_A and BK_F follows BK_B. For
            // example v = 5 (binary 0101) enables BK_A, BK_C and BK_E, and v = 0 enables none.
            for (int k = 0; k < 6; ++k)
                if (v & (1 << (k % 4)))
                    sp.m_KeywordSet.Enable(GetOrCreateShaderKeyword(names[k]));
        }
        return ShaderLabProgram::CreateFromParsed(parsed, 1, -1, nullptr, nullptr);
    }();
    return program;
}

// No variant holds exactly this pair: BK_A brings BK_E with it, so the nearest, v = 5, has one
// keyword more. The engine must settle on a best match, not an equal key.
ShaderKeywordSet Wanted()
{
    ShaderKeywordSet w;
    ShaderKeywordSet::FromString("BK_A BK_C", w);
    return w;
}

void BM_VariantLookup_Engine(benchmark::State& state)
{
    ShaderLabProgram* program = VariantProgram();
    const ShaderKeywordSet wanted = Wanted();
    int status;
    // One selection before the loop keeps first-time work for this keyword set out of the timing;
    // the timed calls repeat the same request.
    program->SelectVariant(wanted, nullptr, &status);
    for (auto _ : state)
        benchmark::DoNotOptimize(program->SelectVariant(wanted, nullptr, &status));
}

struct KeyHash
{
    size_t operator()(const ShaderKeywordSet& s) const
    {
        size_t h = 0;
        // Four 64-bit words make up the 32-byte key. Multiplying before each xor makes a word's
        // position count, so the same words in another order generally hash differently.
        for (int w = 0; w < 4; ++w)
            h = h * 1099511628211ull ^ std::hash<uint64_t>()(s.GetWord(w));
        return h;
    }
};

void BM_VariantLookup_UnorderedMap(benchmark::State& state)
{
    ShaderLabProgram* program = VariantProgram();
    const ShaderKeywordSet wanted = Wanted();
    std::unordered_map<ShaderKeywordSet, ShaderLabSubProgram*, KeyHash> map;
    // The match is found once, outside the timing, and stored under the wanted set itself. The
    // loop can then dereference find() without a check, and it measures one hash and one key
    // comparison in a map of a single entry.
    map[wanted] = program->FindBestVariant(wanted);
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(wanted)->second);
}

// The glsl field holds one recorded program in the Metal benchmark, but the whole text of a
// .shader file in the compile benchmark.
struct Program
{
    std::string file, glsl;
};

// The recorded programs of the sample's shaders: records of "case BYTES
// FILE", the program, "expected BYTES", the translation.
const std::vector<Program>& BuiltinPrograms()
{
    static const std::vector<Program> programs = []
    {
        std::vector<Program> out;
        std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/tests/data/metal_slice/translations.txt", std::ios::binary);
        // Each round takes one header line and its payload. The payload is read by byte count
        // because programs contain newlines: after "case 120 FILE" the next 120 bytes are the
        // program, and in.get() drops the line end behind them. An "expected" record is stepped
        // over the same way, with file left empty. If the recording cannot be opened the loop
        // never runs and the list stays empty.
        for (std::string head; std::getline(in, head);)
        {
            std::istringstream h(head);
            std::string word, file;
            size_t size = 0;
            h >> word >> size;
            std::getline(h >> std::ws, file);
            std::string bytes(size, '\0');
            in.read(bytes.data(), std::streamsize(size));
            in.get();
            if (word == "case" && file.rfind("data/shaders/", 0) == 0)
                out.push_back({file, std::move(bytes)});
        }
        return out;
    }();
    return programs;
}

void BM_TranslateToMetal_BuiltinSet(benchmark::State& state)
{
    const std::vector<Program>& programs = BuiltinPrograms();
    if (programs.empty())
        return state.SkipWithError("the recorded programs are missing");
    size_t bytes = 0;
    for (auto _ : state)
        for (const Program& p : programs)
        {
            MetalStageTranslation t;
            std::string error;
            if (!TranslateToMetal(p.glsl, p.file, &t, &error))
                return state.SkipWithError(error.c_str());
            // Sums the source bytes over all iterations, as SetBytesProcessed expects a total for
            // the run; the programs counter is the size of one pass.
            bytes += p.glsl.size();
            benchmark::DoNotOptimize(t.fragmentLibrary.data());
        }
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["programs"] = double(programs.size());
}

void BM_CompileShaderSource_BuiltinSet(benchmark::State& state)
{
    // Static, so re-entering the benchmark does not repeat the engine's start-up.
    static const bool ready = []
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        EnsureShaderTestRuntime();
        return true;
    }();
    benchmark::DoNotOptimize(ready);
    std::vector<Program> sources;
    // Sources are read into memory here, so disk access stays out of the timing. Only files
    // directly in the directory are taken, and their order does not matter since each iteration
    // compiles them all.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ORVEX_SOURCE_DIR) + "/data/shaders"))
        if (entry.path().extension() == ".shader")
        {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            sources.push_back({entry.path().filename().string(), text.str()});
        }
    if (sources.empty())
        return state.SkipWithError("no shader sources");
    for (auto _ : state)
        for (const Program& s : sources)
        {
            SerializedShader parsed;
            Shader::PlatformBlobs blobs;
            std::string error;
            if (!CompileShaderSource(s.glsl, s.file, parsed, blobs, error))
                return state.SkipWithError(error.c_str());
            benchmark::DoNotOptimize(blobs);
        }
    state.counters["sources"] = double(sources.size());
}

BENCHMARK(BM_PassApply_Engine);
BENCHMARK(BM_MaterialApply_Engine);
BENCHMARK(BM_PassApply_DirectGL);
BENCHMARK(BM_VariantLookup_Engine);
BENCHMARK(BM_VariantLookup_UnorderedMap);
// One iteration covers the whole set, here and in the next benchmark, hence milliseconds.
BENCHMARK(BM_TranslateToMetal_BuiltinSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileShaderSource_BuiltinSet)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
