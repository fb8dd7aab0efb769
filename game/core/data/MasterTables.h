#pragma once
// MasterTables: the sixteen read-only master tables, each an array indexed by
// row id whose present entries are the row's cells as texts. The field order
// is the order the cache file stores them in.

#include "System/Collections/Generic/List.h"

class MasterTables final : public System::Object
{
    ZALTRO_DECLARE(MasterTables)
    using TextList = System::Collections::Generic::List<Ref<System::String>>;
    using Table = zaltro::Array<Ref<TextList>>;

    Ref<Table> rows1130;
    Ref<Table> rows528;
    Ref<Table> rows35;
    Ref<Table> texts;
    Ref<Table> rows18;
    Ref<Table> rows278;
    Ref<Table> rows164;
    // The guide and label table: the guide's pages 0 to 34, the battle
    // view's tips 35 to 58, and the page after a guided run ended short (59).
    Ref<Table> rows59;
    Ref<Table> rows22;
    Ref<Table> rows8;
    Ref<Table> rows54;
    Ref<Table> rows309;
    Ref<Table> rows33;
    Ref<Table> rows69;
    Ref<Table> rows40;
    Ref<Table> rows131;

    void ctor() {}

    // One table's description: its database name, its field and capacity.
    struct Shape
    {
        const char* name;
        Ref<Table> MasterTables::*field;
        int32_t capacity;
    };
    // In the order the database load reads them (the text table third).
    static const Shape kShapes[16];

    // True when every table is present with exactly its capacity.
    bool HasExpectedShape();
};
