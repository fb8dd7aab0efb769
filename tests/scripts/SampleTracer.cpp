#include "tests/scripts/SampleTracer.h"

#include <cstdio>
#include <string>

namespace SampleScripts
{
void SampleTracer::Trace(const char* what)
{
    const std::string name = label.get() ? label->ToUtf8() : std::string("?");
    std::printf("script %s: %s\n", name.c_str(), what);
    std::fflush(stdout);
}

void SampleTracer::Awake() { Trace("Awake"); }
void SampleTracer::Start() { Trace("Start"); }

void SampleTracer::Update()
{
    if (updates >= 3)
        return;
    ++updates;
    Trace(("Update " + std::to_string(updates)).c_str());
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::SampleTracer, "SampleScripts", "SampleTracer", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("label", &SampleScripts::SampleTracer::label);
    c.Field("updates", &SampleScripts::SampleTracer::updates).Private();
    c.Method<&SampleScripts::SampleTracer::Awake>("Awake");
    c.Method<&SampleScripts::SampleTracer::Start>("Start");
    c.Method<&SampleScripts::SampleTracer::Update>("Update");
}
