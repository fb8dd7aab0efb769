/*
 * Builds a small database with one table per shape in MasterTables::kShapes, finds tables in it by
 * name, and prints loaded tables as text so two loads can be compared.
 */
#include "tests/support/game/MasterFixture.h"

#include "zaltro/string.h"

namespace gametest
{
std::vector<masterdb::Table> SmallMasterTables()
{
    std::vector<masterdb::Table> tables;
    for (const MasterTables::Shape& shape : MasterTables::kShapes)
    {
        masterdb::Table t;
        t.name = shape.name;
        t.columns = {"id", "a", "b"};
        // The first two ids and the last one the capacity allows, so both ends of a table are
        // covered.
        for (int id : {0, 1, shape.capacity - 1})
        {
            std::string stem = t.name + "-" + std::to_string(id);
            t.rows.push_back({std::to_string(id), stem + "-a", stem + "-b"});
        }
        tables.push_back(t);
    }
    return tables;
}

// The pointer aims into the vector, so adding tables can invalidate it; an unknown name gives
// null.
masterdb::Table* FindTable(std::vector<masterdb::Table>& tables, const std::string& name)
{
    for (auto& t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

std::string Dump(MasterTables* tables)
{
    std::string out;
    for (const MasterTables::Shape& shape : MasterTables::kShapes)
    {
        MasterTables::Table* table = (tables->*shape.field).get();
        // A missing table prints length -1, which keeps it distinct from an empty one.
        out += std::string(shape.name) + "[" + std::to_string(table ? table->get_Length() : -1) + "]\n";
        if (!table)
            continue;
        for (int32_t id = 0; id < table->get_Length(); ++id)
        {
            MasterTables::TextList* row = table->Data()[id].get();
            if (!row)
                continue;
            out += std::to_string(id);
            for (int32_t c = 0; c < row->Count(); ++c)
                out += "|" + zaltro::ToUtf8((*row)[c]);
            out += "\n";
        }
    }
    return out;
}
} // namespace gametest
