// DBNull and the in-memory data table.

#include "Zaltro/Data/DataTable.h"

#include "System/Exception.h"
#include "zaltro/gc.h"
#include "zaltro/register.h"

namespace System
{
// Supplies the shared database null object and a data table held in memory as a list of columns
// and a list of rows. A row keeps its cells in one array indexed by column position, so a lookup
// by name goes through the row's table to find the position first. DataTable::ctor creates both
// lists and must run before a column is added or looked up.
Ref<DBNull> DBNull::get_Value()
{
    static DBNull* const value = []
    {
        DBNull* v = zaltro::AllocRaw<DBNull>();
        // The static is a raw pointer, so this handle, kept for good, holds the object. Null
        // checks compare addresses and rely on there being just one.
        zaltro::GCHandleNew(v, true);
        return v;
    }();
    return Ref<DBNull>(value);
}
Ref<String> DBNull::ToString()
{
    return String::Empty();
}
} // namespace System

namespace System::Data
{
Ref<Object> DataRow::get_Item(int32_t column)
{
    return (*_items.get())[column];
}
Ref<Object> DataRow::get_Item(Ref<String> columnName)
{
    int32_t i = _table->ColumnIndex(columnName);
    // A null name also gives -1, so it ends here too, shown as empty text.
    if (i < 0)
        zaltro::Throw<ArgumentException>(u"Column '" +
                                         std::u16string(columnName.get() ? columnName.get()->View() : u"") +
                                         u"' does not belong to table.");
    return get_Item(i);
}

void DataTable::ctor()
{
    _columns = zaltro::New<Collections::Generic::List<Ref<DataColumn>>>();
    _rows = zaltro::New<Collections::Generic::List<Ref<DataRow>>>();
}
int32_t DataTable::ColumnIndex(Ref<String> name)
{
    if (!name.get())
        return -1;
    std::u16string_view b = name.get()->View();
    for (int32_t i = 0; i < _columns->Count(); ++i)
    {
        std::u16string_view a = (*_columns.get())[i]->_columnName.get()->View();
        bool same = a.size() == b.size();
        // Setting bit 0x20 folds 'I' (0x49) to 'i' (0x69). The letter range test keeps '[' (0x5B)
        // and '{' (0x7B) apart, which differ in the same bit. Units from 128 up must be identical.
        for (size_t k = 0; same && k < a.size(); ++k)
            same = a[k] == b[k] || (a[k] < 128 && b[k] < 128 && (a[k] | 0x20) == (b[k] | 0x20) &&
                                    (a[k] | 0x20) >= u'a' && (a[k] | 0x20) <= u'z');
        if (same)
            return i;
    }
    return -1;
}
int32_t DataTable::AddColumn(Ref<String> name)
{
    auto c = zaltro::AllocRaw<DataColumn>();
    c->_columnName = name;
    _columns->Add(Ref<DataColumn>(c));
    return _columns->Count() - 1;
}
} // namespace System::Data

ZALTRO_CLASS_NAMED(System::DBNull, "System", "DBNull", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed | zaltro::TypeAttr::Serializable)
{
    c.StaticMethod<&System::DBNull::get_Value>("get_Value");
}
ZALTRO_CLASS_NAMED(System::Data::DataColumn, "System.Data", "DataColumn", "System.Data.dll", zaltro::TypeAttr::Public)
{
    c.Field("_columnName", &System::Data::DataColumn::_columnName).Private();
}
ZALTRO_CLASS_NAMED(System::Data::DataRow, "System.Data", "DataRow", "System.Data.dll", zaltro::TypeAttr::Public)
{
    c.Field("_table", &System::Data::DataRow::_table).Private();
    c.Field("_items", &System::Data::DataRow::_items).Private();
}
ZALTRO_CLASS_NAMED(System::Data::DataTable, "System.Data", "DataTable", "System.Data.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("_columns", &System::Data::DataTable::_columns).Private();
    c.Field("_rows", &System::Data::DataTable::_rows).Private();
    c.Ctor<&System::Data::DataTable::ctor>();
}
