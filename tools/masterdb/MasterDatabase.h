#pragma once
// The master-data database builder: CSV tables in, one SQLite file out. The
// same tables give the same bytes: tables are written in name order, rows in
// file order, in one transaction, with no journal left behind.

#include <string>
#include <vector>

namespace masterdb
{
struct Table
{
    std::string name;                           // the table's name in the database
    std::vector<std::string> columns;           // column 0 is the id
    std::vector<std::vector<std::string>> rows; // texts, one per column
};

// Parses CSV text: a header line of column names, then one row per line;
// fields may be quoted with double quotes ("" inside is one quote). Fails with
// a message naming the line for a row whose field count differs from the
// header's, or for an unterminated quote.
bool ParseCsv(const std::string& text, Table& table, std::string& error);

// Reads every "*.csv" of a folder; the file name without extension names the table.
bool ReadCsvFolder(const std::string& folder, std::vector<Table>& tables, std::string& error);

// Writes the tables to a new database at `path` (an existing file is replaced).
// Column 0 is an INTEGER id; a cell of a decimal integer is stored as an
// integer, any other cell as text, an empty cell as NULL.
bool WriteDatabase(const std::string& path, std::vector<Table> tables, std::string& error);
} // namespace masterdb
