/*
 * Hands the solver one allocate and free pair working under kMemPhysics2D. A block must go back
 * through the pair that made it, so swap only when none is live.
 */
#include "engine/physics2d/Physics2DMemory.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/physics2d/solver/common/b2Settings.h"

namespace
{
void* SolverAlloc(int32 size)
{
    return AllocateWithLabel(static_cast<size_t>(size), 16, kMemPhysics2D, 0, "", 32);
}

void SolverFree(void* block)
{
    FreeWithLabel(block, kMemPhysics2D);
}
} // namespace

void InstallPhysics2DSolverAllocator()
{
    b2SetAllocator(SolverAlloc, SolverFree);
}

void RemovePhysics2DSolverAllocator()
{
    b2SetAllocator(nullptr, nullptr);
}
