#pragma once
// A script of the animation show's scene that takes its animator's root
// motion: in OnAnimatorMove it moves its object by the frame's delta times
// its stored factor, so the animator leaves the object to it.
#include "core/objects/Component.h"

namespace SampleScripts
{
class MotionTaker : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MotionTaker)
public:
    float factor; // stored with the scene

    void OnAnimatorMove();
};
} // namespace SampleScripts
