// Reading a serialized file of small objects (100,000 unless --count=N) with the binary read
// (stored layout equals the class's) and the converting read (it differs),
// against a plain memcpy of the same object bytes: the limit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchCount.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/serialize/SerializedFile.h"
#include "engine/transfer/AllTransfers.h"
#include "tools/serialize/SerializedFileBuilder.h"

namespace
{
// --count=N on the command line.
int s_ObjectCount = 100000;

// A small stored class: a few numbers, a short name and a position.
class BenchItem : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(BenchItem, Object)
    ORVEX_DECLARE_TRANSFERS()
public:
    using Object::Object;
    // The order and names of these calls describe the class's layout. MakeFile runs them to build
    // the current type tree and writes its objects field by field in the same order, so a field
    // added here must be added there too.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Flags, "m_Flags");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Weight, "m_Weight");
    }
    int32_t m_ID = 0;
    uint32_t m_Flags = 0;
    CoreString m_Name;
    Vector3f m_Position;
    float m_Weight = 0;
};
ORVEX_DEFINE_OBJECT_CLASS(BenchItem, "BenchItem", "", 970, false, false)
ORVEX_IMPLEMENT_TRANSFERS(BenchItem)

// The same class as stored by an older layout: one more field at the end, so
// the stored tree differs and the converting read runs.
struct OldBenchItem
{
    // Holds the values for both files. Its Transfer, with the extra field, describes only the
    // older layout.
    int32_t m_ID = 0;
    uint32_t m_Flags = 0;
    CoreString m_Name;
    Vector3f m_Position;
    float m_Weight = 0;
    int32_t m_Retired = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Flags, "m_Flags");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Weight, "m_Weight");
        transfer.Transfer(m_Retired, "m_Retired");
    }
};

// Runs the routine against a binary writer over a memory cache and returns what it wrote as one
// vector. InitWrite must come before the routine, and CompleteWriting before the length is taken
// and the bytes are copied out.
template <typename Routine> std::vector<uint8_t> Write(Routine&& routine)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(writer);
    routine(transfer);
    transfer.GetWriter().CompleteWriting();
    std::vector<uint8_t> out(writer.GetLength());
    MemoryCacheReaderOverWriter reader(writer);
    ReadFromCache(reader, out.data(), 0, out.size());
    return out;
}

struct BenchFile
{
    std::string path;
    // The sum of the objects' own bytes, without the rest of the file; it equals data.size() and
    // is what the read throughput is based on.
    uint64_t objectBytes = 0;
    std::vector<uint8_t> data; // the objects' bytes, for the memcpy peer
};

// The flag picks both the type tree and the fields written for each object. The two must agree,
// since the tree is the file's description of those bytes.
BenchFile MakeFile(bool oldLayout)
{
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "BenchItem", nullptr, 0);
        if (oldLayout)
        {
            OldBenchItem item;
            item.Transfer(build);
        }
        else
        {
            // The object is needed only so that its Transfer can describe the class to the tree
            // builder, and it is freed right after.
            BenchItem* item = CreateObjectStorage<BenchItem>(kMemBaseObject, kCreateObjectForLoading);
            item->Transfer(build);
            Object::DestructAndFree(item);
        }
        build.EndTransfer();
    }
    SerializedFileBuilder b;
    SerializedFileBuilder::Type t;
    // The same number as in BenchItem's class definition, which ties the stored type to that
    // class.
    t.classID = 970;
    // The builder gets the address of the tree, so the tree has to live until Build has run.
    t.tree = &tree;
    b.types.push_back(t);
    BenchFile file;
    for (int i = 0; i < s_ObjectCount; ++i)
    {
        OldBenchItem item;
        item.m_ID = i;
        item.m_Flags = static_cast<uint32_t>(i * 7);
        // Names run from "item0" upwards and grow with the number of digits, so the objects are
        // not all of one size.
        item.m_Name = ("item" + std::to_string(i)).c_str();
        item.m_Position = Vector3f(float(i), 1, 2);
        item.m_Weight = 0.5f;
        SerializedFileBuilder::ObjectEntry o;
        // IDs start at 1, so object i of this loop has ID i + 1; ReadAll counts from 1 to the
        // object count to match.
        o.localID = i + 1;
        o.bytes = Write(
            [&](BinaryWriteTransfer& w)
            {
                w.Transfer(item.m_ID, "m_ID");
                w.Transfer(item.m_Flags, "m_Flags");
                w.Transfer(item.m_Name, "m_Name");
                w.Transfer(item.m_Position, "m_Position");
                w.Transfer(item.m_Weight, "m_Weight");
                if (oldLayout)
                    w.Transfer(item.m_Retired, "m_Retired");
            });
        // The size and the copy for memcpy are taken before the entry is moved into the builder,
        // which may leave o.bytes empty.
        file.objectBytes += o.bytes.size();
        file.data.insert(file.data.end(), o.bytes.begin(), o.bytes.end());
        b.objects.push_back(std::move(o));
    }
    std::vector<uint8_t> bytes = b.Build();
    // The process ID keeps simultaneous runs apart, and the suffix keeps the two layouts of one
    // run apart.
    file.path = "/tmp/orvex-bench-serialize-" + std::to_string(getpid()) + (oldLayout ? "-old" : "-current");
    FILE* f = fopen(file.path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return file;
}

