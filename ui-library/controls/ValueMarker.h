#pragma once
// The UI profiler marker a control records, with itself, before it tells its
// listeners of a new value.

#include "core/objects/Object.h"
#include "zaltro/icall.h"
#include "zaltro/string.h"

namespace OrvexEngine::UI
{
inline void AddValueMarker(const char* name, Ref<OrvexEngine::Object> control)
{
    ZALTRO_ICALL("OrvexEngine.UISystemProfilerApi::AddMarker(System.String,OrvexEngine.Object)",
                 void (*)(System::String*, OrvexEngine::Object*))
    (System::String::FromUtf8(name).get(), control.get());
}
} // namespace OrvexEngine::UI
