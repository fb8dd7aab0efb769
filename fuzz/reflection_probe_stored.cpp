// Reads arbitrary bytes as a stored reflection probe (its shape, source,
// refresh and slicing, box, clip planes, clear settings, texture references
// and flags), through the binary read and the converting read of its own
// type tree, then checks it and writes it again. Damaged values are clamped
// into range, never read past.
// fuzz-libs: gi
// fuzz-seeds
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/probes/ReflectionProbe.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/log/Console.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/textures/TexturesModule.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
void Quiet(void*, const char*, size_t) {}

ObjectPtr<ReflectionProbe> FreshProbe()
{
    ObjectPtr<ReflectionProbe> probe = MakeObject<ReflectionProbe>();
    probe->Reset();
    return probe;
}

// Seeds: each source, then a card with box projection.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    int n = 0;
    for (int32_t source : {kProbeBakedSource, kProbeRealtimeSource, kProbeCustomSource})
    {
        ObjectPtr<ReflectionProbe> probe = FreshProbe();
        probe->source = source;
        probe->slicing = source;
        probe->resolution = 16 << source;
        if (source == kProbeCustomSource)
        {
            probe->shape = kProbeCardShape;
            probe->parallaxCorrection = true;
            probe->cullingMask = ~(1u << 9);
        }
        const std::vector<uint8_t> bytes = WriteObject(*probe);
        WriteSeed(dir, ++n, std::string(bytes.begin(), bytes.end()));
    }
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitFastPropertyNames();
    RegisterTexturesModule();
    RegisterAllNativeClasses();
    RegisterCameraModule();
    RegisterGIModule();
    TypeRegistry::BuildRuntimeTypeIndices();
    GetGlobalCallbacks().initializeModules.Invoke<>();
    TypeRegistry::InitializeAllClasses();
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
        ObjectPtr<ReflectionProbe> probe = FreshProbe();
        ReadObject(*probe, bytes);
        probe->CheckConsistency();
        const std::vector<uint8_t> again = WriteObject(*probe);
        ObjectPtr<ReflectionProbe> copy = FreshProbe();
        ReadObject(*copy, again);
    }
    {
        ObjectPtr<ReflectionProbe> shape = FreshProbe();
        const TypeTree tree = BuildTree(*shape);
        ObjectPtr<ReflectionProbe> probe = FreshProbe();
        ConvertRead(*probe, tree, bytes);
        probe->CheckConsistency();
    }
    return 0;
}
