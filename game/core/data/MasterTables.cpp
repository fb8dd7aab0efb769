/*
 * Describes the sixteen master tables once, so that loading, text sharing and the check of a cache
 * all walk the same list. Each description ties a database name to a field and a fixed length, and
 * the registration below gives the serializer the same fields.
 */
#include "game/core/data/MasterTables.h"

#include "zaltro/register.h"

// The capacity is the array's length, so ids run from 0 to one less: offers takes ids 0 to 7, and
// an id of 8 aborts the load.
const MasterTables::Shape MasterTables::kShapes[16] = {
    {"items", &MasterTables::rows1130, 1130},    {"traits", &MasterTables::rows528, 528},
    {"texts", &MasterTables::texts, 370},        {"statuses", &MasterTables::rows35, 35},
    {"opening", &MasterTables::rows18, 18},      {"units", &MasterTables::rows278, 278},
    {"characters", &MasterTables::rows164, 164}, {"labels", &MasterTables::rows59, 59},
    {"upgrades", &MasterTables::rows22, 22},     {"offers", &MasterTables::rows8, 8},
    {"prefixes", &MasterTables::rows54, 54},     {"entries", &MasterTables::rows309, 309},
    {"hazards", &MasterTables::rows33, 33},      {"events", &MasterTables::rows69, 69},
    {"areas", &MasterTables::rows40, 40},        {"achievements", &MasterTables::rows131, 131},
};

bool MasterTables::HasExpectedShape()
{
    for (const Shape& shape : kShapes)
    {
        Table* table = (this->*shape.field).get();
        // Only the lengths are compared; a row that is null inside a table does not fail the
        // check.
        if (!table || table->get_Length() != shape.capacity)
            return false;
    }
    return true;
}

ZALTRO_CLASS(MasterTables, "", "Game.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    using M = MasterTables;
    // Follows the field order of the header, not that of kShapes: texts is fourth here and third
    // there.
    c.Field("rows1130", &M::rows1130);
    c.Field("rows528", &M::rows528);
    c.Field("rows35", &M::rows35);
    c.Field("texts", &M::texts);
    c.Field("rows18", &M::rows18);
    c.Field("rows278", &M::rows278);
    c.Field("rows164", &M::rows164);
    c.Field("rows59", &M::rows59);
    c.Field("rows22", &M::rows22);
    c.Field("rows8", &M::rows8);
    c.Field("rows54", &M::rows54);
    c.Field("rows309", &M::rows309);
    c.Field("rows33", &M::rows33);
    c.Field("rows69", &M::rows69);
    c.Field("rows40", &M::rows40);
    c.Field("rows131", &M::rows131);
    c.Ctor<&M::ctor>();
}
