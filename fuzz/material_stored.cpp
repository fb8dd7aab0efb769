// Reads arbitrary bytes as a stored material (shader reference, keywords,
// flags, tag overrides, disabled passes and the saved properties by name),
// through the binary read and through the converting read of its own type
// tree, then wakes it. Hostile counts and lengths are refused, never read past.
// fuzz-libs: shader_source
// fuzz-sources: tests/shaders/ShaderTestSupport.cpp
// fuzz-seeds
// fuzz-covers: engine/shaders/materials engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/core/log/Console.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/materials/Material.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
void Quiet(void*, const char*, size_t) {}

void CleanupRegistries()
{
    ShaderModuleCleanup();
    CleanupFastPropertyNames();
}

// Seeds: materials as the data tools write them, from bare to every field set.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    int n = 0;
    for (int variant = 0; variant < 3; ++variant)
    {
        ObjectPtr<Material> m = MakeObject<Material>();
        m->SetName("Seed");
        if (variant >= 1)
        {
            m->GetSavedProperties().GetFloats()[FastPropertyName("_Glossiness").index] = 0.5f;
            m->GetSavedProperties().GetColors()[FastPropertyName("_Color").index] = ColorRGBAf(1, 0.5f, 0.25f, 1);
            OrvexTexEnv env;
            env.m_Scale = Vector2f(2, 2);
            m->GetSavedProperties().GetTexEnvs()[FastPropertyName("_MainTex").index] = env;
        }
        if (variant >= 2)
        {
            m->EnableKeyword("SEED_KEYWORD");
            m->SetTagOverride(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
            m->SetCustomRenderQueue(3000);
        }
        const std::vector<uint8_t> bytes = WriteObject(*m);
        WriteSeed(dir, ++n, std::string(bytes.begin(), bytes.end()));
    }
    // The build runs the target once to write its seeds; that run fuzzes nothing.
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureShaderTestRuntime();
    RegisterMaterialClassAndNames();
    TypeRegistry::BuildRuntimeTypeIndices();
    std::atexit(&CleanupRegistries);
    WriteSeedsIfAsked();
    SetConsolePrintHook(&Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    {
        ObjectPtr<Material> material = MakeObject<Material>();
        ReadObject(*material, bytes);
        material->AwakeAfterLoad(kAwakeLoadedFromFile);
        material->ComputeCRC();
    }
    {
        ObjectPtr<Material> shape = MakeObject<Material>();
        const TypeTree tree = BuildTree(*shape);
        ObjectPtr<Material> material = MakeObject<Material>();
        ConvertRead(*material, tree, bytes);
        material->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    return 0;
}
