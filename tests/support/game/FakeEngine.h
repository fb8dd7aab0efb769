#pragma once
// The engine as the game sees it, for tests: the internal calls of the data
// folders, the log, the preferences and the random generator, and the
// executable's container lookup, all answered from this process.

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace gametest
{
struct LogLine
{
    int type; // 0 error, 2 warning, 3 message
    std::string text;
};

struct FakeEngine
{
    static std::string dataPath;
    static std::string streamingAssetsPath;
    // Empty: the lookup answers null (no container).
    static std::string containerPath;
    static std::vector<LogLine> log;
    static std::map<std::string, int> prefs;
    // Scripted draws; an empty queue answers the lower bound.
    static std::deque<int> ints;
    static std::deque<float> floats;
    // The ranges the game asked for, in order of the draws.
    static std::vector<std::pair<int, int>> intRanges;
    static std::vector<std::pair<float, float>> floatRanges;

    // Registers the internal calls (once) and clears every value above.
    static void Reset();
    static bool Logged(const std::string& part, int type = -1);
};

// A fresh temporary folder, removed with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
} // namespace gametest
