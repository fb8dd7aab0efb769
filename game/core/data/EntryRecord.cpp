/*
 * Registers the entry's ten integers and its constructor as a serializable class.
 */
#include "game/core/data/EntryRecord.h"

#include "zaltro/register.h"

ZALTRO_CLASS(EntryRecord, "", "Game.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    using E = EntryRecord;
    // Fields follow the order of the row's values: kindId is value 0, refineLevel value 5 and
    // price value 9.
    c.Field("kindId", &E::kindId);
    c.Field("grade", &E::grade);
    c.Field("refineLabel", &E::refineLabel);
    c.Field("valueA", &E::valueA);
    c.Field("valueB", &E::valueB);
    c.Field("refineLevel", &E::refineLevel);
    c.Field("valueC", &E::valueC);
    c.Field("valueD", &E::valueD);
    c.Field("producer", &E::producer);
    c.Field("price", &E::price);
    c.Ctor<&E::ctor>();
}
