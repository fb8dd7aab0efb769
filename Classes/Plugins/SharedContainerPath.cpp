// The native operation the game's save slots call to find the folder of the
// application-group container that holds the save files.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/foundation/FileManager.h"

extern "C" char* SharedContainerPathForGroup(const char* groupIdentifier)
{
    std::string path =
        groupIdentifier ? plat::ns::FileManager::ContainerForSecurityApplicationGroup(groupIdentifier) : std::string();
    if (path.empty())
    {
        std::fprintf(stderr, "Fail to call NSFileManager sharing\n");
        return nullptr;
    }
    char* copy = static_cast<char*>(std::malloc(path.size() + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}
