#pragma once
// Hints to the processor for code that waits on, or is about to write, memory
// other threads use.

// One pause of a spin-wait loop.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Starts fetching the line at p for writing, so that a write soon after does
// not wait for another core to give the line up.
inline void PrefetchForWrite(const void* p)
{
#if defined(__x86_64__) || defined(__i386__)
    // Decodes as a no-op on processors without it.
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1, 3);
#endif
}
