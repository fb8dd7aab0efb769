#pragma once
// A test fixture in memory the collector scans. GoogleTest makes each fixture
// with `new`, on the C heap, which the collector never reads: a managed object
// that only a fixture member names (a list of frames built before any
// component takes it, a pager, a table) is garbage to it, and once its memory
// is handed out again the test reads whatever now lives there. A fixture that
// keeps managed references derives from this as well as from its test base;
// its own storage is then a root for as long as the fixture lives. Containers
// of managed references inside it still need `zaltro::RootVector`.

#include <cstddef>

#include "zaltro/gc.h"

namespace testsupport
{
struct ScannedFixture
{
    static void* operator new(std::size_t size) { return zaltro::AllocRoots(size); }
    static void operator delete(void* p) noexcept { zaltro::FreeRoots(p); }
    // Placed in storage the collector already scans (a static buffer).
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};
} // namespace testsupport
