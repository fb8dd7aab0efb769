// masterdb CSV_FOLDER OUTPUT_DB: builds the master-data SQLite database from
// the CSV tables of a folder. The same CSV gives the same bytes.
#include <cstdio>

#include "tools/masterdb/MasterDatabase.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: masterdb CSV_FOLDER OUTPUT_DB\n");
        return 2;
    }
    std::vector<masterdb::Table> tables;
    std::string error;
    if (!masterdb::ReadCsvFolder(argv[1], tables, error) || !masterdb::WriteDatabase(argv[2], tables, error))
    {
        std::fprintf(stderr, "masterdb: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