struct Environment
{
    // The files come last: making them creates a BenchItem, so its type must already be registered
    // and indexed.
    Environment()
    {
        RegisterAllNativeClasses();
        TypeRegistry::RegisterType({&BenchItem::s_TypeRecord});
        TypeRegistry::BuildRuntimeTypeIndices();
        ConverterRegistry::RegisterBuiltinConverters();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        current = MakeFile(false);
        old = MakeFile(true);
    }
    // Removes the temporary files, then takes the services down in the reverse of the order they
    // were created in.
    ~Environment()
    {
        unlink(current.path.c_str());
        unlink(old.path.c_str());
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
    }
    BenchFile current, old;
};

// Built on the first call, which comes from a benchmark before its timed loop. The object count at
// that moment fixes the size of both files, and the later benchmarks share them.
Environment& Env()
{
    static Environment env;
    return env;
}

// Serves both read benchmarks, which differ in the file they pass and the kind of read they
// expect.
void ReadAll(benchmark::State& state, const BenchFile& source, bool expectConverted)
{
    SerializedFile* file = NewWithLabel(SerializedFile, kMemSerialization, kMemSerialization);
    // Zero means success. On failure the file is released here, because the early return skips the
    // release at the end.
    if (file->InitializeRead(source.path.c_str(), nullptr, 7168, true, 0) != 0)
    {
        state.SkipWithError("file did not open");
        file->Release();
        return;
    }
    // One object is the target of every read, so the loop times reading and not the creation of
    // objects.
    BenchItem* item = CreateObjectStorage<BenchItem>(kMemBaseObject, kCreateObjectForLoading);
    bool converted = false;
    for (auto _ : state)
    {
        for (int i = 1; i <= s_ObjectCount; ++i)
            file->ReadObject(i, 1, true, *item, &converted);
        benchmark::DoNotOptimize(item->m_ID);
    }
    // ReadObject reports through this flag whether it had to convert. A mismatch marks the run as
    // an error, so that a time is not shown under the wrong kind of read.
    if (converted != expectConverted)
        state.SkipWithError("unexpected read kind");
    state.SetItemsProcessed(state.iterations() * s_ObjectCount);
    // Counts stored bytes, so the rate can be set beside memcpy's. In the older layout that
    // includes the retired field.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.objectBytes));
    Object::DestructAndFree(item);
    file->Release();
}

void BM_BinaryRead(benchmark::State& state)
{
    ReadAll(state, Env().current, false);
}
void BM_ConvertingRead(benchmark::State& state)
{
    ReadAll(state, Env().old, true);
}

void BM_MemcpyPeer(benchmark::State& state)
{
    const BenchFile& source = Env().current;
    // Allocated before the loop, so that only the copy is timed.
    std::vector<uint8_t> target(source.data.size());
    for (auto _ : state)
    {
        memcpy(target.data(), source.data.data(), source.data.size());
        // Makes the compiler assume the copied memory is read, so that it can't drop a copy whose
        // result nothing uses.
        benchmark::ClobberMemory();
    }
    // One pass copies the bytes of all the objects, so it counts as that many items, as in the
    // read runs.
    state.SetItemsProcessed(state.iterations() * s_ObjectCount);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.data.size()));
}
} // namespace

BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertingRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPeer)->Unit(benchmark::kMillisecond);
ORVEX_BENCHMARK_MAIN_WITH_COUNT(s_ObjectCount)
