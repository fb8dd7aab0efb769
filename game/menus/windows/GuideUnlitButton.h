#pragma once
// GuideUnlitButton: on a menu-bar button the guided start keeps unlit
// (greyed, not yet pressable), a tap says why nothing opens: the guide's
// band shows a notice that the guide comes to the button in its turn. A lit
// button, or one tapped with the guide off, leaves the tap to the button.

#include "core/objects/Component.h"
#include "ui-library/events/EventListeners.h"

class GuideUnlitButton final : public OrvexEngine::NovaBehaviour, public OrvexEngine::EventSystems::ClickListener
{
    ZALTRO_DECLARE(GuideUnlitButton)
public:
    void HandleClick(Ref<OrvexEngine::EventSystems::PointerEventRecord> record) override;
};
