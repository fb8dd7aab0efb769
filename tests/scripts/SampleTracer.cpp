/*
 * Logs the order in which the engine calls a script: Awake, Start, the first three updates, a
 * delayed call and a coroutine. Start sets off the last two, and both print the shared update
 * count, which shows how far the updates had come when they ran.
 */
#include "tests/scripts/SampleTracer.h"

#include "core/coroutines/YieldInstruction.h"

#include <cstdio>
#include <string>

namespace SampleScripts
{
void SampleTracer::Trace(const char* what)
{
    // A script with no label still traces, under the name "?".
    const std::string name = label.get() ? label->ToUtf8() : std::string("?");
    std::printf("script %s: %s\n", name.c_str(), what);
    std::fflush(stdout);
}

void SampleTracer::Awake()
{
    Trace("Awake");
}
void SampleTracer::Start()
{
    Trace("Start");
    StartCoroutine(WaitAndTrace().AsEnumerator());
    Invoke(System::String::FromUtf8("Invoked"), 0.05f);
}

void SampleTracer::Update()
{
    // Counting goes on past the third update, though printing stops, because the delayed traces
    // report this number.
    ++updates;
    if (updates <= 3)
        Trace(("Update " + std::to_string(updates)).c_str());
}

zaltro::Iterator SampleTracer::WaitAndTrace()
{
    // The rest runs only once the wait is over, so the count is read then, not at Start.
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(0.1f);
    Trace(("Waited after update " + std::to_string(updates)).c_str());
}

void SampleTracer::Invoked()
{
    Trace(("Invoked after update " + std::to_string(updates)).c_str());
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
    c.Method<&SampleScripts::SampleTracer::WaitAndTrace>("WaitAndTrace");
    // Start asks for this method by the string "Invoked", so the two names must stay the same.
    c.Method<&SampleScripts::SampleTracer::Invoked>("Invoked").Private();
}
