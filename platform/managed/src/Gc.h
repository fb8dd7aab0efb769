#pragma once
// Inside the runtime only: the collector's header with thread support.
#ifndef GC_THREADS
#define GC_THREADS
#endif
#ifndef GC_NO_THREAD_REDIRECTS
#define GC_NO_THREAD_REDIRECTS
#endif
#include <gc/gc.h>

namespace zaltro::detail
{
// Starts the collector once (main thread first, by ZaltroInit; allocation
// before that starts it too so that tests and tools need no ceremony).
void EnsureCollector();
} // namespace zaltro::detail
