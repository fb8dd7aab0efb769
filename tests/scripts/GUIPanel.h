#pragma once
// A script behaviour of the sample bundle whose OnGUI draws a framed box in
// the top left corner of the screen and a label inside it, so the end-to-end
// tests can find both in the player's captures.
#include "core/objects/Component.h"
#include "imgui/GUI.h"

namespace SampleScripts
{
class GUIPanel : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GUIPanel)
public:
    Ref<System::String> text; // stored with the scene

    void OnGUI();
};
} // namespace SampleScripts
