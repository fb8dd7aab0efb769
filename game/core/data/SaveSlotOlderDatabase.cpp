// SaveSlot: SQL-level operations on the kept older database. Names are quoted
// as identifiers and values travel as bound parameters.

#include "System/Number.h"
#include "game/core/data/SaveSlot.h"

using System::String;
using Zaltro::Data::Sqlite::CellText;
using Zaltro::Data::Sqlite::SqliteDataReader;

namespace
{
std::string Q(const Ref<String>& name)
{
    return SqliteDatabase::QuoteName(name);
}
std::string Key()
{
    return SqliteDatabase::QuoteName(String::FromUtf8(SaveSlot::kKeyColumn));
}
Ref<String> Decimal(int32_t v)
{
    return System::Int32::ToString(v);
}
// Comparisons of GetIdsCompared and GetIdsBetween.
constexpr const char* kFirstComparison = " >= ";
constexpr const char* kSecondComparison = " <= ";
// A cell that is not text is written as a floating-point number.
Ref<String> TextOf(const Ref<SqliteDataReader>& reader, int32_t column)
{
    Ref<System::Object> value = reader->GetValue(column);
    if (zaltro::IsInst<String>(value).get() || !value.get())
        return CellText(value);
    return System::Double::ToString(reader->GetDouble(column));
}
} // namespace

Ref<SqliteDataReader> SaveSlot::RunOlder(const std::string& sql, const zaltro::RootVector<Ref<String>>& values)
{
    return olderDatabase->Run(sql, values, true);
}

// Reads column 0 of every row. A null reader gives an empty list, so callers need no check of
// their own.
Ref<SaveSlot::IntList> SaveSlot::ReadIntColumn(const Ref<SqliteDataReader>& reader)
{
    auto out = zaltro::New<IntList>();
    while (reader.get() && reader->Read())
        out->Add(reader->GetInt32(0));
    return out;
}

// Returns 0 when no row has the id, which a caller cannot tell from a stored 0.
int32_t SaveSlot::GetValueById(Ref<String> table, Ref<String> column, int32_t id)
{
    auto reader = RunOlder("SELECT " + Q(column) + " FROM " + Q(table) + " WHERE " + Key() + " = @p0", {Decimal(id)});
    return reader.get() && reader->Read() ? reader->GetInt32(0) : 0;
}

Ref<SaveSlot::IntList> SaveSlot::GetIdsWhere(Ref<String> table, Ref<String> column, Ref<String> value)
{
    return ReadIntColumn(RunOlder("SELECT " + Key() + " FROM " + Q(table) + " WHERE " + Q(column) + " = @p0", {value}));
}

Ref<SaveSlot::IntList> SaveSlot::GetValuesWhere(Ref<String> table, Ref<String> selected, Ref<String> column,
                                                Ref<String> value)
{
    return ReadIntColumn(
        RunOlder("SELECT " + Q(selected) + " FROM " + Q(table) + " WHERE " + Q(column) + " = @p0", {value}));
}

// The comparison is "at least": value 5 finds 5 and above. On an INTEGER column SQLite compares
// number-like values as numbers, so 10 ranks above 9; on a TEXT column it compares character by
// character.
Ref<SaveSlot::IntList> SaveSlot::GetIdsCompared(Ref<String> table, Ref<String> column, Ref<String> value)
{
    return ReadIntColumn(
        RunOlder("SELECT " + Key() + " FROM " + Q(table) + " WHERE " + Q(column) + kFirstComparison + "@p0", {value}));
}

// Both ends count: 3 and 5 find 3, 4 and 5. The bounds are not swapped, so a first value above the
// second finds nothing.
Ref<SaveSlot::IntList> SaveSlot::GetIdsBetween(Ref<String> table, Ref<String> column, Ref<String> first,
                                               Ref<String> second)
{
    return ReadIntColumn(RunOlder("SELECT " + Key() + " FROM " + Q(table) + " WHERE " + Q(column) + kFirstComparison +
                                      "@p0 AND " + Q(column) + kSecondComparison + "@p1",
                                  {first, second}));
}

void SaveSlot::SetNumberById(Ref<String> table, Ref<String> column, int32_t id, int32_t value)
{
    SetValueById(table, column, id, Decimal(value));
}

// An id that is not in the table changes nothing and raises no error, since an UPDATE that matches
// no row is still valid; it never inserts one.
void SaveSlot::SetValueById(Ref<String> table, Ref<String> column, int32_t id, Ref<String> value)
{
    RunOlder("UPDATE " + Q(table) + " SET " + Q(column) + " = @p0 WHERE " + Key() + " = @p1", {value, Decimal(id)});
}

void SaveSlot::SetColumnsById(Ref<String> table, Ref<Texts> columns, Ref<Texts> values, int32_t id)
{
    olderDatabase->UpdateWhere(table, columns, values, String::FromUtf8(kKeyColumn), Decimal(id));
}

// Takes no value: UpdateFixedWhere decides what is written. The single column is wrapped in an
// array so that both forms share one path.
void SaveSlot::SetFixedById(Ref<String> table, Ref<String> column, int32_t id)
{
    auto columns = Texts::New(1);
    columns->Data()[0] = column;
    SetFixedColumnsById(table, columns, id);
}

void SaveSlot::SetFixedColumnsById(Ref<String> table, Ref<Texts> columns, int32_t id)
{
    olderDatabase->UpdateFixedWhere(table, columns, String::FromUtf8(kKeyColumn), Decimal(id));
}

