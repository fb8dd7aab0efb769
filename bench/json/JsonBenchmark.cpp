// Reading and writing a 1 MB JSON document of serialized records through the
// engine's JSON transfers, against RapidJSON's document used directly on the
// same text (parse and walk into the same records; build and stringify).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/transfer/SerializeValueTypes.h"
#include "engine/web/json/JsonReadTransfer.h"
#include "engine/web/json/JsonWriteTransfer.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace
{
// Both readers parse one text that the engine's own writer produced, and both writers start from
// one set of records, so each pair does its work on equal data. The records and the text are built
// on first use, before a benchmark enters its timed loop, and are then kept for the rest of the
// run. Record's single Transfer serves the engine in both directions, while the peer functions
// spell out the same fields by hand. Each benchmark turns its iterations and text length into a
// byte rate.
struct Record
{
    int32_t id = 0;
    uint32_t flags = 0;
    float weight = 0.0f;
    double score = 0.0;
    CoreString name;
    Vector3f position;
    dynamic_array<int32_t> tags;
    static const char* GetTypeString() { return "Record"; }
    // The key strings are repeated as literals in PeerRead and PeerWrite, so adding or renaming a
    // field here means changing both, or the two sides no longer do the same work.
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(weight, "weight");
        transfer.Transfer(score, "score");
        transfer.Transfer(name, "name");
        transfer.Transfer(position, "position");
        transfer.Transfer(tags, "tags");
    }
};

dynamic_array<Record>& Records()
{
    static dynamic_array<Record> records;
    // Later calls find the array filled and return the same records, through a reference the
    // caller could modify.
    if (records.empty())
    {
        // About 1 MB of text.
        for (int i = 0; i < 5200; ++i)
        {
            Record r;
            r.id = i;
            // The product is unsigned and wraps modulo 2^32: i = 2 gives 5308871522 - 4294967296 =
            // 1013904226. Already at i = 1 the value exceeds the int32_t range, which is why
            // PeerRead uses GetUint for it.
            r.flags = static_cast<uint32_t>(i * 2654435761u);
            r.weight = static_cast<float>(i) * 0.37f;
            // Apart from multiples of 7, these are endless fractions, so number formatting and
            // parsing must handle long digit strings.
            r.score = i / 7.0;
            char name[32];
            // The quotes inside the name need escaping in JSON, so string handling is more than a
            // plain copy. The longest name, for i = 5199, has 13 characters and fits the buffer.
            snprintf(name, sizeof(name), "record \"%d\"", i);
            r.name = name;
            // Adding 1 keeps the divisor from being zero for the first record; i = 3 gives (1.5,
            // -0.75, 0.25).
            r.position = Vector3f(i * 0.5f, -i * 0.25f, 1.0f / (i + 1));
            for (int t = 0; t < 4; ++t)
                r.tags.push_back(i + t);
            records.push_back(r);
        }
    }
    return records;
}

const std::string& Text()
{
    static std::string text;
    if (text.empty())
    {
        JsonWriteTransfer writer(0);
        writer.Transfer(Records(), "records");
        CoreString out;
        writer.OutputToString(out, false);
        // The text is copied by length into the static string, because out and the writer end with
        // this block.
        text.assign(out.c_str(), out.size());
    }
    return text;
}

