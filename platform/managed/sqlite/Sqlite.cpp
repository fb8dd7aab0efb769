// The SQLite provider over libsqlite3.

#include "Zaltro/Data/Sqlite.h"

#include <sqlite3.h>

#include <cstring>

#include "System/Convert.h"
#include "System/Number.h"
#include "zaltro/box.h"
#include "zaltro/register.h"

namespace Zaltro::Data::Sqlite
{
namespace
{
// Runs SQL text through libsqlite3 and hands the results over as managed objects. A connection
// takes the file path from its connection string, and Open stores the native handle that commands
// need. SqliteCommand::Run prepares the statements of its text one after another, binds the
// parameters and copies the rows into lists before it returns, so a reader walks memory and holds
// no native statement. The data adapter moves such a reader's rows into a data table. Error codes
// from SQLite are raised as SqliteException with the code kept in it.
[[noreturn]] void ThrowSqlite(int code, const std::string& message)
{
    auto ex = zaltro::New<SqliteException>(String::FromUtf8(message));
    ex->_errorCode = code;
    zaltro::Raise(ex);
}

// Text of blanks only is emptied by the first erase, as the search gives npos. The second search
// then gives npos as well, and npos + 1 wraps to 0, a valid position in the empty string.
std::string Trim(std::string s)
{
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t") + 1);
    return s;
}

// Drops spaces and folds ASCII capitals in the key only, so "Data Source" matches "datasource".
// The wanted text must be given in lower case without spaces.
bool KeyIs(std::string key, const char* want)
{
    std::string k;
    for (char c : key)
        if (c != ' ')
            k.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    return k == want;
}

// Cell of the current row as a managed object.
Ref<Object> Cell(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i))
    {
    case SQLITE_INTEGER:
        return zaltro::Box<int64_t>(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return zaltro::Box<double>(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
    {
        // The text is fetched before its length because the fetch may convert the value to UTF-8,
        // and the byte count then refers to that form. Taking the length from SQLite keeps zero
        // bytes inside the text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return Ref<Object>(String::FromUtf8(std::string_view(text ? text : "", size_t(sqlite3_column_bytes(st, i)))));
    }
    case SQLITE_BLOB:
    {
        int n = sqlite3_column_bytes(st, i);
        auto bytes = zaltro::Array<uint8_t>::New(n);
        // SQLite returns a null pointer for an empty blob, so the copy is skipped and the array
        // stays empty.
        if (n > 0)
            std::memcpy(bytes->Data(), sqlite3_column_blob(st, i), size_t(n));
        return Ref<Object>(bytes);
    }
    default:
        // SQL NULL becomes the shared DBNull object, never a null reference; IsDBNull depends on
        // this.
        return Ref<Object>(System::DBNull::get_Value());
    }
}

void Bind(sqlite3* db, sqlite3_stmt* st, const Ref<List<Ref<SqliteParameter>>>& params)
{
    // Parameters are matched by name, not by position. The same list is offered to each statement
    // of a command text, so a name one statement lacks is passed over.
    for (int32_t p = 0; p < params->Count(); ++p)
    {
        SqliteParameter* param = (*params.get())[p].get();
        std::string name = zaltro::ToUtf8(param->_name);
        if (name.empty())
            continue;
        // A bare name gets the "@" prefix: "id" is looked up as "@id". A statement that writes :id
        // needs the parameter named ":id", since SQLite compares the prefix too.
        if (name[0] != '@' && name[0] != ':' && name[0] != '$')
            name = "@" + name;
        int index = sqlite3_bind_parameter_index(st, name.c_str());
        // SQLite numbers parameters from 1, which leaves 0 to mean not found.
        if (index == 0)
            continue; // this statement does not use it
        Object* v = param->_value.get();
        int rc = SQLITE_OK;
        zaltro::Class* k = v ? v->klass : nullptr;
        // The order of these tests matters. Double, float, int64 and bool are value types as well,
        // so they must be caught before the IsValueType branch, which goes through a 32-bit
        // integer and could hold neither a fraction nor a large 64-bit value.
        if (!v || k == System::DBNull::StaticClass())
            rc = sqlite3_bind_null(st, index);
        else if (k == String::StaticClass())
        {
            std::string text = static_cast<String*>(v)->ToUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy. The local string is gone by the
            // time the statement is stepped.
            rc = sqlite3_bind_text(st, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        }
        else if (k == zaltro::ArrayClassOf(zaltro::ClassOf<uint8_t>(), 1))
        {
            auto* a = static_cast<System::Array*>(v);
            rc = sqlite3_bind_blob(st, index, a->ElementsRaw(), a->get_Length(), SQLITE_TRANSIENT);
        }
        else if (k == zaltro::ClassOf<double>() || k == zaltro::ClassOf<float>())
            rc = sqlite3_bind_double(st, index,
                                     k == zaltro::ClassOf<double>() ? zaltro::Unbox<double>(param->_value)
                                                                    : zaltro::Unbox<float>(param->_value));
        else if (k == zaltro::ClassOf<int64_t>())
            rc = sqlite3_bind_int64(st, index, zaltro::Unbox<int64_t>(param->_value));
        else if (k == zaltro::ClassOf<bool>())
            rc = sqlite3_bind_int(st, index, zaltro::Unbox<bool>(param->_value) ? 1 : 0);
        else if (k->IsValueType())
            rc = sqlite3_bind_int64(st, index, System::Convert::ToInt32(param->_value));
        else
            rc = sqlite3_bind_text(st, index, zaltro::ObjectToText(v).c_str(), -1, SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            ThrowSqlite(rc, sqlite3_errmsg(db));
    }
}

// Owns one prepared statement and finalizes it when the scope ends, also when an exception unwinds
// it. Finalizing null does nothing, so a failed prepare needs no special case. A copy would
// finalize the same statement twice.
struct Statement
{
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};
} // namespace

Ref<String> SqliteException::DefaultMessage()
{
    return ZSTR(u"SQLite error");
}

void SqliteConnection::ctor(Ref<String> connectionString)
{
    if (!connectionString.get())
        zaltro::ThrowArgumentNull("connectionString");
    std::string text = connectionString.get()->ToUtf8();
    std::string source;
    bool found = false;
    size_t at = 0;
    // The last part ends at text.size(), which moves the position to size + 1 and ends the loop.
    // "Data Source=file:x.db;Version=3" gives two parts, and the source becomes "x.db". Empty
    // parts, as after a trailing semicolon, are skipped.
    while (at <= text.size())
    {
        size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        std::string part = Trim(text.substr(at, end - at));
        at = end + 1;
        if (part.empty())
            continue;
        // Only the first '=' separates key and value, so a path may contain more of them.
        size_t eq = part.find('=');
        if (eq == std::string::npos)
            zaltro::Throw<System::ArgumentException>(u"Format of the initialization string is not a list of "
                                                     u"key=value pairs.");
        std::string key = Trim(part.substr(0, eq)), value = Trim(part.substr(eq + 1));
        // Other keys are accepted and ignored. If the source is given more than once, the last one
        // counts.
        if (KeyIs(key, "datasource") || KeyIs(key, "uri"))
        {
            if (value.rfind("file:", 0) == 0)
                value = value.substr(5);
            source = value;
            found = true;
        }
    }
    // The empty test also catches a value of just "file:", which has nothing left after the prefix
    // is cut.
    if (!found || source.empty())
        zaltro::Throw<System::ArgumentException>(u"Data Source cannot be empty.");
    _dataSource = String::FromUtf8(source);
}
void SqliteConnection::Open()
{
    if (_db)
        zaltro::Throw<System::InvalidOperationException>(u"The connection is already open.");
    sqlite3* db = nullptr;
    std::string path = zaltro::ToUtf8(_dataSource);
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK)
    {
        // SQLite can hand back a handle even when opening fails. The message must be read from it
        // before it is closed; without a handle only the text for the code is available.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        ThrowSqlite(rc, "unable to open database file \"" + path + "\": " + message);
    }
    // From here on errors carry the detailed code, for example 2067 for a broken UNIQUE constraint
    // where the basic code is 19.
    sqlite3_extended_result_codes(db, 1);
    // Statement text must not reach other files: no attached databases.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    // Stored last, so a failed Open leaves the connection closed and Open can be tried again.
    _db = db;
}
// May be called repeatedly: the pointer is cleared after closing. The data source is kept, so the
// connection can be opened again.
void SqliteConnection::Close()
{
    if (_db)
        sqlite3_close_v2(static_cast<sqlite3*>(_db));
    _db = nullptr;
}
// Releases the native handle of a connection that was dropped without Close. Close uses just the
// native pointer, so it needs no other managed object here.
void SqliteConnection::Finalize()
{
    Close();
    Object::Finalize();
}
// The command starts with a null text, which must be set before it is run.
Ref<SqliteCommand> SqliteConnection::CreateCommand()
{
    return zaltro::New<SqliteCommand>(Ref<String>(), Ref<SqliteConnection>(this));
}

void SqliteParameterCollection::ctor()
{
    _items = zaltro::New<List<Ref<SqliteParameter>>>();
}
Ref<SqliteParameter> SqliteParameterCollection::AddWithValue(Ref<String> name, Ref<Object> value)
{
    if (!name.get())
        zaltro::ThrowArgumentNull("parameterName");
    // Adding a name again replaces the value in the existing parameter, so a command can be run
    // repeatedly with new values. The prefix counts in this comparison: "id" and "@id" are two
    // entries, and as Bind maps both to "@id", the later one wins.
    for (int32_t i = 0; i < _items->Count(); ++i)
        if (System::StringEquals((*_items.get())[i]->_name.get(), name.get()))
        {
            (*_items.get())[i]->_value = value;
            return (*_items.get())[i];
        }
    auto p = zaltro::AllocRaw<SqliteParameter>();
    p->_name = name;
    p->_value = value;
    _items->Add(Ref<SqliteParameter>(p));
    return Ref<SqliteParameter>(p);
}

void SqliteCommand::ctor()
{
    ctor(nullptr, nullptr);
}
void SqliteCommand::ctor(Ref<String> text, Ref<SqliteConnection> connection)
{
    _commandText = text;
    _connection = connection;
    _commandTimeout = 30;
    _parameters = zaltro::New<SqliteParameterCollection>();
}
void SqliteCommand::set_CommandTimeout(int32_t seconds)
{
    // Zero is allowed: SQLite then does not wait at all, and a locked database fails at once.
    if (seconds < 0)
        zaltro::Throw<System::ArgumentException>(u"The property value assigned is less than 0.");
    _commandTimeout = seconds;
}

// Executes the whole command text and returns a reader on its last result set. The changes
// argument is reset and receives the sum of rows changed by statements without result columns. The
// connection must be open and the text set, otherwise InvalidOperationException is raised.
Ref<SqliteDataReader> SqliteCommand::Run(int32_t& changes)
{
    if (!_connection.get() || !_connection.get()->_db)
        zaltro::Throw<System::InvalidOperationException>(u"Database is not open");
    if (!_commandText.get())
        zaltro::Throw<System::InvalidOperationException>(u"CommandText must be specified");
    auto* db = static_cast<sqlite3*>(_connection.get()->_db);
    // Seconds become milliseconds, 30 giving 30000. The largest value that can be multiplied is
    // 2147483; from 2147484 on the product would overflow, so INT32_MAX is used.
    sqlite3_busy_timeout(db, _commandTimeout > INT32_MAX / 1000 ? INT32_MAX : _commandTimeout * 1000);
    std::string sql = _commandText.get()->ToUtf8();
    auto reader = zaltro::AllocRaw<SqliteDataReader>();
    // The lists start out empty so that a text without a result set still gives a usable reader,
    // with no fields and no rows.
    reader->_names = zaltro::New<List<Ref<String>>>();
    reader->_rows = zaltro::New<List<Ref<zaltro::Array<Ref<Object>>>>>();
    Ref<SqliteDataReader> keep(reader);
    changes = 0;
    const char* tail = sql.c_str();
    const char* end = sql.c_str() + sql.size();
    while (tail < end)
    {
        Statement s;
        // Compiles one statement and moves tail past it. Each is run before the next is compiled,
        // so "CREATE TABLE t(a); SELECT a FROM t" works: the table exists when the SELECT is
        // prepared.
        int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &s.st, &tail);
        if (rc != SQLITE_OK)
            ThrowSqlite(rc, sqlite3_errmsg(db));
        if (!s.st)
            break; // only white space or comments were left
        Bind(db, s.st, _parameters->_items);
        int columns = sqlite3_column_count(s.st);
        Ref<List<Ref<String>>> names;
        Ref<List<Ref<zaltro::Array<Ref<Object>>>>> rows;
        if (columns > 0)
        {
            names = zaltro::New<List<Ref<String>>>();
            rows = zaltro::New<List<Ref<zaltro::Array<Ref<Object>>>>>();
            for (int c = 0; c < columns; ++c)
                names->Add(String::FromUtf8(sqlite3_column_name(s.st, c)));
        }
        // Cells are copied out at once because SQLite's text and blob pointers do not outlive the
        // next step.
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW)
        {
            auto row = zaltro::Array<Ref<Object>>::New(columns);
            for (int c = 0; c < columns; ++c)
                row->Data()[c] = Cell(s.st, c);
            rows->Add(row);
        }
        // Statements earlier in the text have already run by now and are not undone here.
        if (rc != SQLITE_DONE)
            ThrowSqlite(rc, sqlite3_errmsg(db));
        // The result set is handed over only once complete, and a later one replaces it. Any
        // statement with columns adds nothing to the change count. For the rest, sqlite3_changes
        // still reports an earlier write after a read-only statement such as COMMIT, hence the
        // test. An INSERT of 2 rows and an UPDATE of 3 give 5.
        if (columns > 0)
        {
            reader->_names = names;
            reader->_rows = rows;
        }
        else if (!sqlite3_stmt_readonly(s.st))
            changes += sqlite3_changes(db);
    }
    return keep;
}
Ref<SqliteDataReader> SqliteCommand::ExecuteReader()
{
    int32_t changes = 0;
    return Run(changes);
}
int32_t SqliteCommand::ExecuteNonQuery()
{
    int32_t changes = 0;
    Run(changes);
    return changes;
}
Ref<Object> SqliteCommand::ExecuteScalar()
{
    int32_t changes = 0;
    Ref<SqliteDataReader> r = Run(changes);
    // No row gives a null reference, while a NULL in the first cell gives the DBNull object, so
    // callers can tell the two apart.
    if (r->_rows->Count() == 0 || r->_names->Count() == 0)
        return Ref<Object>();
    return (*(*r->_rows.get())[0].get())[0];
}

