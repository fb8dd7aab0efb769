// Reads arbitrary bytes as a stored procedural package, material or texture
// (the first byte chooses) through the binary read and the converting read
// of its own type tree, then uses what was read: the package's assembly is
// read by the kit, the material attaches its package and textures, the
// texture wakes (its baked pixels checked against what they announce) and
// serves its readable copy. Damaged counts are refused by the transfer.
// fuzz-libs: textures
// fuzz-seeds
// fuzz-covers: engine/textures/procedural platform/proceduralkit engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/core/log/Console.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/TexturesModule.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "platform/proceduralkit/ProceduralKit.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
void Quiet(void*, const char*, size_t) {}

// ReadBothWays picks among the Use overloads by the object's type, so a further stored type needs
// its own.
void Use(SubstanceArchive& a)
{
    proceduralkit::Graph g;
    // The result is ignored, since a refused assembly is as acceptable as one that reads; the
    // graph is dropped either way.
    proceduralkit::ReadAssembly(a.GetAssembly().data(), a.GetAssembly().size(), g);
}

void Use(ProceduralMaterial& m)
{
    m.ApplyPackage();
    m.FixAlphaSourceUIDs();
    for (SubstanceInput& input : m.GetData().inputs)
    {
        // The clamp is handed a copy, not the stored value itself, which ReadBothWays writes out
        // again after this call.
        SubstanceValue v = input.value;
        input.ClampValue(v);
    }
}

void Use(ProceduralTexture& t)
{
    t.AwakeAfterLoad(kAwakeDefault);
    const TextureParameters& p = t.GetBakedParameters();
    // Both sides are tested because two negative ones would give a positive product. The 64-bit
    // multiply keeps a huge pair from overflowing: 65536 by 65536 is 2^32. At most 65536 pixels
    // pass, such as 256 by 256.
    if (p.width > 0 && p.height > 0 && int64_t(p.width) * p.height <= (1 << 16))
    {
        // GetPixels32 gets a pointer without a length, so the buffer must hold the full width
        // times height.
        std::vector<ColorRGBA32> pixels(size_t(p.width) * size_t(p.height));
        t.GetPixels32(pixels.data());
    }
}

template <typename T> void ReadBothWays(const std::vector<uint8_t>& bytes)
{
    {
        ObjectPtr<T> o = MakeObject<T>();
        ReadObject(*o, bytes);
        Use(*o);
        // Writing after Use means the second read gets the object as Use left it. The copy is not
        // compared with the original; this round trip only has to complete.
        const std::vector<uint8_t> again = WriteObject(*o);
        ObjectPtr<T> copy = MakeObject<T>();
        ReadObject(*copy, again);
    }
    // The tree comes from a fresh object, so the layout given to the converting read does not
    // depend on the input bytes.
    ObjectPtr<T> shape = MakeObject<T>();
    const TypeTree tree = BuildTree(*shape);
    ObjectPtr<T> o = MakeObject<T>();
    ConvertRead(*o, tree, bytes);
    Use(*o);
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    proceduralkit::Graph g;
    // The output below names this node by its index, 0, and carries the id 100, which the material
    // seed's input lists as an altered texture.
    g.nodes.push_back({proceduralkit::kOpGradient, {}, {1, 0, 0, 1, 0, 0, 1, 1, 0}});
    g.outputs.push_back({100, 0, "gradient"});
    ObjectPtr<SubstanceArchive> a = MakeObject<SubstanceArchive>();
    a->SetAssembly(proceduralkit::WriteAssembly(g));
    std::vector<uint8_t> bytes = WriteObject(*a);
    // The leading byte is the selector that the entry point strips. It is built by count because a
    // "\0" literal converted to a string would come out empty.
    WriteSeed(dir, 1, std::string(1, '\0') + std::string(bytes.begin(), bytes.end()));
    ObjectPtr<ProceduralMaterial> m = MakeObject<ProceduralMaterial>();
    SubstanceInput input;
    input.name = "$outputsize";
    input.internalType = 8;
    input.alteredTexturesUID.Insert(100);
    input.enumValues.push_back({1, CoreString("one")});
    m->GetData().inputs.push_back(input);
    m->GetTextures().push_back({0});
    bytes = WriteObject(*m);
    WriteSeed(dir, 2, std::string(1, '\1') + std::string(bytes.begin(), bytes.end()));
    ObjectPtr<ProceduralTexture> t = MakeObject<ProceduralTexture>();
    // Sixteen bytes fill a 2 by 2 image at four bytes per pixel.
    t->SetBakedData(std::vector<uint8_t>(16, 200), TextureParameters{2, 2, 1, 4});
    t->GetOutputRecordForWrite().format = 1;
    bytes = WriteObject(*t);
    WriteSeed(dir, 3, std::string(1, '\2') + std::string(bytes.begin(), bytes.end()));
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitFastPropertyNames();
    ShaderModuleInitialize();
    RegisterMaterialClass();
    RegisterTexturesModule();
    RegisterAllNativeClasses();
    // Runs after the registrations so that the indices cover the classes they add, and before the
    // seeds, which already create and write objects.
    TypeRegistry::BuildRuntimeTypeIndices();
    WriteSeedsIfAsked();
    // Set last, so a run that only writes seeds exits before the console is silenced.
    SetConsolePrintHook(&Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A lone selector byte is let through and tests the readers on empty data.
    if (size < 1 || size > (1u << 16))
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    // The remainder gives every byte value a reader: 3 picks the package like 0, and 5 picks the
    // texture like 2.
    switch (data[0] % 3)
    {
    case 0:
        ReadBothWays<SubstanceArchive>(bytes);
        break;
    case 1:
        ReadBothWays<ProceduralMaterial>(bytes);
        break;
    default:
        ReadBothWays<ProceduralTexture>(bytes);
        break;
    }
    return 0;
}
