#pragma once
// Master-data fixtures: small databases written by the project's builder.

#include <string>
#include <vector>

#include "game/core/data/MasterTables.h"
#include "tools/masterdb/MasterDatabase.h"

namespace gametest
{
// Sixteen tables of the given shape, two text columns after the id, rows
// "<table>-<id>-a" and "<table>-<id>-b" for ids 0, 1 and capacity - 1.
std::vector<masterdb::Table> SmallMasterTables();
masterdb::Table* FindTable(std::vector<masterdb::Table>& tables, const std::string& name);
// Every table, row and cell as text, for comparing two loads.
std::string Dump(MasterTables* tables);
} // namespace gametest
