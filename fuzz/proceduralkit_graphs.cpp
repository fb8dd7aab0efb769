// Reads arbitrary bytes as a procedural graph assembly and, when it reads,
// links it and computes every output at the smallest size; the same bytes
// are also offered to the engine as a linked binary. Counts, references and
// parameters are checked; deep graphs end at the evaluation budget.
// fuzz-libs: plat_proceduralkit
// fuzz-seeds
// fuzz-covers: platform/proceduralkit
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/proceduralkit/ProceduralKit.h"

namespace
{
using namespace proceduralkit;

void* Allocate(void*, size_t size, size_t)
{
    return std::malloc(size);
}
void Release(void*, void* p)
{
    std::free(p);
}
void Ready(void*, Handle*, const OutputImage& image)
{
    std::free(image.pixels);
}

void Compute(Context* engine, const uint8_t* bytes, size_t size)
{
    Handle* handle = nullptr;
    if (CreateHandle(engine, bytes, size, &handle) != kOk)
        return;
    // The smallest output size keeps each run short.
    for (uint32_t i = 0;; ++i)
    {
        InputDescription d;
        if (GetInputDescription(handle, i, &d) != kOk)
            break;
        const int32_t one[4] = {0, 0, 0, 0};
        if (d.identifier == "$outputsize")
            PushInput(handle, 0, i, d.type, one);
    }
    for (uint32_t i = 0;; ++i)
    {
        OutputDescription d;
        if (GetOutputDescription(handle, i, &d) != kOk)
            break;
        PushOutputs(handle, 0, &d.uid, 1);
    }
    SetMemoryBudget(handle, 1 << 16);
    Start(handle);
    ReleaseHandle(handle);
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    Graph g;
    g.nodes.push_back({kOpValueNoise, {}, {4, 1}});
    g.nodes.push_back({kOpNormalFromHeight, {0}, {2}});
    g.nodes.push_back({kOpGradient, {}, {1, 0, 0, 1, 0, 0, 1, 1, 1}});
    g.nodes.push_back({kOpBlend, {1, 2, 0}, {0}});
    g.outputs = {{1, 3, "blend"}, {2, 0, "noise"}};
    GraphInput size;
    size.uid = 3;
    size.type = kInputInt2;
    size.identifier = "$outputsize";
    g.inputs = {size};
    const std::vector<uint8_t> bytes = WriteAssembly(g);
    WriteSeed(dir, 1, std::string(bytes.begin(), bytes.end()));
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    HostCallbacks host{nullptr, &Allocate, &Release, &Ready};
    Context* engine = nullptr;
    CreateContext(host, &engine);
    Compute(engine, data, size);
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    CreateLinkerContext(&context);
    CreateLinkerHandle(context, &linker);
    const uint8_t* bytes = nullptr;
    size_t linked = 0;
    if (PushAssembly(linker, data, size) == kOk && Link(linker, &bytes, &linked) == kOk)
        Compute(engine, bytes, linked);
    ReleaseLinkerHandle(linker);
    ReleaseLinkerContext(context);
    ReleaseContext(engine);
    return 0;
}
