#pragma once
// SqliteDatabase: the game's thin connection over the class library's SQLite
// provider. Statements are assembled from fixed fragments and names; every
// value goes in as a bound parameter and every name is quoted as an SQL
// identifier, so no text from a save or a table can change a statement.

#include "System/Collections/Generic/List.h"
#include "Zaltro/Data/Sqlite.h"
#include "zaltro/gc.h"

class SqliteDatabase final : public System::Object
{
    ZALTRO_DECLARE(SqliteDatabase)
    using String = System::String;
    using Texts = zaltro::Array<Ref<String>>;
    using TextList = System::Collections::Generic::List<Ref<String>>;
    using Reader = Zaltro::Data::Sqlite::SqliteDataReader;

    Ref<Zaltro::Data::Sqlite::SqliteConnection> connection;
    Ref<Zaltro::Data::Sqlite::SqliteCommand> lastCommand;
    Ref<Reader> lastReader;

    // Opens the database; a failure is logged (connection string, then the
    // error) and leaves the connection closed, or absent when the provider
    // refused the string itself.
    void ctor(Ref<String> connectionString);

    // The whole table as an in-memory table; errors reach the caller.
    Ref<System::Data::DataTable> Query(Ref<String> table);
    // Runs a statement, swallowing every error; returns the last reader.
    Ref<Reader> ExecuteQuery(Ref<String> statement);
    Ref<Reader> CreateTable(Ref<String> table, Ref<Texts> columns, Ref<Texts> types);
    Ref<Reader> InsertInto(Ref<String> table, Ref<Texts> values);
    Ref<Reader> UpdateFixedWhere(Ref<String> table, Ref<Texts> columns, Ref<String> keyColumn, Ref<String> keyValue);
    void Close();

    Ref<Reader> ReadFullTable(Ref<String> table);
    Ref<Reader> InsertIntoColumns(Ref<String> table, Ref<Texts> columns, Ref<Texts> values);
    Ref<Reader> AddColumn(Ref<String> table, Ref<String> column, Ref<String> type);
    Ref<Reader> UpdateWhere(Ref<String> table, Ref<Texts> columns, Ref<Texts> values, Ref<String> keyColumn,
                            Ref<String> keyValue);
    Ref<Reader> DeleteWhereAny(Ref<String> table, Ref<Texts> columns, Ref<Texts> values);
    Ref<Reader> DeleteContents(Ref<String> table);
    Ref<Reader> SelectWhere(Ref<String> table, Ref<Texts> items, Ref<Texts> columns, Ref<Texts> operators,
                            Ref<Texts> values);
    Ref<Reader> SelectWhereAny(Ref<String> table, Ref<Texts> items, Ref<TextList> columns, Ref<TextList> operators,
                               Ref<TextList> values);
    Ref<Reader> SelectColumn(Ref<String> table, Ref<String> column);
    Ref<Reader> SelectColumnWhereKey(Ref<String> table, Ref<String> column, Ref<String> keyColumn, int32_t key);
    Ref<Reader> SelectAggregate(Ref<String> table, Ref<String> column);
    Ref<Reader> ListTables();
    Ref<Reader> ReplaceRows(Ref<String> table, Ref<System::Collections::Generic::List<Ref<TextList>>> rows);
    Ref<Reader> DropTables(Ref<TextList> tables);

    // A name as an SQL identifier: in double quotes, inner quotes doubled.
    static std::string QuoteName(const Ref<String>& name);

    // Runs `sql` with `values` bound to @p0, @p1, ... in order; errors are
    // swallowed when `swallow` is set, else they reach the caller.
    Ref<Reader> Run(const std::string& sql, const zaltro::RootVector<Ref<String>>& values, bool swallow);
};
