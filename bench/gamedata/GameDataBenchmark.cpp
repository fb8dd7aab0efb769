// The game's data layer against plain file calls on the same bytes, in one run:
// the master tables from the database and from the cache, and a full save
// slot saved (temporary file, backup, fsync, renames) and loaded.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "System/Number.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/game/FakeEngine.h"
#include "tools/masterdb/MasterDatabase.h"

using gametest::FakeEngine;

namespace
{
struct Setup
{
    gametest::TempDir dir;
    Setup()
    {
        FakeEngine::Reset();
        FakeEngine::dataPath = FakeEngine::streamingAssetsPath = FakeEngine::containerPath = dir.Path();
        std::vector<masterdb::Table> tables;
        std::string error;
        if (!masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error) ||
            !masterdb::WriteDatabase(dir / "master.db", tables, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        zaltro::New<MasterDataManager>(); // writes the cache
    }
};
Setup& Fixture()
{
    static Setup setup;
    return setup;
}

std::vector<char> ReadPlain(const std::string& path)
{
    std::vector<char> bytes;
    int fd = ::open(path.c_str(), O_RDONLY);
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    ::close(fd);
    return bytes;
}

// A slot in the middle of a long game: every table filled.
void FillRecord(SaveTableRecord* r)
{
    auto row = [](int cells, int seed)
    {
        auto list = zaltro::New<SaveTableRecord::TextList>(cells);
        for (int c = 0; c < cells; ++c)
            list->Add(System::Int32::ToString((seed * 31 + c * 7) % 1000));
        return list;
    };
    struct Table
    {
        Ref<SaveTableRecord::Rows> rows;
        int cells;
    };
    for (Table t : {Table{r->state40, 22}, Table{r->state15, 4}, Table{r->state20, 8}, Table{r->state300a, 4},
                    Table{r->state50, 11}, Table{r->state290, 10}, Table{r->state60, 19}, Table{r->state300b, 58},
                    Table{r->state600, 58}, Table{r->state4, 13}})
        for (int i = 0; i < t.rows->get_Length(); ++i)
            t.rows->Data()[i] = row(t.cells, i);
    for (int i = 0; i < 120; ++i)
        r->stateList->Add(row(10, i));
    for (int i = 0; i < 1002; ++i)
        r->counts1002->Data()[i] = i * 13 % 999;
    r->money = 123456;
    r->slotLabel = System::String::FromUtf8("Benchmark");
}

void BM_MasterFromDatabase(benchmark::State& state)
{
    Fixture();
    for (auto _ : state)
    {
        MasterDataManager* m = zaltro::AllocRaw<MasterDataManager>();
        m->databaseFileName = System::String::FromUtf8(MasterDataManager::kDatabaseFileName);
        m->LoadAllTables();
        benchmark::DoNotOptimize(m->tables.get());
    }
}
BENCHMARK(BM_MasterFromDatabase)->Unit(benchmark::kMillisecond);

void BM_MasterFromCache(benchmark::State& state)
{
    Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(zaltro::New<MasterDataManager>().get());
    FakeEngine::log.clear();
}
BENCHMARK(BM_MasterFromCache)->Unit(benchmark::kMillisecond);

void BM_PlainReadDatabaseBytes(benchmark::State& state)
{
    std::string path = Fixture().dir / "master.db";
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPlain(path).data());
}
BENCHMARK(BM_PlainReadDatabaseBytes)->Unit(benchmark::kMillisecond);

void BM_PlainReadCacheBytes(benchmark::State& state)
{
    std::string path = Fixture().dir / "master.cache";
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPlain(path).data());
}
BENCHMARK(BM_PlainReadCacheBytes)->Unit(benchmark::kMillisecond);

// A slot with a record of its own: the slot may have loaded an earlier run's
// file, and filling that one again would grow it from run to run.
Ref<SaveSlot> FilledSlot()
{
    Fixture();
    auto slot = zaltro::New<SaveSlot>(1);
    slot->record = zaltro::New<SaveTableRecord>();
    FillRecord(slot->record.get());
    return slot;
}

// The save file that the plain calls and the slot load read: written once
// when no earlier benchmark of this run wrote it (a filtered run).
std::string SavePath()
{
    std::string path = Fixture().dir / "save1";
    if (!std::filesystem::exists(path))
    {
        FilledSlot()->Save();
        FakeEngine::log.clear();
    }
    return path;
}

void BM_SlotSave(benchmark::State& state)
{
    auto slot = FilledSlot();
    for (auto _ : state)
    {
        slot->Save();
        FakeEngine::log.clear();
    }
    state.counters["bytes"] = double(std::filesystem::file_size(Fixture().dir / "save1"));
}
BENCHMARK(BM_SlotSave)->Unit(benchmark::kMillisecond);

// The same bytes through plain calls, made as durable as the slot's save:
// write a temporary, sync it and its folder, rename it over the target, sync
// the folder. The save syncs the file and the folder twice too (the folder
// after moving the old file to the backup and after moving the new one in).
void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(fd);
    ::close(fd);
}

void BM_PlainWriteWithFsync(benchmark::State& state)
{
    std::vector<char> bytes = ReadPlain(SavePath());
    std::string temporary = Fixture().dir / "plain.tmp", target = Fixture().dir / "plain";
    for (auto _ : state)
    {
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            state.SkipWithError("short write");
        ::fsync(fd);
        ::close(fd);
        SyncFolder(Fixture().dir.Path());
        ::rename(temporary.c_str(), target.c_str());
        SyncFolder(Fixture().dir.Path());
    }
}
BENCHMARK(BM_PlainWriteWithFsync)->Unit(benchmark::kMillisecond);

void BM_SlotLoad(benchmark::State& state)
{
    SavePath();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(zaltro::New<SaveSlot>(1).get());
        FakeEngine::log.clear();
    }
}
BENCHMARK(BM_SlotLoad)->Unit(benchmark::kMillisecond);

void BM_PlainReadSaveBytes(benchmark::State& state)
{
    std::string path = SavePath();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPlain(path).data());
}
BENCHMARK(BM_PlainReadSaveBytes)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
