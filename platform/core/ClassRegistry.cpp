#include "platform/core/ClassRegistry.h"

#include "platform/core/AssertionHandler.h"

#include <map>
#include <mutex>

namespace plat::objc
{
namespace
{
struct Entry
{
    ClassInfo info;
    std::map<std::string, std::any> methods;
};

std::mutex g_Mutex;
std::map<std::string, Entry>& Classes()
{
    static std::map<std::string, Entry> classes;
    return classes;
}

// Bases form a chain by name; a cycle (A base B, B base A) must not hang.
template <typename F> bool WalkChain(const std::string& name, F&& visit)
{
    auto& classes = Classes();
    std::string current = name;
    for (size_t depth = 0; depth <= classes.size() && !current.empty(); ++depth)
    {
        auto it = classes.find(current);
        if (it == classes.end())
            return false;
        if (visit(it->second))
            return true;
        current = it->second.info.base;
    }
    return false;
}
} // namespace

bool RegisterClass(ClassInfo info)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    std::string name = info.name;
    if (name.empty())
        return false;
    return Classes().emplace(name, Entry{std::move(info), {}}).second;
}

void UnregisterClass(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Classes().erase(name);
}

std::optional<ClassInfo> LookUpClass(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    auto it = Classes().find(name);
    if (it == Classes().end())
        return std::nullopt;
    return it->second.info;
}

bool IsSubclassOf(const std::string& name, const std::string& base)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return WalkChain(name, [&](const Entry& e) { return e.info.name == base; });
}

bool RespondsTo(const std::string& name, const std::string& selector)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return WalkChain(name, [&](const Entry& e) { return e.info.selectors.count(selector) != 0; });
}

std::shared_ptr<void> CreateInstance(const std::string& name)
{
    std::function<std::shared_ptr<void>()> factory;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        auto it = Classes().find(name);
        if (it == Classes().end())
            return nullptr;
        factory = it->second.info.factory;
    }
    return factory ? factory() : nullptr;
}

void SetMethod(const std::string& name, const std::string& selector, std::any impl)
{
    bool known;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        known = WalkChain(name, [&](const Entry& e) { return e.info.selectors.count(selector) != 0; });
        if (known)
            Classes()[name].methods[selector] = std::move(impl);
    }
    if (!known)
        AssertFail("m", __FILE__, __LINE__);
}

std::any GetMethod(const std::string& name, const std::string& selector)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    std::any found;
    WalkChain(name,
              [&](const Entry& e)
              {
                  auto it = e.methods.find(selector);
                  if (it == e.methods.end())
                      return false;
                  found = it->second;
                  return true;
              });
    return found;
}
} // namespace plat::objc
