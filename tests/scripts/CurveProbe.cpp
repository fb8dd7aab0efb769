/*
 * Prints the three animated fields once per LateUpdate, and registers them and the method by name
 * in the class metadata.
 */
#include "tests/scripts/CurveProbe.h"

#include <cstdio>
#include <string>

#include "zaltro/metadata.h"

namespace SampleScripts
{
void CurveProbe::LateUpdate()
{
    // The name is read only from a live material; otherwise the line says "none", so it keeps its
    // shape.
    const std::string name = OrvexEngine::Object::IsAlive(pick) ? zaltro::ToUtf8(pick->get_name()) : "none";
    std::printf("probe: lit %d offset.y %.4f pick %s\n", lit ? 1 : 0, double(offset.y), name.c_str());
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::CurveProbe, "SampleScripts", "CurveProbe", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::CurveProbe;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("lit", &CurveProbe::lit);
    c.Field("offset", &CurveProbe::offset);
    c.Field("pick", &CurveProbe::pick);
    c.Method<&CurveProbe::LateUpdate>("LateUpdate").Private();
}
