// The internal-call table. It is filled before the runtime starts and only
// read afterwards; the lock costs nothing on the cached call path, which
// never reaches it.

#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "zaltro/icall.h"

namespace zaltro
{
namespace
{
struct Table
{
    std::shared_mutex lock;
    std::unordered_map<std::string, void*> map;
};
Table& T()
{
    static Table* t = new Table();
    return *t;
}
} // namespace

void AddInternalCall(std::string_view name, void* function)
{
    std::unique_lock lock(T().lock);
    T().map[std::string(name)] = function;
}

void* ResolveInternalCall(std::string_view fullName)
{
    Table& t = T();
    std::shared_lock lock(t.lock);
    auto it = t.map.find(std::string(fullName));
    if (it != t.map.end())
        return it->second;
    size_t paren = fullName.find('(');
    if (paren == std::string_view::npos)
        return nullptr;
    it = t.map.find(std::string(fullName.substr(0, paren)));
    return it == t.map.end() ? nullptr : it->second;
}
} // namespace zaltro
