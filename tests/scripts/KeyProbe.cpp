/*
 * Polls the input once per update and writes each press or release it sees to stdout, tagged with
 * the running update count.
 */
#include "tests/scripts/KeyProbe.h"

#include "core/app/Time.h"
#include "zaltro/metadata.h"

#include <cstdio>

namespace SampleScripts
{
void KeyProbe::Update()
{
    // Counted before the checks, so a key that goes down in the first update prints 1.
    ++frame;
    for (const char* name : {"escape", "a", "1", "space", "left shift", "up"})
        if (OrvexEngine::Input::GetKeyDown(System::String::FromUtf8(name)))
            std::printf("key probe: %s down at %d\n", name, int(frame));
    // By code as well: 27 is escape.
    if (OrvexEngine::Input::GetKeyDown(27))
        std::printf("key probe: code 27 down at %d\n", int(frame));
    for (int32_t button : {1, 2})
    {
        if (OrvexEngine::Input::GetMouseButtonDown(button))
            std::printf("key probe: mouse %d down at %d\n", int(button), int(frame));
        if (OrvexEngine::Input::GetMouseButtonUp(button))
            std::printf("key probe: mouse %d up at %d\n", int(button), int(frame));
    }
    // Stdout may be buffered when it goes to a pipe or file; flushing lets a reader see the lines
    // during the run.
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::KeyProbe, "SampleScripts", "KeyProbe", "Assembly-Tests.dll", zaltro::TypeAttr::Public)
{
    using SampleScripts::KeyProbe;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&KeyProbe::Update>("Update").Private();
}
