// datadump FILE...: prints each serialized file (header, tables, objects as
// JSON from the stored type trees). Exit code 1 when any file was refused or
// held an unreadable object.
#include <cstdio>
#include <string>

#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "tools/datadump/SerializedFileDump.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: datadump FILE...\n");
        return 2;
    }
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    int status = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::string out;
        if (argc > 2)
            out = std::string("== ") + argv[i] + "\n";
        if (!DumpSerializedFile(argv[i], out))
            status = 1;
        fputs(out.c_str(), stdout);
    }
    DestroyAsyncReadManager();
    DestroyVirtualFileSystem();
    return status;
}
