// SaveSlot: the older per-slot SQLite save, its layout and its one-time
// conversion into a SaveTableRecord.

#include "System/IO/File.h"
#include "System/Number.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "zaltro/exception.h"

using System::String;
using Zaltro::Data::Sqlite::CellText;

// The position in this list is the table number used as a bare index by OlderColumns,
// WriteAllTables and ReadAllTables: 3 is "queues", 12 "members", 15 "status". Reordering the names
// would give tables the wrong columns and send their rows to the wrong record fields.
const char* const SaveSlot::kOlderTables[16] = {"areas",     "seen",     "tabs",    "queues", "unlocks", "units",
                                                "equipment", "entries",  "grid",    "stock",  "notices", "facilities",
                                                "members",   "counters", "studies", "status"};

namespace
{
// Column names built here follow the game's current kind names. Only creating a table depends on
// them: ReadAllTables goes by cell position, so a database created under other kind names still
// reads the same.
std::string Kind(int32_t k)
{
    return zaltro::ToUtf8((*GameState::KindNames())[k]);
}
// Both ends are included: "found" from 0 to 13 gives fourteen names, found0 to found13.
std::vector<std::string> Numbered(const std::string& stem, int32_t from, int32_t to)
{
    std::vector<std::string> out;
    for (int32_t i = from; i <= to; ++i)
        out.push_back(stem + std::to_string(i));
    return out;
}
void Append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}
std::vector<std::string> EntryColumns()
{
    return {"kind", "grade", "label", "valueA", "valueB", Kind(3), "valueC", "valueD", "maker", "price"};
}
Ref<zaltro::Array<Ref<String>>> ToTexts(const std::vector<std::string>& names)
{
    auto out = zaltro::Array<Ref<String>>::New(int64_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        out->Data()[i] = String::FromUtf8(names[i]);
    return out;
}
int32_t ParseInt(const Ref<String>& text)
{
    return System::Int32::Parse(text);
}
} // namespace

// The order of the names is the cell order ReadAllTables relies on, with the key in front as cell
// 0. A name inserted in the middle shifts every later cell. A table number outside 0 to 15 gives
// an empty list.
std::vector<std::string> SaveSlot::OlderColumns(int32_t table)
{
    std::vector<std::string> c;
    switch (table)
    {
    case 0:
        c = {"runs"};
        Append(c, Numbered("found", 0, 13));
        Append(c, Numbered("met", 0, 4));
        Append(c, {"cleared", "best"});
        break;
    case 1:
        c = {"seen"};
        break;
    case 2:
        c = {Kind(0), Kind(1), Kind(2), Kind(3)};
        break;
    case 3:
        // The kind is the outer loop, so the four numbered columns of one kind stand together. 4
        // kinds times 4 gives 16 columns, 17 cells with the key.
        for (int32_t k = 0; k < 4; ++k)
            Append(c, Numbered(Kind(k), 0, 3));
        break;
    case 4:
        c = Numbered("q", 0, 7);
        break;
    case 5:
        c = {"seen", "first", "second", "third"};
        break;
    case 6:
    case 7:
        c = EntryColumns();
        break;
    case 8:
        c = EntryColumns();
        c.push_back("active");
        break;
    case 9:
        c = {"count"};
        break;
    case 10:
        c = {"state"};
        break;
    case 11:
        for (int32_t k = 0; k < 6; ++k)
            c.push_back(Kind(k));
        for (int32_t k = 0; k < 5; ++k)
            c.push_back(Kind(k) + "_worker");
        Append(c, {"supply", "refill"});
        break;
    case 12:
        c = {"name"};
        for (int32_t s = 0; s < 6; ++s)
            Append(c, {"level" + std::to_string(s), "growth" + std::to_string(s)});
        Append(c, Numbered("technique", 0, 4));
        c.push_back("open");
        break;
    case 13:
    case 14:
        // The stem is the name of table 12, so the columns are members0 to members57, 58 in all.
        // Renaming that table would rename these columns too.
        c = Numbered(kOlderTables[12], 0, 57);
        break;
    case 15:
        // valueE stands before valueD here. With the key as cell 0, valueE is cell 7 and valueD
        // cell 8, and ReadAllTables picks them by those numbers.
        c = {"label", "step", "money", "valueA", "valueB", "valueC", "valueE", "valueD"};
        Append(c, Numbered("intsA", 0, 7));
        Append(c, Numbered("intsB", 0, 5));
        Append(c, Numbered("intsC", 0, 7));
        break;
    default:
        break;
    }
    return c;
}