bool SqliteDataReader::Read()
{
    if (_closed)
        zaltro::Throw<System::InvalidOperationException>(u"Invalid attempt to read when the reader is closed.");
    // _next counts the rows handed out: 0 before the first Read, and afterwards the current row is
    // _next - 1. With two rows the third Read returns false and leaves it at 2.
    if (_next >= _rows->Count())
        return false;
    ++_next;
    return true;
}
Ref<String> SqliteDataReader::GetName(int32_t i)
{
    if (i < 0 || i >= _names->Count())
        zaltro::ThrowIndexOutOfRange();
    return (*_names.get())[i];
}
// The first of several equal names wins. An unknown name raises, unlike DataTable::ColumnIndex,
// which returns -1.
int32_t SqliteDataReader::GetOrdinal(Ref<String> name)
{
    for (int32_t i = 0; i < _names->Count(); ++i)
        if (System::StringEquals((*_names.get())[i].get(), name.get()))
            return i;
    zaltro::ThrowIndexOutOfRange();
}
Ref<Object> SqliteDataReader::GetValue(int32_t i)
{
    // Read must have succeeded once before a value is asked for. The typed getters come through
    // here and share these checks.
    if (_closed || _next == 0 || _next > _rows->Count())
        zaltro::Throw<System::InvalidOperationException>(u"No current row");
    auto row = (*_rows.get())[_next - 1];
    if (i < 0 || i >= row->get_Length())
        zaltro::ThrowIndexOutOfRange();
    return row->Data()[i];
}
bool SqliteDataReader::IsDBNull(int32_t i)
{
    // Comparing addresses is enough because Cell stores the one shared object.
    return GetValue(i).get() == System::DBNull::get_Value().get();
}
int64_t SqliteDataReader::GetInt64(int32_t i)
{
    Ref<Object> v = GetValue(i);
    // SQLite types each value rather than the column, so a numeric column can yield either class.
    // A fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (v.get() && v.get()->klass == zaltro::ClassOf<double>())
        return static_cast<int64_t>(zaltro::Unbox<double>(v));
    return zaltro::Unbox<int64_t>(v);
}
int32_t SqliteDataReader::GetInt32(int32_t i)
{
    int64_t v = GetInt64(i);
    // Checked before narrowing: 2147483648 raises an overflow instead of turning negative.
    if (v < INT32_MIN || v > INT32_MAX)
        zaltro::ThrowOverflow();
    return static_cast<int32_t>(v);
}
double SqliteDataReader::GetDouble(int32_t i)
{
    Ref<Object> v = GetValue(i);
    if (v.get() && v.get()->klass == zaltro::ClassOf<int64_t>())
        return static_cast<double>(zaltro::Unbox<int64_t>(v));
    return zaltro::Unbox<double>(v);
}
Ref<String> SqliteDataReader::GetString(int32_t i)
{
    // A cast, not a conversion: a number in the cell is not turned into text.
    return zaltro::Cast<String>(GetValue(i));
}

