#pragma once
// ShopItemView: the add-on window of the work slot chosen on the menu
// screen. A slot at level 1 offers one add-on (level 2), a slot at level 2
// two alternatives (levels 3 and 4); each is paid with two stocked
// materials and money. ShopItemSelector is the button of one option.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine
{
class SpriteRenderer;
}
namespace OrvexEngine::UI
{
class UIText;
class UIImage;
} // namespace OrvexEngine::UI

class MenuScreen;

class ShopItemView final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ShopItemView)
    template <class T> using List = System::Collections::Generic::List<Ref<T>>;

    Ref<List<OrvexEngine::GameObject>> optionPanels;
    // Six per option i: 6i name, 6i + 1 description, 6i + 2 and 6i + 3 the
    // material lines, 6i + 5 the price.
    Ref<List<OrvexEngine::UI::UIText>> optionTexts;
    Ref<List<OrvexEngine::SpriteRenderer>> optionSprites;
    // Four per option i: 4i and 4i + 1 the materials, 4i + 3 the money icon.
    Ref<List<OrvexEngine::UI::UIImage>> optionImages;
    Ref<List<OrvexEngine::GameObject>> optionButtons;
    // The menu screen of the window stack's menu window (set by Refresh).
    Ref<MenuScreen> menu;

    void Refresh();
    void Buy(int32_t kindId, int32_t levelIndex);
    void Close();
    // The message window with part `part` of text 26: why nothing is offered
    // or bought.
    void SayWhy(int32_t part);

    // The kind row of the work slot of category c at level L is 1100 + 4c + L.
    static constexpr int32_t kSlotKindBase = 1100;
};

class ShopItemSelector final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ShopItemSelector)
    int32_t kindId;
    int32_t levelIndex;

    void OnPressed();
};
