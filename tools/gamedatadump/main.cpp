// gamedatadump FILE...: prints save slot files and the master-data cache as
// indented text. Exit code 1 when any file could not be read.
#include <cstdio>
#include <string>

#include "tools/gamedatadump/GameDataDump.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: gamedatadump FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::string out = argc > 2 ? std::string("== ") + argv[i] + "\n" : std::string();
        bool ok = gamedatadump::DumpFile(argv[i], out);
        std::fputs(out.c_str(), ok ? stdout : stderr);
        if (!ok)
            status = 1;
    }
    return status;
}
