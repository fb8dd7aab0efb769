/*
 * Runs a show by counting its own updates and comparing the count with numbers stored in the
 * scene, so its timing follows updates and not seconds. The effects and their showAt numbers are
 * paired by index.
 */
#include "tests/scripts/EffectDirector.h"

#include <cstdio>

#include "core/objects/GameObject.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
void EffectDirector::Update()
{
    // Counted before the comparisons: from a count of 0, the first Update matches a showAt of 1,
    // and a showAt of 0 is passed by.
    ++updates;
    Ref<OrvexEngine::ParticleSystem> effects[4] = {effect0, effect1, effect2, effect3};
    const int32_t showAt[4] = {showAt0, showAt1, showAt2, showAt3};
    for (int i = 0; i < 4; ++i)
        if (updates == showAt[i] && effects[i].get() != nullptr)
        {
            effects[i]->get_gameObject()->SetActive(true);
            std::printf("effects: on %d at update %d\n", i, int(updates));
        }
    // Comes after the switching on, so an effect whose showAt equals stopAt is activated and then
    // stopped in the same update. Unassigned effects are skipped.
    if (updates == stopAt)
    {
        for (Ref<OrvexEngine::ParticleSystem>& e : effects)
            if (e.get() != nullptr)
                e->Stop();
        std::printf("effects: stop at update %d\n", int(updates));
    }
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::EffectDirector, "SampleScripts", "EffectDirector", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("effect0", &SampleScripts::EffectDirector::effect0);
    c.Field("effect1", &SampleScripts::EffectDirector::effect1);
    c.Field("effect2", &SampleScripts::EffectDirector::effect2);
    c.Field("effect3", &SampleScripts::EffectDirector::effect3);
    c.Field("showAt0", &SampleScripts::EffectDirector::showAt0);
    c.Field("showAt1", &SampleScripts::EffectDirector::showAt1);
    c.Field("showAt2", &SampleScripts::EffectDirector::showAt2);
    c.Field("showAt3", &SampleScripts::EffectDirector::showAt3);
    c.Field("stopAt", &SampleScripts::EffectDirector::stopAt);
    c.Field("updates", &SampleScripts::EffectDirector::updates).Private();
    c.Method<&SampleScripts::EffectDirector::Update>("Update");
}
