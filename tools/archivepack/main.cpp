// archivepack: packs a folder into an archive the loader reads, or lists one.
// See RunArchivePackCommand for the options.
#include <cstdio>
#include <string>

#include "tools/datagen/ArchivePackCommand.h"

int main(int argc, char** argv)
{
    std::string out;
    const int status = RunArchivePackCommand(argc, argv, out);
    fputs(out.c_str(), status == 0 ? stdout : stderr);
    return status;
}
