/*
 * Holds one process-wide map from a name to its latest string; each function takes the board's
 * mutex for its whole access.
 */
#include "platform/core/ScriptBoard.h"

#include <map>
#include <mutex>

namespace plat
{
namespace
{
struct Board
{
    std::mutex mutex;
    std::map<std::string, std::string> values;
};

Board& B()
{
    static Board b;
    return b;
}
} // namespace

void SetBoardValue(const std::string& name, const std::string& value)
{
    Board& b = B();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.values[name] = value;
}

bool BoardValue(const std::string& name, std::string* value)
{
    Board& b = B();
    std::lock_guard<std::mutex> lock(b.mutex);
    auto it = b.values.find(name);
    // A miss leaves the output untouched, so callers must test the result; an empty string that
    // was posted still counts as found.
    if (it == b.values.end())
        return false;
    *value = it->second;
    return true;
}

void ResetBoard()
{
    Board& b = B();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.values.clear();
}
} // namespace plat
