#include "game/core/data/MasterDataManager.h"

#include "System/Collections/Generic/Dictionary.h"
#include "System/IO/File.h"
#include "System/Number.h"
#include "System/Runtime/Serialization/BinaryObjectSerializer.h"
#include "game/core/EngineApi.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

#include <unistd.h>

using System::String;
using System::IO::File;
using System::IO::FileAccess;
using System::IO::FileMode;
using System::IO::FileShare;
using System::Runtime::Serialization::BinaryObjectSerializer;

void MasterDataManager::ctor()
{
    databaseFileName = String::FromUtf8(kDatabaseFileName);
    cachePath = String::Concat(GameApi::StreamingAssetsPath(), ZSTR(u"/"), String::FromUtf8(kCacheFileName));
    LoadOrBuildCache();
}

Ref<MasterDataManager::TextList> MasterDataManager::GetRowWithId(int32_t id, Ref<Table> table)
{
    Ref<TextList> row = (*table)[id];
    auto out = zaltro::New<TextList>();
    out->Add(System::Int32::ToString(id));
    out->AddRange(row);
    return out;
}

Ref<System::Collections::Generic::List<int32_t>> MasterDataManager::FindRowIds(Ref<Table> table, int32_t index,
                                                                               Ref<String> text)
{
    auto ids = zaltro::New<System::Collections::Generic::List<int32_t>>();
    for (int32_t id = 0; id < table->get_Length(); ++id)
    {
        TextList* row = table->Data()[id].get();
        if (!row || index < 0 || index >= row->Count())
            continue;
        Ref<String> cell = (*row)[index];
        if (String::IsNullOrEmpty(cell))
            continue;
        if (String::CompareOrdinal(cell, text) == 0)
            ids->Add(id);
    }
    return ids;
}

void MasterDataManager::LoadOrBuildCache()
{
    if (File::Exists(cachePath))
    {
        // A cache that does not read back raises out of here: it is never
        // silently replaced, so a damaged install shows up at start-up.
        tables = ReadCache();
        return;
    }
    GameApi::Log("Building the master tables from the database");
    LoadAllTables();
    // The tables are built; a cache that cannot be written raises, so a
    // read-only install is reported rather than rebuilt on every start.
    WriteCache();
}

Ref<MasterTables> MasterDataManager::ReadCache()
{
    Ref<System::IO::FileStream> stream = File::Open(cachePath, FileMode::Open, FileAccess::Read, FileShare::Read);
    Ref<System::Object> root;
    try
    {
        root = zaltro::New<BinaryObjectSerializer>()->Deserialize(stream);
    }
    catch (...)
    {
        stream->Close();
        throw;
    }
    stream->Close();
    Ref<MasterTables> read = zaltro::Cast<MasterTables>(root);
    // Every getter indexes a table by the ids its readers know; a table of
    // another length is a cache of another build.
    if (read.get() == nullptr || !read->HasExpectedShape())
        zaltro::Throw<System::Runtime::Serialization::SerializationException>(
            u"The master-data cache holds tables of another size");
    return read;
}

void MasterDataManager::ShareEqualTexts()
{
    // Cells holding equal texts are made to hold one text object: the
    // serializer writes an object once and refers to it after, so the cache
    // stores each distinct text once and reading it makes one text per
    // distinct text rather than one per cell (most cells repeat a few values).
    auto first = zaltro::New<System::Collections::Generic::Dictionary<Ref<String>, Ref<String>>>();
    for (const MasterTables::Shape& shape : MasterTables::kShapes)
    {
        Table* table = (tables.get()->*shape.field).get();
        if (table == nullptr)
            continue;
        for (int32_t id = 0; id < table->get_Length(); ++id)
        {
            TextList* row = table->Data()[id].get();
            if (row == nullptr)
                continue;
            for (int32_t c = 0; c < row->Count(); ++c)
            {
                Ref<String> cell = (*row)[c];
                if (cell.get() == nullptr)
                    continue;
                Ref<String> shared;
                if (first->TryGetValue(cell, shared))
                    (*row)[c] = shared;
                else
                    first->Add(cell, cell);
            }
        }
    }
}

void MasterDataManager::WriteCache()
{
    ShareEqualTexts();
    // Written beside the cache and moved into place, so a reader never meets
    // half a file. The temporary name is this process's own: players that
    // start together on one install each build the tables, and a shared name
    // would let one move another's file away half written.
    Ref<String> temporary =
        String::Concat(cachePath, ZSTR(u".tmp"), System::Int32::ToString(static_cast<int32_t>(::getpid())));
    auto stream = File::Create(temporary);
    try
    {
        zaltro::New<BinaryObjectSerializer>()->Serialize(stream, tables);
        stream->Flush();
        stream->Close();
    }
    catch (...)
    {
        stream->Close();
        File::Delete(temporary);
        throw;
    }
    // A cache that another run moved into place meanwhile came from the same
    // database: it is kept, and so are the tables this run built.
    if (!File::Exists(cachePath))
    {
        try
        {
            File::Move(temporary, cachePath);
            GameApi::Log("Master data cache written");
            return;
        }
        catch (...)
        {
            if (!File::Exists(cachePath))
            {
                File::Delete(temporary);
                throw;
            }
        }
    }
    File::Delete(temporary);
    GameApi::Log("Master data cache written by another run");
}

void MasterDataManager::LoadAllTables()
{
    OpenDatabase();
    tables = zaltro::New<MasterTables>();
    try
    {
        for (const MasterTables::Shape& shape : MasterTables::kShapes)
            LoadTable(shape);
    }
    catch (...)
    {
        CloseDatabase();
        throw;
    }
    CloseDatabase();
}

void MasterDataManager::LoadTable(const MasterTables::Shape& shape)
{
    Ref<String> name = String::FromUtf8(shape.name);
    Ref<System::Data::DataTable> result = QueryTable(name);
    auto table = Table::New(shape.capacity);
    (tables.get()->*shape.field) = table;
    auto rows = result->get_Rows();
    for (int32_t r = 0; r < rows->Count(); ++r)
    {
        Ref<System::Data::DataRow> row = (*rows)[r];
        int32_t columns = row->_items->get_Length();
        auto cells = zaltro::New<TextList>(columns > 1 ? columns - 1 : 0);
        for (int32_t c = 1; c < columns; ++c)
            cells->Add(Zaltro::Data::Sqlite::CellText(row->get_Item(c)));
        // A row without a decimal id raises the parse error and one at or
        // past the capacity the index error: either aborts the load, since a
        // table with a row missing would fail far from its cause.
        int32_t id = System::Int32::Parse(Zaltro::Data::Sqlite::CellText(row->get_Item(0)));
        if (id < 0)
            continue;
        (*table)[id] = cells;
    }
}

void MasterDataManager::OpenDatabase()
{
    Ref<String> connection =
        String::Concat(ZSTR(u"Data Source="), GameApi::DataPath(), String::Concat(ZSTR(u"/"), databaseFileName));
    database = zaltro::New<SqliteDatabase>(connection);
}

Ref<System::Data::DataTable> MasterDataManager::QueryTable(Ref<String> name)
{
    return database->Query(name);
}

void MasterDataManager::CloseDatabase()
{
    if (database.get())
        database->Close();
    database = nullptr;
}

ZALTRO_CLASS(MasterDataManager, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using M = MasterDataManager;
    c.Field("databaseFileName", &M::databaseFileName).Private();
    c.Field("database", &M::database).Private();
    c.Field("cachePath", &M::cachePath).Private();
    c.Field("tables", &M::tables).Private();
    c.Ctor<&M::ctor>();
}