// Reads the whole older database into a new record, closes the database, and only then saves the
// record as a slot file. The conversion marker is cleared last, after the file is seen on disk.
void SaveSlot::Convert()
{
    GameApi::Log(String::Concat(ZSTR(u"Converting the older save of slot "), System::Int32::ToString(slotIndex)));
    OpenOlderDatabase();
    try
    {
        ReadAllTables();
    }
    catch (...)
    {
        // The older database is only read: it stays as it was, and the
        // conversion runs again at the next load.
        CloseOlderDatabase();
        throw;
    }
    CloseOlderDatabase();
    Save();
    // The slot counts as converted only once its file holds the record: a
    // failed save leaves the marker unset, so the next load converts again
    // instead of starting a new game over the older save.
    if (!System::IO::File::Exists(SlotFilePath()))
    {
        GameApi::LogError(String::Concat(ZSTR(u"The converted save of slot "), System::Int32::ToString(slotIndex),
                                         ZSTR(u" could not be written; the older save is kept for the next start")));
        return;
    }
    GameApi::Log(String::Concat(ZSTR(u"Converted the older save of slot "), System::Int32::ToString(slotIndex)));
    GameApi::PrefsSetInt(ConversionKey(), 0);
    GameApi::Log(record->slotLabel);
}

// With no older file, a database holding a new game's rows is created, so the read that follows
// finds every table and the status row present.
void SaveSlot::OpenOlderDatabase()
{
    if (System::IO::File::Exists(OlderDatabasePath()))
        ConnectOlderDatabase();
    else
        CreateOlderDatabase();
}

void SaveSlot::ConnectOlderDatabase()
{
    Ref<String> connection = String::Concat(ZSTR(u"Data Source="), OlderDatabasePath());
    try
    {
        olderDatabase = zaltro::New<SqliteDatabase>(connection);
    }
    catch (const zaltro::ManagedException&)
    {
        // The first failure closes whatever connection is still held and tries once more. A second
        // failure is not caught here and reaches the caller.
        CloseOlderDatabase();
        olderDatabase = zaltro::New<SqliteDatabase>(connection);
    }
}

void SaveSlot::CreateOlderDatabase()
{
    olderDatabase = zaltro::New<SqliteDatabase>(String::Concat(ZSTR(u"Data Source="), OlderDatabasePath()));
    WriteAllTables();
}

// Creates the sixteen tables with the key as first column, then the only rows a new game starts
// with: eleven in "queues" and one in "status".
void SaveSlot::WriteAllTables()
{
    for (int32_t t = 0; t < 16; ++t)
    {
        std::vector<std::string> names = {kKeyColumn};
        Append(names, OlderColumns(t));
        std::vector<std::string> types(names.size(), kDefaultColumnType);
        // Index 0 is the key, so types[1] belongs to the "name" column of "members", the one
        // column declared as text.
        if (t == 12)
            types[1] = kTextColumnType;
        olderDatabase->CreateTable(String::FromUtf8(kOlderTables[t]), ToTexts(names), ToTexts(types));
        if (t == 3)
            for (int32_t id = 0; id <= 10; ++id)
            {
                std::vector<std::string> row(17, "0");
                row[0] = std::to_string(id);
                olderDatabase->InsertInto(String::FromUtf8(kOlderTables[3]), ToTexts(row));
            }
    }
    std::vector<std::string> status(31, "0");
    // Cells 17 to 22 are the six intsB columns: 1 key, 8 named columns and 8 intsA columns come
    // before them. They start at -1, as intsB does in a new SaveTableRecord.
    for (int32_t c = 17; c <= 22; ++c)
        status[size_t(c)] = "-1";
    Ref<String> table = String::FromUtf8(kOlderTables[15]);
    olderDatabase->InsertInto(table, ToTexts(status));
    olderDatabase->UpdateFixedWhere(table, ToTexts({OlderColumns(15)[0]}), String::FromUtf8(kKeyColumn), ZSTR(u"0"));
}

// Can be called with no database open, and a managed exception from closing is swallowed, so it
// cannot hide the error being handled in Convert. The reference is kept, so olderDatabase is not
// null afterwards.
void SaveSlot::CloseOlderDatabase()
{
    try
    {
        if (olderDatabase.get())
            olderDatabase->Close();
    }
    catch (const zaltro::ManagedException&)
    {
    }
}

Ref<System::Data::DataTable> SaveSlot::QueryTable(Ref<String> table)
{
    return olderDatabase->Query(table);
}

// Returns the row's cells as texts with the id still at index 0, unlike the rows ReadAllTables
// stores, which drop it. An id that is not in the table gives an empty list.
Ref<SaveSlot::TextList> SaveSlot::GetRowById(Ref<String> table, int32_t id, int32_t columnCount)
{
    auto reader = olderDatabase->Run("SELECT * FROM " + SqliteDatabase::QuoteName(table) + " WHERE " +
                                         SqliteDatabase::QuoteName(String::FromUtf8(kKeyColumn)) + " = @p0",
                                     {System::Int32::ToString(id)}, false);
    auto out = zaltro::New<TextList>();
    while (reader->Read())
        for (int32_t c = 0; c < columnCount && c < reader->get_FieldCount(); ++c)
            out->Add(CellText(reader->GetValue(c)));
    return out;
}