void SqliteDataAdapter::ctor(Ref<SqliteCommand> command)
{
    _selectCommand = command;
}
int32_t SqliteDataAdapter::Fill(Ref<System::Data::DataTable> table)
{
    if (!table.get())
        zaltro::ThrowArgumentNull("dataTable");
    // A table whose ctor has not run has no lists yet, so they are created here.
    if (!table->_columns.get())
        table->ctor();
    Ref<SqliteDataReader> r = _selectCommand->ExecuteReader();
    int32_t n = r->get_FieldCount();
    // Maps reader columns to table columns. With Id and Name in the table, a result of name, age
    // gives 1 for the first, as ASCII case is ignored, and 2 for the second, which is added.
    std::vector<int32_t> map(static_cast<size_t>(n));
    for (int32_t c = 0; c < n; ++c)
    {
        int32_t at = table->ColumnIndex(r->GetName(c));
        map[size_t(c)] = at >= 0 ? at : table->AddColumn(r->GetName(c));
    }
    int32_t added = 0;
    while (r->Read())
    {
        auto row = zaltro::AllocRaw<System::Data::DataRow>();
        row->_table = table;
        // Sized after the loop above has added the missing columns, so each mapped position fits.
        // If two result columns share a name they share a cell, and the one further right stays.
        row->_items = zaltro::Array<Ref<Object>>::New(table->_columns->Count());
        for (int32_t c = 0; c < n; ++c)
            row->_items->Data()[map[size_t(c)]] = r->GetValue(c);
        // Table columns the query did not deliver are still null references and become DBNull, as
        // a NULL from the database would.
        for (int32_t c = 0; c < row->_items->get_Length(); ++c)
            if (!row->_items->Data()[c].get())
                row->_items->Data()[c] = Ref<Object>(System::DBNull::get_Value());
        table->_rows->Add(Ref<System::Data::DataRow>(row));
        ++added;
    }
    // Counts only the rows appended by this call; rows already in the table are kept.
    return added;
}

