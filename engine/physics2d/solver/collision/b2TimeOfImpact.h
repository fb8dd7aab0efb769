#pragma once
// Time of impact of two moving shapes by conservative advancement.

#include "engine/physics2d/solver/collision/b2Distance.h"

struct b2TOIInput
{
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Sweep sweepA;
    b2Sweep sweepB;
    float32 tMax;
};

struct b2TOIOutput
{
    enum State
    {
        e_unknown,
        e_failed,
        e_overlapped,
        e_touching,
        e_separated
    };
    State state;
    float32 t;
};

void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input);
