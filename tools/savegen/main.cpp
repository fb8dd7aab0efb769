// savegen DESCRIPTION.json FOLDER: writes the slot files the description
// gives (see SaveGen.h) into FOLDER, which stands for the game's container
// folder. Errors name the description's line; the exit status is 1 then.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/savegen/SaveGen.h"
#include "zaltro/icall.h"
#include "zaltro/string.h"

namespace
{
std::string g_folder;

System::String* DataPath()
{
    return System::String::FromUtf8(g_folder).get();
}
// The save slot's own lines: errors and warnings go to the error stream,
// the rest is left out (the tool's output is its files).
void InternalLog(int32_t type, System::String* text, System::Object*)
{
    if (type == 0 || type == 2)
        std::fprintf(stderr, "savegen: %s\n", zaltro::ToUtf8(Ref<System::String>(text)).c_str());
}
} // namespace

// The container lookup of the game's group: the folder given.
extern "C" char* SharedContainerPathForGroup(const char*)
{
    char* copy = static_cast<char*>(std::malloc(g_folder.size() + 1));
    std::memcpy(copy, g_folder.c_str(), g_folder.size() + 1);
    return copy;
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: savegen DESCRIPTION.json FOLDER\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "savegen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::error_code ec;
    std::filesystem::create_directories(argv[2], ec);
    g_folder = std::filesystem::absolute(argv[2]).string();
    if (!g_folder.empty() && g_folder.back() != '/')
        g_folder += '/';
    zaltro::AddInternalCall("OrvexEngine.Application::get_dataPath", reinterpret_cast<void*>(&DataPath));
    zaltro::AddInternalCall("OrvexEngine.Application::get_persistentDataPath", reinterpret_cast<void*>(&DataPath));
    zaltro::AddInternalCall("OrvexEngine.DebugLogHandler::Internal_Log", reinterpret_cast<void*>(&InternalLog));
    std::string error;
    if (!savegen::WriteSlots(text.str(), error))
    {
        std::fprintf(stderr, "savegen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