void OursRead(benchmark::State& state)
{
    const std::string& text = Text();
    // Declared outside the loop, so each iteration reads into the records left by the one before,
    // as in PeerRead.
    dynamic_array<Record> records;
    for (auto _ : state)
    {
        CoreString error;
        JsonReadTransfer* reader = LoadJsonDocument(text.data(), text.size(), error, 0);
        reader->Transfer(records, "records");
        // The reader is destroyed inside the loop, so its teardown is timed along with the parse.
        DestroyJsonDocument(reader);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The peer twice: with its default allocator, and with its pool over one
// buffer reused by every iteration (its best case, like our scratch memory).
std::vector<char>& PoolBuffer()
{
    // 16 << 20 is 16777216 bytes, allocated once. RapidJSON's pool takes memory from such a buffer
    // first and allocates further chunks only when it runs out.
    static std::vector<char> buffer(16 << 20);
    return buffer;
}

template <bool kPooled> void PeerRead(benchmark::State& state)
{
    const std::string& text = Text();
    dynamic_array<Record> records;
    std::string copy;
    for (auto _ : state)
    {
        // In-situ parsing unescapes strings inside its input, so every iteration needs a fresh
        // copy, and that copy is timed. The parsed strings point into it, so it must stay
        // unchanged while doc is read.
        copy = text;
        rapidjson::MemoryPoolAllocator<> pool(PoolBuffer().data(), PoolBuffer().size());
        // With a null allocator the document creates its own. The pool is declared first so that
        // it outlives the document using it.
        rapidjson::Document doc(kPooled ? &pool : nullptr);
        doc.ParseInsitu<rapidjson::kParseNanAndInfFlag>(copy.data());
        const rapidjson::Value& array = doc["records"];
        records.resize(array.Size());
        size_t i = 0;
        for (const rapidjson::Value& v : array.GetArray())
        {
            Record& r = records[i++];
            r.id = v["id"].GetInt();
            r.flags = v["flags"].GetUint();
            r.weight = static_cast<float>(v["weight"].GetDouble());
            r.score = v["score"].GetDouble();
            // The name is copied out by length, since the parsed string lives in the text buffer
            // that the next iteration overwrites.
            r.name.assign(v["name"].GetString(), v["name"].GetStringLength());
            const rapidjson::Value& p = v["position"];
            r.position = Vector3f(static_cast<float>(p["x"].GetDouble()), static_cast<float>(p["y"].GetDouble()),
                                  static_cast<float>(p["z"].GetDouble()));
            const rapidjson::Value& tags = v["tags"];
            // The elements need no initial value because the loop below writes each of them.
            r.tags.resize_uninitialized(tags.Size());
            for (rapidjson::SizeType t = 0; t < tags.Size(); ++t)
                r.tags[t] = tags[t].GetInt();
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void OursWrite(benchmark::State& state)
{
    dynamic_array<Record>& records = Records();
    size_t bytes = 0;
    for (auto _ : state)
    {
        JsonWriteTransfer writer(0);
        writer.Transfer(records, "records");
        CoreString out;
        writer.OutputToString(out, false);
        // Each iteration writes the same records, so the last size stands for all of them in the
        // byte rate.
        bytes = out.size();
        benchmark::DoNotOptimize(out.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

template <bool kPooled> void PeerWrite(benchmark::State& state)
{
    dynamic_array<Record>& records = Records();
    size_t bytes = 0;
    for (auto _ : state)
    {
        rapidjson::MemoryPoolAllocator<> pool(PoolBuffer().data(), PoolBuffer().size());
        rapidjson::Document doc(kPooled ? &pool : nullptr);
        doc.SetObject();
        // Members and elements must be allocated from the document's own allocator, whether that
        // is the pool or its default one.
        auto& a = doc.GetAllocator();
        rapidjson::Value array(rapidjson::kArrayType);
        for (const Record& r : records)
        {
            rapidjson::Value v(rapidjson::kObjectType);
            v.AddMember("id", r.id, a);
            v.AddMember("flags", r.flags, a);
            // Widened to double, a float is printed with a double's digits: 0.37f comes out as
            // about 0.3700000048.
            v.AddMember("weight", static_cast<double>(r.weight), a);
            v.AddMember("score", r.score, a);
            // Passing the allocator makes the value copy the name, while the literal keys are only
            // referenced.
            v.AddMember("name", rapidjson::Value(r.name.c_str(), static_cast<rapidjson::SizeType>(r.name.size()), a),
                        a);
            rapidjson::Value p(rapidjson::kObjectType);
            p.AddMember("x", static_cast<double>(r.position.x), a);
            p.AddMember("y", static_cast<double>(r.position.y), a);
            p.AddMember("z", static_cast<double>(r.position.z), a);
            // AddMember moves the value and leaves p null, so its members have to be added before
            // this line. The same holds for tags, v and array.
            v.AddMember("position", p, a);
            rapidjson::Value tags(rapidjson::kArrayType);
            for (int32_t t : r.tags)
                tags.PushBack(t, a);
            v.AddMember("tags", tags, a);
            array.PushBack(v, a);
        }
        doc.AddMember("records", array, a);
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        // The rate is based on the peer's own output length, which may differ from that of Text().
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
} // namespace

BENCHMARK(OursRead)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PeerRead, false)->Name("PeerRead")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PeerRead, true)->Name("PeerReadPooled")->Unit(benchmark::kMillisecond);
BENCHMARK(OursWrite)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PeerWrite, false)->Name("PeerWrite")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(PeerWrite, true)->Name("PeerWritePooled")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