Ref<String> CellText(Ref<Object> cell)
{
    return System::Convert::ToString(cell);
}
} // namespace Zaltro::Data::Sqlite

namespace Zaltro::Data::Sqlite
{
ZALTRO_ENUM(ConnectionState, "System.Data", "ConnectionState", "System.Data.dll")
{
    c.Value("Closed", 0);
    c.Value("Open", 1);
}
} // namespace Zaltro::Data::Sqlite

namespace
{
using ExceptionCtor0 = void (System::Exception::*)();
using ExceptionCtor1 = void (System::Exception::*)(Ref<System::String>);
using ExceptionCtor2 = void (System::Exception::*)(Ref<System::String>, Ref<System::Exception>);
} // namespace

Ref<System::String> System::Data::Common::DbException::DefaultMessage()
{
    return ZSTR(u"Database error.");
}

ZALTRO_CLASS_NAMED(System::Data::Common::DbException, "System.Data.Common", "DbException", "System.Data.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Serializable)
{
    c.Base<System::SystemException>();
}
ZALTRO_CLASS_NAMED(Zaltro::Data::Sqlite::SqliteException, "Zaltro.Data.Sqlite", "SqliteException",
                   "Zaltro.Data.Sqlite.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Base<System::Data::Common::DbException>();
    c.Field("_errorCode", &Zaltro::Data::Sqlite::SqliteException::_errorCode).Private();
    // The constructors are inherited from System::Exception and overloaded, so each cast selects
    // one by its parameter list.
    c.Ctor<static_cast<ExceptionCtor0>(&System::Exception::ctor)>();
    c.Ctor<static_cast<ExceptionCtor1>(&System::Exception::ctor)>();
    c.Ctor<static_cast<ExceptionCtor2>(&System::Exception::ctor)>();
}
#define ZALTRO_SQLITE_CLASS(T, NAME)                                                                                   \
    ZALTRO_CLASS_NAMED(Zaltro::Data::Sqlite::T, "Zaltro.Data.Sqlite", NAME, "Zaltro.Data.Sqlite.dll",                  \
                       zaltro::TypeAttr::Public)
ZALTRO_SQLITE_CLASS(SqliteConnection, "SqliteConnection")
{
    using C = Zaltro::Data::Sqlite::SqliteConnection;
    c.Field("_dataSource", &C::_dataSource).Private();
    // _db holds the native sqlite3 handle, not a managed reference, and is therefore declared
    // apart from the fields.
    c.Unreflected(&C::_db);
    c.Ctor<&C::ctor>();
    c.Method<&C::Open>("Open");
    c.Method<&C::Close>("Close");
}
ZALTRO_SQLITE_CLASS(SqliteParameter, "SqliteParameter")
{
    c.Field("_name", &Zaltro::Data::Sqlite::SqliteParameter::_name).Private();
    c.Field("_value", &Zaltro::Data::Sqlite::SqliteParameter::_value).Private();
}
ZALTRO_SQLITE_CLASS(SqliteParameterCollection, "SqliteParameterCollection")
{
    c.Field("_items", &Zaltro::Data::Sqlite::SqliteParameterCollection::_items).Private();
}
ZALTRO_SQLITE_CLASS(SqliteDataReader, "SqliteDataReader")
{
    using R = Zaltro::Data::Sqlite::SqliteDataReader;
    c.Field("_names", &R::_names).Private();
    c.Field("_rows", &R::_rows).Private();
    c.Field("_next", &R::_next).Private();
    c.Field("_closed", &R::_closed).Private();
    c.Method<&R::Read>("Read");
}
ZALTRO_SQLITE_CLASS(SqliteCommand, "SqliteCommand")
{
    using C = Zaltro::Data::Sqlite::SqliteCommand;
    c.Field("_connection", &C::_connection).Private();
    c.Field("_commandText", &C::_commandText).Private();
    c.Field("_commandTimeout", &C::_commandTimeout).Private();
    c.Field("_parameters", &C::_parameters).Private();
    // The cast picks the constructor without parameters from the two overloads.
    c.Ctor<static_cast<void (C::*)()>(&C::ctor)>();
    c.Method<&C::ExecuteReader>("ExecuteReader");
    c.Method<&C::ExecuteNonQuery>("ExecuteNonQuery");
}
ZALTRO_SQLITE_CLASS(SqliteDataAdapter, "SqliteDataAdapter")
{
    c.Field("_selectCommand", &Zaltro::Data::Sqlite::SqliteDataAdapter::_selectCommand).Private();
    c.Ctor<&Zaltro::Data::Sqlite::SqliteDataAdapter::ctor>();
}
