#pragma once
// A script of the animation show whose fields its animator's clip drives: a
// bool, a nested float (a vector's y) and a material reference. Every
// LateUpdate, after the animator has written them, it prints the three.
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "graphics/Material.h"

namespace SampleScripts
{
class CurveProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(CurveProbe)
public:
    // Stored with the scene.
    bool lit;
    OrvexEngine::Vector3 offset;
    Ref<OrvexEngine::Material> pick;

    void LateUpdate();
};
} // namespace SampleScripts
