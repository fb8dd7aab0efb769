// System.GC over the collector services.

#include "System/GC.h"

#include "zaltro/gc.h"

namespace System
{
void GC::Collect()
{
    zaltro::Collect();
}
void GC::WaitForPendingFinalizers()
{
    // Finalisers may queue more (an object they release may own others).
    while (zaltro::RunPendingFinalizers() > 0)
    {
    }
}
void GC::KeepAlive(Ref<Object> obj)
{
    // An opaque use the compiler cannot drop or move before this point.
    Object* p = obj.get();
    asm volatile("" : : "r"(p) : "memory");
}
int64_t GC::GetTotalMemory(bool forceFullCollection)
{
    if (forceFullCollection)
        Collect();
    return static_cast<int64_t>(zaltro::HeapSize());
}
} // namespace System
