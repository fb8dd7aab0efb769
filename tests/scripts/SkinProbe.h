#pragma once
// A script behaviour whose first OnGUI prints what the current skin holds:
// for each control style, its name, the name of its normal background, its
// normal text colour, left padding, fixed height and whether it stretches
// vertically; then the number of custom style slots.
#include "core/objects/Component.h"
#include "imgui/GUI.h"

namespace SampleScripts
{
class SkinProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SkinProbe)
public:
    bool printed;

    void OnGUI();
};
} // namespace SampleScripts
