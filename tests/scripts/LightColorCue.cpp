/*
 * Counts its updates and, at the one stored in the scene, recolours the light on its own game
 * object and logs the result.
 */
#include "tests/scripts/LightColorCue.h"

#include <cstdio>

#include "core/objects/GameObject.h"
#include "graphics/Light.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
void LightColorCue::Update()
{
    // The count moves on every call, so from 0 with atUpdate 3 only the third call passes; the
    // fourth makes it 4 and returns.
    if (++updates != atUpdate)
        return;
    Ref<OrvexEngine::Light> light = GetComponent<OrvexEngine::Light>();
    // Without a light the cue is lost, since the count has already reached atUpdate.
    if (light.get() == nullptr)
        return;
    light->set_color(OrvexEngine::Color{red, green, blue, 1.0f});
    // Read back, so the log shows what the light reports, not what was asked.
    const OrvexEngine::Color now = light->get_color();
    std::printf("light cue: colour (%.2f, %.2f, %.2f) at update %d\n", now.r, now.g, now.b, int(updates));
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::LightColorCue, "SampleScripts", "LightColorCue", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::LightColorCue;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("red", &LightColorCue::red);
    c.Field("green", &LightColorCue::green);
    c.Field("blue", &LightColorCue::blue);
    c.Field("atUpdate", &LightColorCue::atUpdate);
    c.Field("updates", &LightColorCue::updates).Private();
    c.Method<&LightColorCue::Update>("Update");
}
