// fuzz-libs: game_core
// fuzz-sources: tests/support/game/FakeEngine.cpp
// fuzz-seeds
// fuzz-covers: game/core/data platform/managed/corlib/BinaryObjectSerializer.cpp
// fuzz-covers: platform/managed/src/Registry.cpp
// A save slot file of arbitrary bytes: the serializer raises only its own
// exception, and the slot's loader always ends with a complete record,
// keeping an unreadable file aside instead of failing.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "System/Runtime/Serialization/BinaryObjectSerializer.h"
#include "fuzz/SeedCorpus.h"
#include "game/core/data/SaveSlot.h"
#include "tests/support/game/FakeEngine.h"

using System::Runtime::Serialization::BinaryObjectSerializer;
using System::Runtime::Serialization::SerializationException;

namespace
{
const gametest::TempDir& Folder()
{
    static gametest::TempDir dir;
    return dir;
}

std::string Bytes(SaveTableRecord* record)
{
    std::vector<uint8_t> bytes = BinaryObjectSerializer::ToBytes(record);
    return std::string(bytes.begin(), bytes.end());
}

void WriteSeeds(const char* dir)
{
    auto record = zaltro::New<SaveTableRecord>();
    WriteSeed(dir, 0, Bytes(record.get()));
    record->money = 99;
    record->slotLabel = System::String::FromUtf8("seed");
    auto row = zaltro::New<SaveTableRecord::TextList>();
    row->Add(System::String::FromUtf8("12"));
    (*record->state60)[0] = row;
    // The list holds the same row that state60 already points to, so this seed carries one object
    // reachable by two paths.
    record->stateList->Add(row);
    record->achievementFlags = nullptr;
    WriteSeed(dir, 1, Bytes(record.get()));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gametest::FakeEngine::Reset();
    gametest::FakeEngine::containerPath = Folder().Path();
    if (const char* dir = SeedFolderIfAsked())
    {
        WriteSeeds(dir);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        Ref<System::Object> root = BinaryObjectSerializer::FromBytes(data, size);
        // A root of another type gives a null record and is skipped. The result of IsComplete is
        // dropped, since bytes may decode to a record with gaps; the call only has to return.
        if (auto record = zaltro::IsInst<SaveTableRecord>(root); record.get())
            record->IsComplete();
    }
    catch (const zaltro::ManagedException& e)
    {
        // Any managed exception of another type aborts, which the fuzzer reports as a crash.
        if (!e.As<SerializationException>().get())
        {
            std::fprintf(stderr, "unexpected exception: %s\n", e.what());
            std::abort();
        }
    }

    // Clears whatever an earlier input left, including files set aside, so that each run starts
    // from one save0 alone. The folder is made again because opening a stream does not create
    // directories.
    std::filesystem::remove_all(Folder().Path());
    std::filesystem::create_directories(Folder().Path());
    {
        // The inner scope closes the stream, so the bytes are flushed before the slot loads them.
        std::ofstream out(Folder() / "save0", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    gametest::FakeEngine::log.clear();
    // Built outside the try block, so an exception from the loader ends the run instead of passing
    // as a refusal.
    auto slot = zaltro::New<SaveSlot>(0);
    if (!slot->record.get() || !slot->record->IsComplete())
        std::abort();
    return 0;
}