// There is no ORDER BY, so SQLite does not promise that this is the smallest id. An empty table
// gives 0, the same as a first row with id 0.
int32_t SaveSlot::GetFirstId(Ref<String> table)
{
    auto reader = RunOlder("SELECT " + Key() + " FROM " + Q(table) + " LIMIT 1", {});
    return reader.get() && reader->Read() ? reader->GetInt32(0) : 0;
}

int32_t SaveSlot::GetFirstValue(Ref<String> table, Ref<String> column)
{
    auto reader = RunOlder("SELECT " + Q(column) + " FROM " + Q(table) + " LIMIT 1", {});
    return reader.get() && reader->Read() ? reader->GetInt32(0) : 0;
}

// SQL aggregates such as MAX or SUM return one row holding NULL when there is nothing to
// aggregate, so a successful Read is not enough; the null check turns that case into 0.
int32_t SaveSlot::GetAggregate(Ref<String> table, Ref<String> column)
{
    auto reader = olderDatabase->SelectAggregate(table, column);
    return reader.get() && reader->Read() && !reader->IsDBNull(0) ? reader->GetInt32(0) : 0;
}

bool SaveSlot::HasId(Ref<String> table, int32_t id)
{
    auto reader = RunOlder("SELECT " + Key() + " FROM " + Q(table) + " WHERE " + Key() + " = @p0", {Decimal(id)});
    return reader.get() && reader->Read() && reader->GetInt32(0) != 0;
}

// A missing row counts as not set. If several rows share the id, the last one read decides.
bool SaveSlot::IsSetById(Ref<String> table, Ref<String> column, int32_t id)
{
    auto reader = RunOlder("SELECT " + Q(column) + " FROM " + Q(table) + " WHERE " + Key() + " = @p0", {Decimal(id)});
    int32_t last = 0;
    while (reader.get() && reader->Read())
        last = reader->GetInt32(0);
    return last != 0;
}

void SaveSlot::DeleteById(Ref<String> table, int32_t id)
{
    RunOlder("DELETE FROM " + Q(table) + " WHERE " + Key() + " = @p0", {Decimal(id)});
}

// The values carry no column names, so they follow the table's column order with the key first, as
// in the rows WriteAllTables inserts.
void SaveSlot::InsertRow(Ref<String> table, Ref<Texts> values)
{
    olderDatabase->InsertInto(table, values);
}

// Names only the key column; the others take their SQL defaults.
void SaveSlot::InsertId(Ref<String> table, int32_t id)
{
    RunOlder("INSERT INTO " + Q(table) + " (" + Key() + ") VALUES (@p0)", {Decimal(id)});
}

void SaveSlot::ClearTable(Ref<String> table)
{
    olderDatabase->DeleteContents(table);
}

// Builds one bound comparison per id: ids 4 and 9 give id = @p0 OR id = @p1. The texts come in the
// database's order, unknown ids are left out and a repeated id adds nothing, so the result cannot
// be matched to `ids` by index.
Ref<SaveSlot::TextList> SaveSlot::GetTextsForIds(Ref<String> table, Ref<String> column, Ref<IntList> ids)
{
    std::string sql = "SELECT " + Q(column) + " FROM " + Q(table) + " WHERE ";
    zaltro::RootVector<Ref<String>> bound;
    for (int32_t i = 0; i < ids->Count(); ++i)
    {
        sql += (i > 0 ? " OR " : "") + Key() + " = @p" + std::to_string(i);
        bound.push_back(Decimal((*ids)[i]));
    }
    auto out = zaltro::New<TextList>();
    // With no ids the statement would end in a bare WHERE, which is not valid SQL, so it is not
    // run.
    if (bound.empty())
        return out;
    auto reader = RunOlder(sql, bound);
    while (reader.get() && reader->Read())
        out->Add(TextOf(reader, 0));
    return out;
}

// SQLite puts an added column after the existing ones, so the cell positions ReadAllTables uses
// stay valid, while the rows it copies whole grow by one text.
void SaveSlot::AddColumnToTable(Ref<String> table, Ref<String> column)
{
    olderDatabase->AddColumn(table, column, String::FromUtf8(kDefaultColumnType));
}

Ref<SaveSlot::TextList> SaveSlot::GetTableNames()
{
    auto out = zaltro::New<TextList>();
    auto reader = olderDatabase->ListTables();
    while (reader.get() && reader->Read())
        out->Add(TextOf(reader, 0));
    return out;
}

// The names are read into a list before any table is dropped. Dropping comes first, because
// WriteAllTables creates the same tables again and fills in the new-game rows.
void SaveSlot::ResetDatabase()
{
    olderDatabase->DropTables(GetTableNames());
    WriteAllTables();
}

// The reverse of the by-id reading in ReadAllTables: the array index is written as the id in front
// of the texts. Null entries get no row, so {null, [a, b]} gives the single row 1, a, b. Each row
// is a new list, which leaves the caller's entries unchanged.
void SaveSlot::WriteArrayTable(Ref<String> table, Ref<zaltro::Array<Ref<TextList>>> rows)
{
    auto list = zaltro::New<System::Collections::Generic::List<Ref<TextList>>>();
    for (int32_t i = 0; i < rows->get_Length(); ++i)
    {
        Ref<TextList> entry = rows->Data()[i];
        if (!entry.get())
            continue;
        auto row = zaltro::New<TextList>();
        row->Add(Decimal(i));
        row->AddRange(entry);
        list->Add(row);
    }
    olderDatabase->ReplaceRows(table, list);
}
