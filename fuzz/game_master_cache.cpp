// fuzz-libs: game_core masterdb_writer
// fuzz-sources: tests/support/game/FakeEngine.cpp tests/support/game/MasterFixture.cpp
// fuzz-seeds
// fuzz-covers: game/core/data
// A master-data cache file of arbitrary bytes: the manager either reads all
// sixteen tables from it or refuses it with a managed exception out of its
// constructor; it never crashes and never keeps a cache of another shape.

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "fuzz/SeedCorpus.h"
#include "game/core/data/MasterDataManager.h"
#include "tests/support/game/FakeEngine.h"
#include "tests/support/game/MasterFixture.h"
#include "zaltro/exception.h"

namespace
{
const gametest::TempDir& Folder()
{
    static gametest::TempDir dir;
    return dir;
}
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gametest::FakeEngine::Reset();
    gametest::FakeEngine::dataPath = gametest::FakeEngine::streamingAssetsPath = Folder().Path();
    std::string error;
    if (!masterdb::WriteDatabase(Folder() / "master.db", gametest::SmallMasterTables(), error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    if (const char* dir = SeedFolderIfAsked())
    {
        zaltro::New<MasterDataManager>();
        WriteSeed(dir, 0, ReadAll(Folder() / "master.cache"));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(Folder() / "master.cache", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    gametest::FakeEngine::log.clear();
    try
    {
        auto manager = zaltro::New<MasterDataManager>();
        if (!manager->tables.get() || !manager->tables->HasExpectedShape())
            std::abort();
    }
    catch (const zaltro::ManagedException&)
    {
        // Refused, as a cache that does not read back must be.
    }
    return 0;
}
