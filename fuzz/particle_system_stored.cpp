// Reads arbitrary bytes as a stored particle system (the main block and its
// 22 module records, collision, trigger and sub-emitter entries among them),
// as a stored particle renderer and as a lone MinMaxCurve
// and MinMaxGradient, through the binary read and through the converting
// read of their own type trees; then runs a few update steps and writes the
// quads of what was read. Short or hostile data is refused, never read past,
// and no NaN reaches a position or a vertex.
// fuzz-libs: particles serialize
// fuzz-seeds
// fuzz-covers: engine/particles engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log/Console.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/particles/geometry/ParticleGeometry.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
void Quiet(void*, const char*, size_t) {}

// Seeds: a default system and one with bursts, a sphere and curves.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    for (int variant = 0; variant < 2; ++variant)
    {
        ObjectPtr<ParticleSystem> ps = MakeObject<ParticleSystem>();
        if (variant == 1)
        {
            ParticleModuleSet& m = ps->GetModules();
            m.shape.type = kShapeSphere;
            m.emission.burstCount = 2;
            m.initial.startLifetime.SetMode(kMinMaxCurveCurve, 2.0f);
            m.initial.startColor.SetMode(kMinMaxGradientTwoGradients);
            // Collision at a cached quality, a trigger and sub-emitter entries.
            m.collision.enabled = true;
            m.collision.type = CollisionModule::kWorld;
            m.collision.quality = 1;
            m.trigger.enabled = true;
            m.trigger.exit = TriggerModule::kCallback;
            m.sub.enabled = true;
            m.sub.subEmitters.push_back(SubEmitterData{0, 2, 15});
            m.sub.subEmitters.push_back(SubEmitterData{0, 0, 1});
        }
        const std::vector<uint8_t> bytes = WriteObject(*ps);
        WriteSeed(dir, variant + 1, std::string(bytes.begin(), bytes.end()));
    }
    std::exit(0);
}

// A few steps of what was read, then its quads: nothing may crash or go NaN.
void Exercise(ParticleSystem& ps)
{
    ParticleSystemState& st = ps.GetState();
    st.playState = kParticlePlaying;
    st.stopped = 0;
    st.emissionState.Reset(ps.GetSettings().randomSeed);
    ps.GetModules().initial.maxNumParticles = std::min(ps.GetModules().initial.maxNumParticles, 2000);
    for (int i = 0; i < 3; ++i)
    {
        ps.PrepareModulesForUpdate();
        ps.Update(0, 0, 0.05f);
    }
    ParticleGeometryJobData job;
    job.storage = &ps.GetStorage();
    job.count = uint32_t(ps.GetParticleCount());
    job.maxSize = -1.0f;
    GenerateParticleQuads(job);
    for (const ParticleQuadVertex& v : job.vertices)
        if (std::isnan(v.position[0]) || std::isnan(v.position[1]) || std::isnan(v.position[2]))
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterParticlesModule();
    RegisterAllNativeClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    WriteSeedsIfAsked();
    SetConsolePrintHook(&Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    {
        ObjectPtr<ParticleSystem> ps = MakeObject<ParticleSystem>();
        ReadObject(*ps, bytes);
        Exercise(*ps);
    }
    {
        ObjectPtr<ParticleSystem> shape = MakeObject<ParticleSystem>();
        const TypeTree tree = BuildTree(*shape);
        ObjectPtr<ParticleSystem> ps = MakeObject<ParticleSystem>();
        ConvertRead(*ps, tree, bytes);
        Exercise(*ps);
    }
    {
        ObjectPtr<ParticleSystemRenderer> r = MakeObject<ParticleSystemRenderer>();
        ReadObject(*r, bytes);
        r->CheckConsistency();
        ObjectPtr<ParticleSystemRenderer> shape = MakeObject<ParticleSystemRenderer>();
        ObjectPtr<ParticleSystemRenderer> c = MakeObject<ParticleSystemRenderer>();
        ConvertRead(*c, BuildTree(*shape), bytes);
        c->CheckConsistency();
    }
    {
        MinMaxCurve curve;
        MinMaxGradient gradient;
        FlatCacher cacher(bytes);
        BinaryReadTransfer read(0, kMemBaseObject);
        read.GetReader().InitRead(cacher.Get(), 0, bytes.size());
        read.Transfer(curve, "curve");
        read.Transfer(gradient, "gradient");
        read.GetReader().EndRead();
        curve.Sanitize(1.0f);
        const float t[4] = {0.0f, 0.3f, 0.7f, 1.0f}, r[4] = {0.0f, 0.5f, 1.0f, 0.25f};
        float out[4];
        curve.Evaluate4(t, r, out);
        ColorRGBA32 colors[4];
        gradient.Evaluate4(t, r, colors);
    }
    return 0;
}
