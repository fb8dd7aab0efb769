/*
 * Builds SQLite statements as text and runs them over the one connection the constructor opens.
 * Most statement methods put their text together from the shared fragments and hand it, with the
 * values to bind, to Run; Query goes its own way through a data adapter. Names, column types and
 * operators are checked while the text is being built, before Run is entered, so those errors
 * reach the caller even where Run swallows the database's own. ReplaceRows and DropTables have Run
 * rethrow instead, because they must roll back an open transaction. The latest command and reader
 * stay in fields until Close releases them.
 */
#include "game/core/data/SqliteDatabase.h"

#include <string>
#include <vector>

#include "game/core/EngineApi.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using namespace Zaltro::Data::Sqlite;
using System::String;

namespace
{
// Statement fragments.
constexpr const char* kSelectAll = "SELECT * FROM ";
constexpr const char* kCreate = "CREATE TABLE ";
constexpr const char* kInsert = "INSERT INTO ";
constexpr const char* kValues = " VALUES (";
constexpr const char* kUpdate = "UPDATE ";
constexpr const char* kSet = " SET ";
constexpr const char* kWhere = " WHERE ";
constexpr const char* kDelete = "DELETE FROM ";
constexpr const char* kList = ", ";
constexpr const char* kClose = ")";
constexpr const char* kOr = " OR ";
constexpr const char* kAnd = " AND ";
// What UpdateFixedWhere writes: the label column of a fresh status row starts empty.
constexpr const char* kFixedAssignment = " = ''";
constexpr const char* kAggregate = "SELECT MAX(";
constexpr const char* kListTables = "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name";
// Paired with kBatchClose around several statements sent as one text. If one of them fails, COMMIT
// is not reached and the transaction stays open until kRecovery ends it.
constexpr const char* kBatchOpen = "BEGIN TRANSACTION;\n";
constexpr const char* kBatchClose = "COMMIT;";
constexpr const char* kRecovery = "ROLLBACK;";

// Being noreturn lets CheckedOperator end on this call without a return statement after it.
[[noreturn]] void RaiseDb(const char16_t* message)
{
    zaltro::Throw<SqliteException>(message);
}

// Run names its parameters through this same function, so a builder's placeholder number must
// equal the value's index in the list it passes.
std::string Param(size_t i)
{
    return "@p" + std::to_string(i);
}

int32_t Len(const Ref<zaltro::Array<Ref<String>>>& a)
{
    return a->get_Length();
}

// Comparison operators a caller may name; anything else would be SQL text.
std::string CheckedOperator(const Ref<String>& op)
{
    // The match is exact and case-sensitive: "LIKE" passes, while "like" or "= " raises.
    static const char* const kAllowed[] = {"=", "==", "!=", "<>", "<", "<=", ">", ">=", "LIKE"};
    std::string text = zaltro::ToUtf8(op);
    for (const char* allowed : kAllowed)
        if (text == allowed)
            return text;
    RaiseDb(u"unsupported comparison operator");
}
// A column type: letters, digits and spaces only, since it cannot be quoted.
std::string CheckedType(const Ref<String>& type)
{
    std::string text = zaltro::ToUtf8(type);
    if (text.empty())
        RaiseDb(u"empty column type");
    // "INTEGER PRIMARY KEY" passes; "VARCHAR(20)" raises because of its brackets, as does a type
    // holding a comma or a quote.
    for (char ch : text)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == ' '))
            RaiseDb(u"unsupported column type");
    return text;
}
} // namespace

