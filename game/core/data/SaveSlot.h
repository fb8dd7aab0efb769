#pragma once
// SaveSlot: one of the three save slots. Constructing it loads the slot file,
// converts the slot's older SQLite save once, or starts a new game. Saves go
// through a temporary file and a backup, so an interrupted save always leaves
// a complete save behind; a file that cannot be read is kept aside under its
// own name, never deleted.
//
// Sections: paths and the container folder; load and save; cloud bytes; the
// older database and its conversion (SaveSlotConversion.cpp); SQL-level
// operations on the older database (SaveSlotOlderDatabase.cpp).

#include <atomic>

#include "game/core/data/SaveTableRecord.h"
#include "game/core/data/SqliteDatabase.h"

class SaveSlot final : public System::Object
{
    ZALTRO_DECLARE(SaveSlot)
    using String = System::String;
    using TextList = SaveTableRecord::TextList;
    using IntList = System::Collections::Generic::List<int32_t>;
    using Texts = zaltro::Array<Ref<String>>;

    Ref<Texts> olderDatabaseNames;
    Ref<String> fileBaseName;
    Ref<SaveTableRecord> record;
    Ref<SqliteDatabase> olderDatabase;
    // Set while a save runs. The background save's thread clears it while the
    // main thread reads it, so every access goes through the atomic accessors
    // below; the field itself stays a plain bool (the metadata and the layout
    // are unchanged).
    bool saving;
    int32_t slotIndex;
    // The path a damaged slot file was moved to by the last load; null when
    // the load found nothing wrong. The game tells the player from it.
    Ref<String> damagedFile;
    // The bytes the background job writes (null between saves).
    Ref<zaltro::Array<uint8_t>> pendingBytes;

    void ctor(int32_t index);

    bool IsSaving() { return std::atomic_ref<bool>(saving).load(std::memory_order_acquire); }
    void SetSaving(bool value) { std::atomic_ref<bool>(saving).store(value, std::memory_order_release); }
    // Sets `saving`; false (nothing changed) when it was set already.
    bool TryBeginSaving()
    {
        bool expected = false;
        return std::atomic_ref<bool>(saving).compare_exchange_strong(expected, true, std::memory_order_acq_rel);
    }

    // ---- paths and the container folder
    static Ref<String> GetPath();
    static Ref<String> GetSharedContainerPath(Ref<String> groupIdentifier);
    Ref<String> SlotFilePath();
    Ref<String> TemporaryFilePath();
    Ref<String> BackupFilePath();
    Ref<String> OlderDatabasePath();

    // ---- load and save
    void Load();
    void Save();
    // The background save, in two halves: on the main thread the record is
    // serialized and `saving` set (false, with nothing set, when a save is
    // running or there is no container); the thread's job then writes those
    // bytes as Save does (temporary file, backup, rename) and clears `saving`.
    bool BeginBackgroundSave();
    void BackgroundJob();
    void DeleteSlotFile(int32_t index);
    Ref<String> GetSaveTimestamp();

    // ---- cloud bytes
    Ref<zaltro::Array<uint8_t>> ExportBytes();
    void ImportBytes(Ref<zaltro::Array<uint8_t>> bytes);

    // ---- the older database and its conversion
    void Convert();
    void OpenOlderDatabase();
    void ConnectOlderDatabase();
    void CreateOlderDatabase();
    void WriteAllTables();
    void CloseOlderDatabase();
    void ReadAllTables();
    Ref<System::Data::DataTable> QueryTable(Ref<String> table);
    Ref<TextList> GetRowById(Ref<String> table, int32_t id, int32_t columnCount);

    // ---- SQL-level operations on the older database
    int32_t GetValueById(Ref<String> table, Ref<String> column, int32_t id);
    Ref<IntList> GetIdsWhere(Ref<String> table, Ref<String> column, Ref<String> value);
    Ref<IntList> GetValuesWhere(Ref<String> table, Ref<String> selected, Ref<String> column, Ref<String> value);
    Ref<IntList> GetIdsCompared(Ref<String> table, Ref<String> column, Ref<String> value);
    Ref<IntList> GetIdsBetween(Ref<String> table, Ref<String> column, Ref<String> first, Ref<String> second);
    void SetNumberById(Ref<String> table, Ref<String> column, int32_t id, int32_t value);
    void SetValueById(Ref<String> table, Ref<String> column, int32_t id, Ref<String> value);
    void SetColumnsById(Ref<String> table, Ref<Texts> columns, Ref<Texts> values, int32_t id);
    void SetFixedById(Ref<String> table, Ref<String> column, int32_t id);
    void SetFixedColumnsById(Ref<String> table, Ref<Texts> columns, int32_t id);
    int32_t GetFirstId(Ref<String> table);
    int32_t GetFirstValue(Ref<String> table, Ref<String> column);
    int32_t GetAggregate(Ref<String> table, Ref<String> column);
    bool HasId(Ref<String> table, int32_t id);
    bool IsSetById(Ref<String> table, Ref<String> column, int32_t id);
    void DeleteById(Ref<String> table, int32_t id);
    void InsertRow(Ref<String> table, Ref<Texts> values);
    void InsertId(Ref<String> table, int32_t id);
    void ClearTable(Ref<String> table);
    Ref<TextList> GetTextsForIds(Ref<String> table, Ref<String> column, Ref<IntList> ids);
    void AddColumnToTable(Ref<String> table, Ref<String> column);
    Ref<TextList> GetTableNames();
    void ResetDatabase();
    void WriteArrayTable(Ref<String> table, Ref<zaltro::Array<Ref<TextList>>> rows);

    // Fixed literals shared with tests and tools.
    static constexpr const char* kGroupIdentifier = "group.orvex.sample";
    static constexpr const char* kFileBaseName = "save";
    static constexpr const char* kTemporarySuffix = ".tmp";
    static constexpr const char* kBackupSuffix = ".bak";
    static constexpr const char* kDamagedSuffix = ".damaged";
    static constexpr const char* kConversionPrefix = "save_converted_";
    static constexpr const char* kKeyColumn = "id";
    static constexpr const char* kDefaultColumnType = "INTEGER";
    static constexpr const char* kTextColumnType = "TEXT";
    // The sixteen older tables in creation order.
    static const char* const kOlderTables[16];
    // Column names after the key, in order, of older table `table` (0-based).
    static std::vector<std::string> OlderColumns(int32_t table);

private:
    static_assert(std::atomic_ref<bool>::required_alignment == alignof(bool));
    // The temporary file, backup and rename of a save: the bytes given, or
    // the record serialized into the file; `saving` is cleared at the end.
    void WriteSlotFile(Ref<zaltro::Array<uint8_t>> bytes);
    // Puts the files of an interrupted save in order: a slot file is always
    // complete (it only ever appears by a rename of a finished temporary), so
    // with one present a leftover backup or temporary goes; without one, the
    // backup is the last complete save and comes back.
    void RecoverInterruptedSave();
    // Moves an unreadable slot file to a name no other file has; returns it.
    Ref<String> SetAside(Ref<String> path);
    void RestoreBackup();
    Ref<String> ConversionKey();
    // False, after an error line, when there is no container folder.
    bool HasContainer();
    // Runs a statement on the older database with bound values.
    Ref<Zaltro::Data::Sqlite::SqliteDataReader> RunOlder(const std::string& sql,
                                                         const zaltro::RootVector<Ref<String>>& values);
    Ref<IntList> ReadIntColumn(const Ref<Zaltro::Data::Sqlite::SqliteDataReader>& reader);
};
