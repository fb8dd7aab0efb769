#pragma once
// A script of the end-to-end tests on a 3D rigid body: at its start it casts
// rays into the 3D scene and asks its body for a rotation that is not of unit
// length, printing what each call answers, so a run's log shows the queries
// and the refusal.
#include "core/objects/Component.h"

namespace SampleScripts
{
class PhysicsProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PhysicsProbe)
public:
    void Start();
};
} // namespace SampleScripts
