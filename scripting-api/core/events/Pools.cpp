/*
 * Hands out one class record per generic type name, building it under a lock on first request, so
 * the name alone is the key and the first arity given stays in force.
 */
#include "core/events/Pools.h"

#include <map>
#include <mutex>
#include <string>

namespace OrvexEngine::UI
{
zaltro::Class* PoolsGenericDefinition(const char* name, int arity)
{
    static std::mutex lock;
    static std::map<std::string, zaltro::Class*> definitions;
    std::lock_guard<std::mutex> guard(lock);
    zaltro::Class*& k = definitions[name];
    if (k == nullptr)
        k = zaltro::MakeGenericDefinition("OrvexEngine.UI", (std::string(name) + "`" + std::to_string(arity)).c_str(),
                                          "OrvexEngine.CoreModule.dll", zaltro::TypeAttr::Public, arity);
    return k;
}
} // namespace OrvexEngine::UI
