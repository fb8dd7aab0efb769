/*
 * Counts its updates and, when the count reaches the stored number, sets the animator's "rest"
 * parameter and prints that count.
 */
#include "tests/scripts/BeaconDriver.h"

#include <cstdio>

#include "animation/Animator.h"
#include "core/objects/GameObject.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
void BeaconDriver::Update()
{
    // Equality lets the rest of the method run at one count only: counting from 0 with
    // restAtUpdate 3, the third update acts. If the animator is missing then, nothing is printed
    // and later updates do not try again.
    if (++updates != restAtUpdate)
        return;
    Ref<OrvexEngine::Animator> animator = GetComponent<OrvexEngine::Animator>();
    if (animator.get() == nullptr)
        return;
    animator->SetBool(System::String::FromUtf8("rest"), true);
    std::printf("driver: rest at update %d\n", int(updates));
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::BeaconDriver, "SampleScripts", "BeaconDriver", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("restAtUpdate", &SampleScripts::BeaconDriver::restAtUpdate);
    c.Field("updates", &SampleScripts::BeaconDriver::updates).Private();
    c.Method<&SampleScripts::BeaconDriver::Update>("Update");
}