// Replaces the record before the first query, so a failure midway leaves it partly filled; Convert
// then rethrows without saving it. achievementFlags and guideOff have no older table and keep
// their new-game values.
void SaveSlot::ReadAllTables()
{
    record = zaltro::New<SaveTableRecord>();
    SaveTableRecord* r = record.get();
    auto table = [&](int32_t t) { return QueryTable(String::FromUtf8(kOlderTables[t])); };
    auto cell = [](const Ref<System::Data::DataRow>& row, int32_t c) { return CellText(row->get_Item(c)); };
    // Reads a table's rows into an array by id: cells 1.. as texts.
    auto byId = [&](int32_t t, const Ref<SaveTableRecord::Rows>& into)
    {
        auto rows = table(t)->get_Rows();
        for (int32_t i = 0; i < rows->Count(); ++i)
        {
            Ref<System::Data::DataRow> row = (*rows)[i];
            auto list = zaltro::New<TextList>();
            // The id becomes the array index and is left out of the list, so column c ends up at c
            // - 1. A "grid" row with id 7 becomes state50[7], its "kind" at index 0. Ids without a
            // row stay null.
            for (int32_t c = 1; c < row->_items->get_Length(); ++c)
                list->Add(cell(row, c));
            (*into)[ParseInt(cell(row, 0))] = list;
        }
    };
    // (id, value) pairs into a fresh array of 1002; values below 1 become 0.
    auto counts = [&](int32_t t)
    {
        auto out = SaveTableRecord::Ints::New(1002);
        auto rows = table(t)->get_Rows();
        for (int32_t i = 0; i < rows->Count(); ++i)
        {
            Ref<System::Data::DataRow> row = (*rows)[i];
            (*out)[ParseInt(cell(row, 0))] = ParseInt(cell(row, 1));
        }
        for (int32_t& v : *out)
            if (v < 1)
                v = 0;
        return out;
    };

    r->counts1002 = counts(9);

    Ref<String> status = String::FromUtf8(kOlderTables[15]);
    // 31 cells are the key and the 30 columns of OlderColumns(15). The indexes below count from
    // the key: 1 label, 2 step, 3 money.
    Ref<TextList> s = GetRowById(status, 0, 31);
    r->money = ParseInt((*s)[3]);
    r->storyStep = ParseInt((*s)[2]);
    r->valueA = ParseInt((*s)[4]);
    r->valueB = ParseInt((*s)[5]);
    r->valueC = ParseInt((*s)[6]);
    r->valueD = ParseInt((*s)[8]);
    r->valueE = ParseInt((*s)[7]);
    r->intsA = SaveTableRecord::Ints::New(8);
    for (int32_t i = 0; i < 8; ++i)
        r->intsA->Data()[i] = ParseInt((*s)[9 + i]);
    r->intsB = SaveTableRecord::Ints::New(6);
    for (int32_t i = 0; i < 6; ++i)
        r->intsB->Data()[i] = ParseInt((*s)[17 + i]);
    r->intsC = SaveTableRecord::Ints::New(8);
    for (int32_t i = 0; i < 8; ++i)
        r->intsC->Data()[i] = ParseInt((*s)[23 + i]);
    auto statusRows = QueryTable(status)->get_Rows();
    r->slotLabel = cell((*statusRows)[0], 1);

    // These rows are appended in query order and their ids dropped, so gaps close: rows with ids 3
    // and 9 become entries 0 and 1.
    auto listRows = table(7)->get_Rows();
    for (int32_t i = 0; i < listRows->Count(); ++i)
    {
        Ref<System::Data::DataRow> row = (*listRows)[i];
        auto list = zaltro::New<TextList>();
        for (int32_t c = 1; c < row->_items->get_Length(); ++c)
            list->Add(cell(row, c));
        r->stateList->Add(list);
    }
    byId(6, r->state290);
    byId(8, r->state50);
    byId(3, r->state11);
    byId(12, r->state60);
    byId(13, r->state300b);
    byId(14, r->state600);
    byId(0, r->state40);

    r->flags1001 = SaveTableRecord::Flags::New(1001);
    auto seen = table(1)->get_Rows();
    // A row's presence is the mark: its id is set to true and its "seen" cell is not read.
    for (int32_t i = 0; i < seen->Count(); ++i)
        (*r->flags1001)[ParseInt(cell((*seen)[i], 0))] = true;

    byId(2, r->state15);
    byId(4, r->state20);
    byId(5, r->state300a);
    // This array is 1002 long, not the 350 of a new game. IsComplete accepts it because it only
    // asks for a minimum length.
    r->counts350 = counts(10);
    byId(11, r->state4);
}
