/*
 * Owns one CallbackArray, made by whichever comes first, the start-up hook or a getter call; later
 * creation calls leave it alone. Clearing the pointer on destruction lets a later getter call
 * build a new, empty list.
 */
#include "Runtime/Nova/internal-calls/AnalyticsCallbackList.h"

#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"

namespace
{
CallbackArray* s_List = nullptr;

void CreateList(void*)
{
    if (s_List)
        return;
    void* memory = AllocateWithLabel(sizeof(CallbackArray), 16, kMemSTL, 0, __FILE__, __LINE__);
    s_List = new (memory) CallbackArray();
}

void DestroyList(void*)
{
    if (s_List == nullptr)
        return;
    // Placement new built the object, so its destructor must run by hand before the memory is
    // freed.
    s_List->~CallbackArray();
    FreeWithLabel(s_List, kMemSTL);
    s_List = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_Register(&CreateList, &DestroyList, 0, nullptr);
} // namespace

CallbackArray& GetAnalyticsCallbackList()
{
    CreateList(nullptr);
    return *s_List;
}
