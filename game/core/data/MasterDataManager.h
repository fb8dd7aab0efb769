#pragma once
// MasterDataManager: loads the master tables once per construction, from the
// binary cache file when there is one (a cache that does not read back
// raises), otherwise from the master-data database, after which it writes
// the cache.

#include "game/core/data/MasterTables.h"
#include "game/core/data/SqliteDatabase.h"

class MasterDataManager final : public System::Object
{
    ZALTRO_DECLARE(MasterDataManager)
    using String = System::String;
    using TextList = MasterTables::TextList;
    using Table = MasterTables::Table;

    Ref<String> databaseFileName;
    Ref<SqliteDatabase> database;
    Ref<String> cachePath;
    Ref<MasterTables> tables;

    void ctor();

    Ref<Table> GetRows1130() { return tables->rows1130; }
    Ref<Table> GetRows528() { return tables->rows528; }
    Ref<Table> GetTexts() { return tables->texts; }
    Ref<Table> GetRows18() { return tables->rows18; }
    Ref<Table> GetRows35() { return tables->rows35; }
    Ref<Table> GetRows278() { return tables->rows278; }
    Ref<Table> GetRows164() { return tables->rows164; }
    Ref<Table> GetRows59() { return tables->rows59; }
    Ref<Table> GetRows22() { return tables->rows22; }
    Ref<Table> GetRows8() { return tables->rows8; }
    Ref<Table> GetRows54() { return tables->rows54; }
    Ref<Table> GetRows309() { return tables->rows309; }
    Ref<Table> GetRows33() { return tables->rows33; }
    Ref<Table> GetRows69() { return tables->rows69; }
    Ref<Table> GetRows40() { return tables->rows40; }
    Ref<Table> GetRows131() { return tables->rows131; }

    // Rows by what they describe; a missing row raises the runtime's error.
    Ref<TextList> KindRow(int32_t kind) { return (*GetRows1130())[kind]; }
    Ref<TextList> OfferRow(int32_t row) { return (*GetRows8())[row]; }
    Ref<TextList> UpgradeRow(int32_t row) { return (*GetRows22())[row]; }
    Ref<TextList> TechniqueRow(int32_t id) { return (*GetRows528())[id]; }

    // The id in decimal followed by the row's cells: index k is database column k.
    static Ref<TextList> GetRowWithId(int32_t id, Ref<Table> table);
    // Ascending ids whose entry at `index` is present, not empty and equal to `text`.
    static Ref<System::Collections::Generic::List<int32_t>> FindRowIds(Ref<Table> table, int32_t index,
                                                                       Ref<String> text);

    // The file names, relative to the data and streaming-assets folders.
    static constexpr const char* kDatabaseFileName = "master.db";
    static constexpr const char* kCacheFileName = "master.cache";

    // Builds the tables from the database alone (the first-start path
    // without the cache write).
    void LoadAllTables();

private:
    void LoadOrBuildCache();
    // Reads the cache; one that does not read back as a full set of tables raises.
    Ref<MasterTables> ReadCache();
    void WriteCache();
    // Equal cell texts become one shared text object (the cache then stores each once).
    void ShareEqualTexts();
    void LoadTable(const MasterTables::Shape& shape);
    void OpenDatabase();
    Ref<System::Data::DataTable> QueryTable(Ref<String> name);
    void CloseDatabase();
};
