#include "Runtime/GfxDevice/FastPropertyName.h"

#include <cstring>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"

namespace
{
const char* const kMatrixSlotNames[kBuiltinMatrixSlotCount] = {
    "orvex_ObjectToWorld", "orvex_WorldToObject",       "orvex_MatrixV",
    "orvex_MatrixInvV",    "glstate_matrix_projection", "orvex_MatrixVP",
};

// Names are few (the parameters of the loaded shaders) and looked up only
// when a program is built, so a list searched in order is enough.
struct NameRegistry
{
    Mutex lock;
    dynamic_array<CoreString> names = dynamic_array<CoreString>(kMemGfxDevice);
};

NameRegistry& Registry()
{
    static NameRegistry s_Registry;
    return s_Registry;
}
} // namespace

bool FindBuiltinMatrixSlot(const char* name, int32_t* slot)
{
    if (!name)
        return false;
    for (int32_t i = 0; i < kBuiltinMatrixSlotCount; ++i)
        if (std::strcmp(name, kMatrixSlotNames[i]) == 0)
        {
            *slot = i;
            return true;
        }
    if (std::strcmp(name, "_Object2World") == 0)
        return (*slot = kBuiltinObjectToWorld), true;
    if (std::strcmp(name, "_World2Object") == 0)
        return (*slot = kBuiltinWorldToObject), true;
    return false;
}

void FastPropertyName::Init(const char* name)
{
    if (!name || std::strcmp(name, "<noninit>") == 0)
    {
        index = -1;
        return;
    }
    int32_t slot = 0;
    if (FindBuiltinMatrixSlot(name, &slot))
    {
        index = kBuiltinMatrixIdBase + slot;
        return;
    }
    NameRegistry& r = Registry();
    MutexLockGuard guard(r.lock);
    for (size_t i = 0; i < r.names.size(); ++i)
        if (std::strcmp(r.names[i].c_str(), name) == 0)
        {
            index = int32_t(i);
            return;
        }
    r.names.push_back(CoreString(name, kMemGfxDevice));
    index = int32_t(r.names.size() - 1);
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return "<noninit>";
    if (IsBuiltinMatrixSlotId(index))
        return kMatrixSlotNames[index - kBuiltinMatrixIdBase];
    NameRegistry& r = Registry();
    MutexLockGuard guard(r.lock);
    if (index < 0 || size_t(index) >= r.names.size())
        return "<noninit>";
    return r.names[size_t(index)].c_str();
}
