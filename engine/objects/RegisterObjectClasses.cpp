// Registration of the object system's own classes. Feature modules add their
// registration functions with AddNativeClassRegistration before start-up.
#include <vector>

#include "engine/objects/Object.h"

namespace
{
std::vector<void (*)()>& ModuleRegistrations()
{
    static std::vector<void (*)()> list;
    return list;
}
} // namespace

void AddNativeClassRegistration(void (*registerClasses)())
{
    ModuleRegistrations().push_back(registerClasses);
}

void RegisterAllNativeClasses()
{
    TypeRegistry::RegisterType({&Object::s_TypeRecord});
    for (void (*fn)() : ModuleRegistrations())
        fn();
}
