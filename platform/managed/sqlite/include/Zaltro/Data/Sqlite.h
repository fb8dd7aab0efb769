#pragma once
// The SQLite provider: connection, command with bound parameters, a reader
// over materialised rows, a data adapter, and the provider's exception.
//
// Text from outside the program goes into statements as bound parameters
// ("@name" placeholders, Parameters.AddWithValue), never into the SQL text.

#include "Zaltro/Data/DataTable.h"

namespace System::Data::Common
{
ZALTRO_SIMPLE_EXCEPTION(DbException, System::SystemException)
}

namespace Zaltro::Data::Sqlite
{
using System::Object;
using System::String;
template <class T> using List = System::Collections::Generic::List<T>;

class SqliteException final : public System::Data::Common::DbException
{
    ZALTRO_DECLARE(SqliteException)
    int32_t _errorCode; // the SQLite result code
    using DbException::ctor;
    int32_t get_ErrorCode() { return _errorCode; }

protected:
    Ref<String> DefaultMessage() override;
};

enum class ConnectionState : int32_t
{
    Closed = 0,
    Open = 1,
};
ZALTRO_DECLARE_ENUM(ConnectionState)

class SqliteCommand;

class SqliteConnection final : public Object
{
    ZALTRO_DECLARE(SqliteConnection)
    Ref<String> _dataSource;
    void* _db; // sqlite3*, owned

    // "Data Source=PATH[;Version=3]": a string without a data source raises
    // ArgumentException here.
    void ctor(Ref<String> connectionString);
    // Raises SqliteException when the database cannot be opened.
    void Open();
    void Close();
    void Dispose() { Close(); }
    ConnectionState get_State() { return _db ? ConnectionState::Open : ConnectionState::Closed; }
    Ref<String> get_DataSource() { return _dataSource; }
    Ref<SqliteCommand> CreateCommand();
    void Finalize() override;
};

class SqliteParameter final : public Object
{
    ZALTRO_DECLARE(SqliteParameter)
    Ref<String> _name;
    Ref<Object> _value;
};

class SqliteParameterCollection final : public Object
{
    ZALTRO_DECLARE(SqliteParameterCollection)
    Ref<List<Ref<SqliteParameter>>> _items;
    void ctor();
    // Replaces a parameter of the same name.
    Ref<SqliteParameter> AddWithValue(Ref<String> name, Ref<Object> value);
    void Clear() { _items->Clear(); }
    int32_t get_Count() { return _items->Count(); }
};

class SqliteDataReader final : public Object
{
    ZALTRO_DECLARE(SqliteDataReader)
    Ref<List<Ref<String>>> _names;
    Ref<List<Ref<zaltro::Array<Ref<Object>>>>> _rows;
    int32_t _next; // index of the row Read moves to
    bool _closed;

    bool Read();
    int32_t get_FieldCount() { return _names->Count(); }
    Ref<String> GetName(int32_t i);
    int32_t GetOrdinal(Ref<String> name);
    // INTEGER as Int64, REAL as Double, TEXT as String, BLOB as Byte[], NULL as DBNull.
    Ref<Object> GetValue(int32_t i);
    Ref<Object> get_Item(Ref<String> name) { return GetValue(GetOrdinal(name)); }
    bool IsDBNull(int32_t i);
    int32_t GetInt32(int32_t i);
    int64_t GetInt64(int32_t i);
    double GetDouble(int32_t i);
    Ref<String> GetString(int32_t i);
    bool get_HasRows() { return _rows->Count() > 0; }
    void Close() { _closed = true; }
    void Dispose() { Close(); }
};

class SqliteCommand final : public Object
{
    ZALTRO_DECLARE(SqliteCommand)
    Ref<SqliteConnection> _connection;
    Ref<String> _commandText;
    int32_t _commandTimeout;
    Ref<SqliteParameterCollection> _parameters;

    void ctor();
    void ctor(Ref<String> text, Ref<SqliteConnection> connection);
    Ref<SqliteConnection> get_Connection() { return _connection; }
    void set_Connection(Ref<SqliteConnection> c) { _connection = c; }
    Ref<String> get_CommandText() { return _commandText; }
    void set_CommandText(Ref<String> t) { _commandText = t; }
    int32_t get_CommandTimeout() { return _commandTimeout; }
    void set_CommandTimeout(int32_t seconds);
    Ref<SqliteParameterCollection> get_Parameters() { return _parameters; }

    // Runs every statement of the text in order; the reader holds the rows of
    // the last statement that yields rows.
    Ref<SqliteDataReader> ExecuteReader();
    // Rows changed by the statements.
    int32_t ExecuteNonQuery();
    // The first cell of the reader, null when there is none.
    Ref<Object> ExecuteScalar();
    void Dispose() {}

private:
    Ref<SqliteDataReader> Run(int32_t& changes);
};

class SqliteDataAdapter final : public Object
{
    ZALTRO_DECLARE(SqliteDataAdapter)
    Ref<SqliteCommand> _selectCommand;
    void ctor(Ref<SqliteCommand> command);
    // Adds the result's columns by name and one row per result row; returns
    // the number of rows added.
    int32_t Fill(Ref<System::Data::DataTable> table);
};

// The text of a cell as the game shows it: DBNull gives "".
Ref<String> CellText(Ref<Object> cell);
} // namespace Zaltro::Data::Sqlite