// The name a"b becomes "a""b", which SQL reads back as the one identifier a"b. Working byte by
// byte suits UTF-8, since the quote's byte value does not occur inside a multi-byte character. A
// null name raises an argument error.
std::string SqliteDatabase::QuoteName(const Ref<String>& name)
{
    if (!name.get())
        zaltro::ThrowArgumentNull("name");
    std::string text = name->ToUtf8();
    std::string out = "\"";
    for (char ch : text)
    {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    return out + "\"";
}

void SqliteDatabase::ctor(Ref<String> connectionString)
{
    try
    {
        // The field is set before Open runs, so a failed Open still leaves a connection object for
        // Close to release.
        connection = zaltro::New<SqliteConnection>(connectionString);
        connection->Open();
    }
    catch (const zaltro::ManagedException& e)
    {
        GameApi::Log(connectionString);
        GameApi::Log(reinterpret_cast<System::Exception*>(e.Object())->get_Message());
    }
}

Ref<System::Data::DataTable> SqliteDatabase::Query(Ref<String> table)
{
    std::string sql = std::string(kSelectAll) + QuoteName(table);
    // Replaces lastCommand but leaves lastReader alone, as the rows are copied into the result
    // table and no reader is handed out.
    lastCommand = connection->CreateCommand();
    lastCommand->set_CommandText(String::FromUtf8(sql));
    auto result = zaltro::New<System::Data::DataTable>();
    auto adapter = zaltro::New<SqliteDataAdapter>(lastCommand);
    adapter->Fill(result);
    return result;
}

Ref<SqliteDataReader> SqliteDatabase::Run(const std::string& sql, const zaltro::RootVector<Ref<String>>& values,
                                          bool swallow)
{
    try
    {
        lastCommand = connection->CreateCommand();
        lastCommand->set_CommandText(String::FromUtf8(sql));
        for (size_t i = 0; i < values.size(); ++i)
        {
            // A null text is bound as SQL NULL. In an INSERT or SET it stores NULL; in a
            // comparison such as "id" = @p0 it matches no row, because NULL equals nothing in SQL.
            Ref<System::Object> value = values[i].get() ? Ref<System::Object>(values[i].get())
                                                        : Ref<System::Object>(System::DBNull::get_Value().get());
            lastCommand->get_Parameters()->AddWithValue(String::FromUtf8(Param(i)), value);
        }
        // The field changes only when execution succeeds. After a swallowed error the return value
        // is therefore the reader of an earlier call, or null if there was none, and does not by
        // itself show that this statement ran.
        lastReader = lastCommand->ExecuteReader();
    }
    catch (const zaltro::ManagedException&)
    {
        if (!swallow)
            throw;
    }
    return lastReader;
}

Ref<SqliteDataReader> SqliteDatabase::ExecuteQuery(Ref<String> statement)
{
    return Run(zaltro::ToUtf8(statement), {}, true);
}

Ref<SqliteDataReader> SqliteDatabase::CreateTable(Ref<String> table, Ref<Texts> columns, Ref<Texts> types)
{
    // Columns and types are paired by index, so unequal lengths raise before any SQL is sent.
    if (Len(columns) != Len(types))
        RaiseDb(u"columns.Length != colType.Length");
    std::string sql = std::string(kCreate) + QuoteName(table) + " (";
    for (int32_t i = 0; i < Len(columns); ++i)
    {
        if (i > 0)
            sql += kList;
        sql += QuoteName((*columns)[i]) + " " + CheckedType((*types)[i]);
    }
    return Run(sql + kClose, {}, true);
}

// No column names are written, so values go in by the table's own column order and their count
// must equal its column count. SQLite refuses another count, and Run swallows that error.
Ref<SqliteDataReader> SqliteDatabase::InsertInto(Ref<String> table, Ref<Texts> values)
{
    std::string sql = std::string(kInsert) + QuoteName(table) + kValues;
    zaltro::RootVector<Ref<String>> bound;
    for (int32_t i = 0; i < Len(values); ++i)
    {
        sql += (i > 0 ? kList : "") + Param(i);
        bound.push_back((*values)[i]);
    }
    return Run(sql + kClose, bound, true);
}

Ref<SqliteDataReader> SqliteDatabase::UpdateFixedWhere(Ref<String> table, Ref<Texts> columns, Ref<String> keyColumn,
                                                       Ref<String> keyValue)
{
    // Only columns[0] is used, and the array must hold at least that one. The assigned text is
    // part of the statement, which leaves the key value as the sole parameter, @p0.
    std::string sql = std::string(kUpdate) + QuoteName(table) + kSet + QuoteName((*columns)[0]) + kFixedAssignment +
                      kWhere + QuoteName(keyColumn) + " = " + Param(0);
    return Run(sql, {keyValue}, true);
}

void SqliteDatabase::Close()
{
    // The command and the reader are released before the connection they work on. The null checks
    // allow for a constructor that failed early, for no statement having run, and for a second
    // call.
    if (lastCommand.get())
        lastCommand->Dispose();
    if (lastReader.get())
        lastReader->Close();
    if (connection.get())
        connection->Close();
    lastCommand = nullptr;
    lastReader = nullptr;
    connection = nullptr;
}

Ref<SqliteDataReader> SqliteDatabase::ReadFullTable(Ref<String> table)
{
    return Run(std::string(kSelectAll) + QuoteName(table), {}, true);
}

Ref<SqliteDataReader> SqliteDatabase::InsertIntoColumns(Ref<String> table, Ref<Texts> columns, Ref<Texts> values)
{
    GameApi::Log(table);
    if (Len(columns) != Len(values))
        RaiseDb(u"columns.Length != values.Length");
    std::string names, params;
    zaltro::RootVector<Ref<String>> bound;
    // Both lists grow in the same pass, which keeps column i beside parameter i: two columns give
    // ("a", "b") VALUES (@p0, @p1).
    for (int32_t i = 0; i < Len(columns); ++i)
    {
        names += (i > 0 ? kList : "") + QuoteName((*columns)[i]);
        params += (i > 0 ? kList : "") + Param(i);
        bound.push_back((*values)[i]);
    }
    return Run(std::string(kInsert) + QuoteName(table) + " (" + names + ")" + kValues + params + kClose, bound, true);
}

Ref<SqliteDataReader> SqliteDatabase::AddColumn(Ref<String> table, Ref<String> column, Ref<String> type)
{
    return Run("ALTER TABLE " + QuoteName(table) + " ADD COLUMN " + QuoteName(column) + " " + CheckedType(type), {},
               true);
}

Ref<SqliteDataReader> SqliteDatabase::UpdateWhere(Ref<String> table, Ref<Texts> columns, Ref<Texts> values,
                                                  Ref<String> keyColumn, Ref<String> keyValue)
{
    std::string sql = std::string(kUpdate) + QuoteName(table) + kSet;
    zaltro::RootVector<Ref<String>> bound;
    for (int32_t i = 0; i < Len(columns); ++i)
    {
        // Param takes the size before the push, so the number is the index the value is about to
        // get.
        sql += (i > 0 ? kList : "") + QuoteName((*columns)[i]) + " = " + Param(bound.size());
        bound.push_back((*values)[i]);
    }
    // The key is bound after the new values: with two columns these are @p0 and @p1, and the key
    // is @p2.
    sql += kWhere + QuoteName(keyColumn) + " = " + Param(bound.size());
    bound.push_back(keyValue);
    return Run(sql, bound, true);
}

// A row goes when at least one of the pairs matches. With no columns the text stops at WHERE,
// which SQLite rejects, so nothing is deleted; clearing a table is left to DeleteContents.
Ref<SqliteDataReader> SqliteDatabase::DeleteWhereAny(Ref<String> table, Ref<Texts> columns, Ref<Texts> values)
{
    std::string sql = std::string(kDelete) + QuoteName(table) + kWhere;
    zaltro::RootVector<Ref<String>> bound;
    for (int32_t i = 0; i < Len(columns); ++i)
    {
        sql += (i > 0 ? kOr : "") + QuoteName((*columns)[i]) + " = " + Param(bound.size());
        bound.push_back((*values)[i]);
    }
    return Run(sql, bound, true);
}

Ref<SqliteDataReader> SqliteDatabase::DeleteContents(Ref<String> table)
{
    return Run(std::string(kDelete) + QuoteName(table), {}, true);
}

Ref<SqliteDataReader> SqliteDatabase::SelectWhere(Ref<String> table, Ref<Texts> items, Ref<Texts> columns,
                                                  Ref<Texts> operators, Ref<Texts> values)
{
    // Column, operator and value are read at the same index, so the three lengths must agree. The
    // conditions are joined with AND.
    if (Len(columns) != Len(operators) || Len(operators) != Len(values))
        RaiseDb(u"col.Length != operation.Length != values.Length");
    std::string sql = "SELECT ";
    for (int32_t i = 0; i < Len(items); ++i)
        sql += (i > 0 ? kList : "") + QuoteName((*items)[i]);
    sql += " FROM " + QuoteName(table) + kWhere;
    zaltro::RootVector<Ref<String>> bound;
    for (int32_t i = 0; i < Len(columns); ++i)
    {
        sql += (i > 0 ? kAnd : "") + QuoteName((*columns)[i]) + " " + CheckedOperator((*operators)[i]) + " " +
               Param(bound.size());
        bound.push_back((*values)[i]);
    }
    return Run(sql, bound, true);
}

Ref<SqliteDataReader> SqliteDatabase::SelectWhereAny(Ref<String> table, Ref<Texts> items, Ref<TextList> columns,
                                                     Ref<TextList> operators, Ref<TextList> values)
{
    std::string sql = "SELECT ";
    for (int32_t i = 0; i < Len(items); ++i)
        sql += (i > 0 ? kList : "") + QuoteName((*items)[i]);
    sql += " FROM " + QuoteName(table) + kWhere;
    zaltro::RootVector<Ref<String>> bound;
    // The column list sets the number of conditions, so operators and values must be at least as
    // long. Unlike SelectWhere, one matching condition is enough.
    for (int32_t i = 0; i < columns->Count(); ++i)
    {
        sql += (i > 0 ? kOr : "") + QuoteName((*columns)[i]) + " " + CheckedOperator((*operators)[i]) + " " +
               Param(bound.size());
        bound.push_back((*values)[i]);
    }
    return Run(sql, bound, true);
}

Ref<SqliteDataReader> SqliteDatabase::SelectColumn(Ref<String> table, Ref<String> column)
{
    return Run("SELECT " + QuoteName(column) + " FROM " + QuoteName(table), {}, true);
}

Ref<SqliteDataReader> SqliteDatabase::SelectColumnWhereKey(Ref<String> table, Ref<String> column, Ref<String> keyColumn,
                                                           int32_t key)
{
    // The key is written straight into the text; from an int32_t that can only be digits and a
    // minus sign.
    return Run("SELECT " + QuoteName(column) + " FROM " + QuoteName(table) + kWhere + QuoteName(keyColumn) + " = " +
                   std::to_string(key),
               {}, true);
}

// MAX over an empty table still yields one row, holding NULL, so a reader of the result must allow
// for that.
Ref<SqliteDataReader> SqliteDatabase::SelectAggregate(Ref<String> table, Ref<String> column)
{
    return Run(std::string(kAggregate) + QuoteName(column) + ") FROM " + QuoteName(table), {}, true);
}

Ref<SqliteDataReader> SqliteDatabase::ListTables()
{
    return Run(kListTables, {}, true);
}

Ref<SqliteDataReader> SqliteDatabase::ReplaceRows(Ref<String> table,
                                                  Ref<System::Collections::Generic::List<Ref<TextList>>> rows)
{
    // The delete and the inserts share one transaction, so the old rows come back if an insert
    // fails. An empty row list just empties the table.
    std::string sql = std::string(kBatchOpen) + kDelete + QuoteName(table) + ";\n";
    zaltro::RootVector<Ref<String>> bound;
    for (int32_t r = 0; r < rows->Count(); ++r)
    {
        Ref<TextList> row = (*rows)[r];
        sql += std::string(kInsert) + QuoteName(table) + kValues;
        for (int32_t i = 0; i < row->Count(); ++i)
        {
            // Numbering runs on across rows because the whole batch is one command: with rows of
            // two texts, the first uses @p0 and @p1, the second @p2 and @p3.
            sql += (i > 0 ? kList : "") + Param(bound.size());
            bound.push_back((*row)[i]);
        }
        sql += std::string(kClose) + ";\n";
    }
    try
    {
        // Errors must come out of Run here, or the rollback below would not happen.
        return Run(sql + kBatchClose, bound, false);
    }
    catch (const zaltro::ManagedException&)
    {
        GameApi::LogError(String::Concat(ZSTR(u"Could not replace the rows of table "), table));
        // Ends the transaction so the connection can begin another. Errors are swallowed because
        // ROLLBACK itself fails when no transaction is open, for instance if BEGIN was what
        // failed.
        return Run(kRecovery, {}, true);
    }
}

Ref<SqliteDataReader> SqliteDatabase::DropTables(Ref<TextList> tables)
{
    std::string sql = kBatchOpen;
    for (int32_t i = 0; i < tables->Count(); ++i)
        sql += "DROP TABLE " + QuoteName((*tables)[i]) + ";\n";
    // One table that cannot be dropped, such as a name that does not exist, undoes the whole
    // batch, and the caller gets no exception.
    try
    {
        return Run(sql + kBatchClose, {}, false);
    }
    catch (const zaltro::ManagedException&)
    {
        return Run(kRecovery, {}, true);
    }
}

// The text names are written apart from the member pointers, so renaming a member in C++ does not
// change the name it is registered under.
ZALTRO_CLASS(SqliteDatabase, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Field("connection", &SqliteDatabase::connection).Private();
    c.Field("lastCommand", &SqliteDatabase::lastCommand).Private();
    c.Field("lastReader", &SqliteDatabase::lastReader).Private();
    c.Ctor<&SqliteDatabase::ctor>();
    c.Method<&SqliteDatabase::Query>("Query");
    c.Method<&SqliteDatabase::ExecuteQuery>("ExecuteQuery");
    c.Method<&SqliteDatabase::Close>("Close");
}
