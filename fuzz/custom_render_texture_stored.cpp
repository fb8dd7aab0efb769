// Reads arbitrary bytes as a stored custom render texture (the render
// texture's fields, its materials, initialisation, update modes and zones)
// through the binary read and the converting read of its own type tree, then
// builds its zone arrays and batches and writes it again. Damaged counts are
// refused by the transfer, and any zones read build bounded arrays.
// fuzz-libs: camera
// fuzz-seeds
// fuzz-covers: engine/camera/customtextures engine/textures/RenderTexture.cpp engine/transfer
// fuzz-covers: engine/objects/persistence
#include "fuzz/SeedCorpus.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/camera/CameraModule.h"
#include "engine/camera/customtextures/CustomRenderTexture.h"
#include "engine/core/log/Console.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/textures/TexturesModule.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
void Quiet(void*, const char*, size_t) {}

void Exercise(CustomRenderTexture& t)
{
    t.SetWidth(std::max(t.GetWidth(), 1));
    t.RebuildZoneArrays();
    // Every primitive has its centre, size and id, and every batch its share.
    size_t primitives = 0;
    for (const CustomRenderTextureZoneBatch& b : t.GetZoneBatches())
        primitives += size_t(b.count);
    if (primitives != t.GetZonePrimitiveIDs().size() || t.GetZoneCenters().size() != 4 * primitives)
        std::abort();
}

// Seeds: a plain texture, one with wrapped pixel zones, one double buffered.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    for (int n = 1; n <= 3; ++n)
    {
        ObjectPtr<CustomRenderTexture> t = MakeObject<CustomRenderTexture>();
        t->Reset();
        CustomRenderTextureUpdateZone zones[3];
        zones[1].center = {10, 20, 0};
        zones[2].needSwap = true;
        if (n >= 2)
        {
            t->SetUpdateZoneSpace(kCustomTextureZoneSpacePixel);
            t->SetWrapUpdateZones(true);
            t->SetUpdateZones(zones, 3);
        }
        t->SetDoubleBuffered(n == 3);
        const std::vector<uint8_t> bytes = WriteObject(*t);
        WriteSeed(dir, n, std::string(bytes.begin(), bytes.end()));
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
        ObjectPtr<CustomRenderTexture> t = MakeObject<CustomRenderTexture>();
        t->Reset();
        ReadObject(*t, bytes);
        Exercise(*t);
        const std::vector<uint8_t> again = WriteObject(*t);
        ObjectPtr<CustomRenderTexture> copy = MakeObject<CustomRenderTexture>();
        ReadObject(*copy, again);
    }
    {
        ObjectPtr<CustomRenderTexture> shape = MakeObject<CustomRenderTexture>();
        const TypeTree tree = BuildTree(*shape);
        ObjectPtr<CustomRenderTexture> t = MakeObject<CustomRenderTexture>();
        ConvertRead(*t, tree, bytes);
        Exercise(*t);
    }
    return 0;
}
