/*
 * Interns names in one process-wide table under a mutex: a map takes text to id, and a deque
 * indexed by id - 1 takes the id back to its text.
 */
#include "engine/core/strings/PropertyNameTable.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
struct Table
{
    std::mutex lock;
    std::unordered_map<std::string, int32_t> ids;
    std::deque<std::string> texts; // by id - 1; a deque keeps the texts in place
};

Table& GetTable()
{
    static Table table;
    return table;
}
} // namespace

int32_t GetPropertyNameId(const char* text)
{
    if (text == nullptr || *text == '\0')
        return 0;
    Table& t = GetTable();
    std::lock_guard<std::mutex> guard(t.lock);
    // The offered id is the current count plus 1, so the first name gets 1; emplace ignores it
    // when the text is already present.
    auto [it, added] = t.ids.emplace(text, static_cast<int32_t>(t.texts.size()) + 1);
    if (added)
        t.texts.push_back(it->first);
    return it->second;
}

const char* GetPropertyNameText(int32_t id)
{
    Table& t = GetTable();
    std::lock_guard<std::mutex> guard(t.lock);
    if (id <= 0 || static_cast<size_t>(id) > t.texts.size())
        return "";
    return t.texts[static_cast<size_t>(id) - 1].c_str();
}
