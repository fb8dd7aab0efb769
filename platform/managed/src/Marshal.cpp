/*
 * Moves values between their managed and native forms and keeps the table that ties native entry
 * points to delegates. Each marshal call looks up the class's record, inherited from a base if
 * need be, and throws before any data moves when there is none or the record refuses. Delegates
 * take numbered slots that hold weak handles; claiming a slot and reading its target share one
 * lock.
 */
#include "zaltro/marshal.h"

#include <mutex>

#include "System/Exception.h"
#include "zaltro/exception.h"
#include "zaltro/gc.h"

namespace zaltro
{
namespace
{
const MarshalRecord& CrossingRecord(Class* k)
{
    const MarshalRecord* record = FindMarshalRecord(k);
    if (record == nullptr)
        Throw<System::Runtime::InteropServices::MarshalDirectiveException>(u"Marshaling directives are invalid.");
    if (record->refusal != nullptr)
        Throw<System::Runtime::InteropServices::MarshalDirectiveException>(record->refusal);
    return *record;
}

std::mutex& SlotLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

// Each class is completed before its fields are read, since completion can fill in the parent. The
// nearest record up the chain wins, so a derived class without its own uses its base's.
const MarshalRecord* FindMarshalRecord(Class* k)
{
    for (Class* c = k; c != nullptr; c = c->parent)
    {
        EnsureClass(c);
        if (c->marshal != nullptr)
            return c->marshal;
    }
    return nullptr;
}

int32_t MarshalNativeSize(Class* k)
{
    return CrossingRecord(k).nativeSize;
}

void MarshalToNative(Class* k, const void* managed, void* native)
{
    CrossingRecord(k).toNative(managed, native);
}

void MarshalFromNative(Class* k, const void* native, void* managed)
{
    CrossingRecord(k).fromNative(native, managed);
}

void MarshalCleanup(Class* k, void* native)
{
    CrossingRecord(k).cleanup(native);
}

namespace detail
{
int ClaimNativeCallbackSlot(NativeCallbackSlots& slots, System::Delegate* d)
{
    std::lock_guard<std::mutex> hold(SlotLock());
    int free = -1;
    for (int i = 0; i < kNativeCallbackSlots; ++i)
    {
        const uint64_t h = slots.handles[i];
        System::Object* target = h != 0 ? GCHandleTarget(h) : nullptr;
        // The loop goes on past free slots because d may already hold a later one; returning that
        // keeps one entry point per delegate.
        if (target == d)
            return i;
        if (target == nullptr)
        {
            // Its delegate was collected: the entry point is free again.
            if (h != 0)
            {
                GCHandleFree(h);
                slots.handles[i] = 0;
            }
            if (free < 0)
                free = i;
        }
    }
    if (free < 0)
        ThrowExecutionEngine("every native entry point of this delegate type is in use");
    // The weak handle does not keep the delegate alive, and the slot comes free in a later claim
    // once it is collected.
    slots.handles[free] = GCHandleNewWeak(d);
    return free;
}

System::Delegate* NativeCallbackTarget(const NativeCallbackSlots& slots, int slot)
{
    std::lock_guard<std::mutex> hold(SlotLock());
    const uint64_t h = slot >= 0 && slot < kNativeCallbackSlots ? slots.handles[slot] : 0;
    return h != 0 ? static_cast<System::Delegate*>(GCHandleTarget(h)) : nullptr;
}

void CheckNativeCallable(System::Delegate* d)
{
    const Method* m = d->get_Method();
    if (m != nullptr && m->genericDefinition)
        ThrowNotSupported();
}
} // namespace detail
} // namespace zaltro
