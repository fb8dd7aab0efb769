#pragma once
// EntryRecord: an owned entry (an item made in the workshop) as ten integers,
// in the order of an entry row's values 0 to 9.

#include "zaltro/object.h"

class EntryRecord final : public System::Object
{
    ZALTRO_DECLARE(EntryRecord)
    int32_t kindId;
    int32_t grade;
    int32_t refineLabel;
    int32_t valueA;
    int32_t valueB;
    int32_t refineLevel;
    int32_t valueC;
    int32_t valueD;
    int32_t producer;
    int32_t price;

    void ctor() {}
};
