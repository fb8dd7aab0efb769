// fuzz-libs: zaltro_sqlite
// fuzz-covers: platform/managed/sqlite
// The SQLite provider on arbitrary input: the first line is a connection
// string, the rest SQL text run against an in-memory database, with the input
// also bound as a parameter. Every input either runs or raises a managed
// exception of the provider's kinds.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Zaltro/Data/Sqlite.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t nl = text.find('\n');
    std::string connection = nl == std::string::npos ? text : text.substr(0, nl);
    std::string sql = nl == std::string::npos ? std::string() : text.substr(nl + 1);
    using namespace Zaltro::Data::Sqlite;
    auto check = [](const zaltro::ManagedException& e)
    {
        if (!e.As<SqliteException>().get() && !e.As<System::ArgumentException>().get() &&
            !e.As<System::InvalidOperationException>().get())
        {
            std::fprintf(stderr, "unexpected exception: %s\n", e.what());
            std::abort();
        }
    };
    // Parsing only: never open a path taken from the input.
    try
    {
        zaltro::New<SqliteConnection>(System::String::FromUtf8(connection));
    }
    catch (const zaltro::ManagedException& e)
    {
        check(e);
    }
    auto conn = zaltro::New<SqliteConnection>(System::String::FromUtf8("Data Source=:memory:"));
    conn->Open();
    try
    {
        auto cmd = conn->CreateCommand();
        cmd->set_CommandText(System::String::FromUtf8(sql));
        cmd->set_CommandTimeout(0);
        cmd->get_Parameters()->AddWithValue(System::String::FromUtf8("@p"),
                                            Ref<System::Object>(System::String::FromUtf8(text)));
        auto reader = cmd->ExecuteReader();
        while (reader->Read())
            for (int32_t i = 0; i < reader->get_FieldCount(); ++i)
                CellText(reader->GetValue(i));
    }
    catch (const zaltro::ManagedException& e)
    {
        check(e);
    }
    conn->Close();
    return 0;
}
