#pragma once
// ScrollListPanel: the upgrade page of the shop window: five permanent
// upgrades of levels 0 to 3 and two one-time offers (renaming members, and
// work slots that restart their repeated job by themselves). Nothing on it
// can be bought during the guided start. ScrollResetter puts a scrollbar
// back to its end when its object is shown.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
class UIText;
}

class ScrollListPanel final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ScrollListPanel)
    template <class T> using List = System::Collections::Generic::List<Ref<T>>;

    Ref<List<OrvexEngine::UI::UIText>> entryTitles;
    Ref<List<OrvexEngine::UI::UIText>> entryDescriptions;
    // The parent of each price text carries the position's buy button.
    Ref<List<OrvexEngine::UI::UIText>> entryPrices;
    Ref<OrvexEngine::GameObject> scrollbarObject;

    void OnShown();
    void Refresh();
    // 0 to 4 an upgrade by its number, 5 offer A, 6 offer B. The first press
    // of an affordable entry asks for a second ("Confirm" in its price box),
    // the second buys it and says what was bought; without the money a
    // message says so and nothing changes.
    void Buy(int32_t entry);
    // One more than the entry whose price box asks for the second press, 0
    // for none.
    int32_t armed;

    // Display position i shows upgrade kUpgradeOrder[i]; the scene binds
    // position i's button to that upgrade's number.
    static constexpr int32_t kUpgradeOrder[5] = {1, 0, 4, 2, 3};
    static constexpr int32_t kOfferARow = 20;
    static constexpr int32_t kOfferBRow = 21;
    // The repeat flag: value 12 of queue row 10.
    static constexpr int32_t kRepeatRow = 10;
    static constexpr int32_t kRepeatValue = 12;

private:
    void Show(int32_t position, int32_t row, bool soldOut);
    static int32_t PositionOf(int32_t entry);
};

class ScrollResetter final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ScrollResetter)
    Ref<OrvexEngine::GameObject> scrollbarObject;

    void Setup();
};
