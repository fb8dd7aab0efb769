#pragma once
// System.Data: DBNull, and an in-memory table of rows filled by the provider.

#include "System/Collections/Generic/List.h"

namespace System
{
// The value of an SQL NULL cell.
class DBNull final : public Object
{
    ZALTRO_DECLARE(DBNull)
    static Ref<DBNull> get_Value();
    Ref<String> ToString() override;
};
} // namespace System

namespace System::Data
{
class DataTable;

class DataColumn final : public Object
{
    ZALTRO_DECLARE(DataColumn)
    Ref<String> _columnName;
    Ref<String> get_ColumnName() { return _columnName; }
};

class DataRow final : public Object
{
    ZALTRO_DECLARE(DataRow)
    Ref<DataTable> _table;
    Ref<zaltro::Array<Ref<Object>>> _items;

    // The boxed cell; raises IndexOutOfRangeException / ArgumentException for
    // a bad index or an unknown column name.
    Ref<Object> get_Item(int32_t column);
    Ref<Object> get_Item(Ref<String> columnName);
};

class DataTable final : public Object
{
    ZALTRO_DECLARE(DataTable)
    Ref<Collections::Generic::List<Ref<DataColumn>>> _columns;
    Ref<Collections::Generic::List<Ref<DataRow>>> _rows;

    void ctor();
    Ref<Collections::Generic::List<Ref<DataColumn>>> get_Columns() { return _columns; }
    Ref<Collections::Generic::List<Ref<DataRow>>> get_Rows() { return _rows; }
    // Index of a column by name (case-insensitive), -1 when absent.
    int32_t ColumnIndex(Ref<String> name);
    int32_t AddColumn(Ref<String> name);
};
} // namespace System::Data
