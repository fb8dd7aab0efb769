#pragma once
// ShopScreen: the shop page of nine offers. Offers 0 to 4 open the work slot
// of their category in the next grid column, at a price that grows with the
// columns already opened; offers 5 to 8 build and then raise the storehouse
// of columns 0 to 3 up to level 5, each purchase raising the party limit by
// ten. During three steps of the guided start only the guided offer can be
// pressed, and buying it advances the step.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
class UIText;
class UIButton;
class UIImage;
} // namespace OrvexEngine::UI

class ShopScreen final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ShopScreen)
    template <class T> using List = System::Collections::Generic::List<Ref<T>>;

    Ref<List<OrvexEngine::UI::UIText>> offerTitles;
    // The parent of each price text carries the offer's price button.
    Ref<List<OrvexEngine::UI::UIText>> offerPrices;
    Ref<List<OrvexEngine::UI::UIButton>> offerButtons;
    Ref<List<OrvexEngine::UI::UIImage>> columnIcons;
    Ref<OrvexEngine::GameObject> scrollbarObject;

    void OnShown();
    // The shop put away: the guide's marker goes back to the bar.
    void OnHidden();
    // The guide's marker on offer OFFER's button, or on none (-1).
    void PointGuideAt(int32_t offer);
    static constexpr const char* kGuideMarkerName = "Shop Guide Marker";
    static constexpr float kGuideMarkerGap = 4.0f;
    void Refresh();
    void Buy(int32_t offer);

    // The storehouse's sprites are the kinds 1121 (none built) to 1125.
    static constexpr int32_t kStorehouseSprite = 1121;

private:
    void SetPriceButton(int32_t offer, bool on);
    void GuidedStep();
};
