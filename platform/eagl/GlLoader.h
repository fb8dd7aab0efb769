#pragma once
// Looks OpenGL ES functions up by name for a given API level. The driver's
// own look-up answers for any name and gives an ES 3 context when ES 2 is
// asked for, so this loader keeps its own tables: on level 2 only ES 2.0
// core names and extension entry points resolve; on level 3 the ES 3.0 core
// names too. Everything else answers null. The APPLE multisample entry
// points are supplied on top of ES 3 functions.
#include <functional>

namespace plat::eagl
{
using ProcResolver = std::function<void*(const char* name)>;

// The resolver behind the tables (the current GL host's, unless replaced;
// an empty function restores that).
void SetProcResolver(ProcResolver resolver);

void* GetGlProcAddress(const char* name, int api);

bool IsEs2CoreName(const char* name);
bool IsEs3OnlyName(const char* name);
bool IsExtensionName(const char* name);
} // namespace plat::eagl
