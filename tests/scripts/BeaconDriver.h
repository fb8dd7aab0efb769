#pragma once
// A script behaviour of the sample bundle that exists only for the
// end-to-end tests: at its stored update it sets the beacon animator's
// "rest" parameter and prints the update it did so in, so a test can check
// that the state changed in that same frame.
#include "core/objects/Component.h"
#include "zaltro/string.h"

namespace SampleScripts
{
class BeaconDriver : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BeaconDriver)
public:
    int32_t restAtUpdate; // stored with the scene
    int32_t updates;

    void Update();
};
} // namespace SampleScripts
