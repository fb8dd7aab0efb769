/*
 * Answers the engine's calls for data folders, log, preferences and random draws from static
 * fields that a test sets and reads directly. Reset installs the handlers on its first run and
 * empties the fields on every run, so a test fills in its values after calling it. The container
 * lookup at the end reads the same fields, but it is a plain C symbol that the linker binds, not a
 * registered call. TempDir stands apart and supplies real folders on disk.
 */
#include "tests/support/game/FakeEngine.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "zaltro/icall.h"
#include "zaltro/string.h"

namespace gametest
{
std::string FakeEngine::dataPath;
std::string FakeEngine::streamingAssetsPath;
std::string FakeEngine::containerPath;
std::vector<LogLine> FakeEngine::log;
std::map<std::string, int> FakeEngine::prefs;
std::deque<int> FakeEngine::ints;
std::deque<float> FakeEngine::floats;
std::vector<std::pair<int, int>> FakeEngine::intRanges;
std::vector<std::pair<float, float>> FakeEngine::floatRanges;

namespace
{
System::String* DataPath()
{
    return System::String::FromUtf8(FakeEngine::dataPath).get();
}
System::String* StreamingAssetsPath()
{
    return System::String::FromUtf8(FakeEngine::streamingAssetsPath).get();
}
void InternalLog(int32_t type, System::String* text, System::Object*)
{
    FakeEngine::log.push_back({type, zaltro::ToUtf8(Ref<System::String>(text))});
}
bool HasKey(System::String* key)
{
    return FakeEngine::prefs.count(zaltro::ToUtf8(Ref<System::String>(key))) != 0;
}
// The fallback is used only for a missing key; a stored 0 comes back as 0.
int32_t GetInt(System::String* key, int32_t fallback)
{
    auto it = FakeEngine::prefs.find(zaltro::ToUtf8(Ref<System::String>(key)));
    return it == FakeEngine::prefs.end() ? fallback : it->second;
}
bool TrySetInt(System::String* key, int32_t value)
{
    FakeEngine::prefs[zaltro::ToUtf8(Ref<System::String>(key))] = value;
    return true;
}
int32_t RandomRangeInt(int32_t min, int32_t max)
{
    // The range is recorded before the queue is checked, so unscripted draws are listed too.
    // Scripted values are returned as they stand, without clamping: with ints holding 7, a draw
    // from 0 to 3 gives 7 and the next one gives 0.
    FakeEngine::intRanges.emplace_back(min, max);
    if (FakeEngine::ints.empty())
        return min;
    int v = FakeEngine::ints.front();
    FakeEngine::ints.pop_front();
    return v;
}
float RandomRange(float min, float max)
{
    FakeEngine::floatRanges.emplace_back(min, max);
    if (FakeEngine::floats.empty())
        return min;
    float v = FakeEngine::floats.front();
    FakeEngine::floats.pop_front();
    return v;
}
} // namespace

void FakeEngine::Reset()
{
    // The guard also keeps a later Reset from putting these handlers back over ones a suite has
    // since registered under the same names.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        zaltro::AddInternalCall("OrvexEngine.Application::get_dataPath", reinterpret_cast<void*>(&DataPath));
        zaltro::AddInternalCall("OrvexEngine.Application::get_streamingAssetsPath",
                                reinterpret_cast<void*>(&StreamingAssetsPath));
        zaltro::AddInternalCall("OrvexEngine.DebugLogHandler::Internal_Log", reinterpret_cast<void*>(&InternalLog));
        zaltro::AddInternalCall("OrvexEngine.PlayerPrefs::HasKey", reinterpret_cast<void*>(&HasKey));
        zaltro::AddInternalCall("OrvexEngine.PlayerPrefs::GetInt", reinterpret_cast<void*>(&GetInt));
        zaltro::AddInternalCall("OrvexEngine.PlayerPrefs::TrySetInt", reinterpret_cast<void*>(&TrySetInt));
        zaltro::AddInternalCall("OrvexEngine.Random::RandomRangeInt", reinterpret_cast<void*>(&RandomRangeInt));
        zaltro::AddInternalCall("OrvexEngine.Random::Range", reinterpret_cast<void*>(&RandomRange));
    }
    dataPath.clear();
    streamingAssetsPath.clear();
    containerPath.clear();
    log.clear();
    prefs.clear();
    ints.clear();
    floats.clear();
    intRanges.clear();
    floatRanges.clear();
}

// A negative type matches lines of any type, and an empty part matches any text.
bool FakeEngine::Logged(const std::string& part, int type)
{
    for (const LogLine& line : log)
        if ((type < 0 || line.type == type) && line.text.find(part) != std::string::npos)
            return true;
    return false;
}

TempDir::TempDir()
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array, not
    // a pointer to a literal.
    char pattern[] = "/tmp/orvex-game-XXXXXX";
    if (::mkdtemp(pattern))
        path_ = pattern;
}
TempDir::~TempDir()
{
    // With an error code, remove_all reports filesystem errors there instead of throwing out of
    // the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}
} // namespace gametest

// The executable's container lookup, answered from the fake's folder.
extern "C" char* SharedContainerPathForGroup(const char*)
{
    const std::string& path = gametest::FakeEngine::containerPath;
    if (path.empty())
        return nullptr;
    // The caller gets its own malloc copy, terminator included, so a later change of containerPath
    // does not touch it.
    char* copy = static_cast<char*>(std::malloc(path.size() + 1));
    std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}
