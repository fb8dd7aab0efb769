/*
 * Turns a variant number into a row of the kind table and shows that row's name, colour and two
 * material lines on the menu screen. SetVariant is the way in: it wraps the number, derives
 * variantKind from kind and then calls Refresh, which reads only variantKind. The base row must
 * therefore be in kind before SetVariant runs.
 */
#include "game/menus/workshop/VariantSelector.h"

#include "core/objects/Transform.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/menus/workshop/MenuTexts.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using namespace MenuTexts;

namespace
{
Ref<RowValues::TextList> KindRow(int32_t k)
{
    return (*GameState::masterData->GetRows1130())[k];
}
} // namespace

// With 2 in item 11 of the base row and v = 3 this gives 3 + 12 + 995 = 1010; each value of item
// 11 covers six consecutive rows.
int32_t VariantSelector::VariantKindOf(int32_t base, int32_t v)
{
    return v + 6 * RowValues::Int(KindRow(base), 11) + 995;
}

void VariantSelector::SetVariant(int32_t v)
{
    // The number is kept as asked: a step down from 0 leaves -1 here and 5 in variant.
    requestedVariant = v;
    // This is a wrap to the far end, not a remainder: 6 and 8 both become 0, -1 and -3 both become
    // 5.
    variant = v < 0 ? 5 : v > 5 ? 0 : v;
    variantKind = VariantKindOf(kind, variant);
    // The names by language begin at item 1 of a row, hence the + 1.
    nameLabel->SetText((*KindRow(variantKind))[GameState::languageIndex + 1]);
    nameLabel->SetColor(OrvexEngine::Color::Divide((*GameState::KindColours())[variant], 255.0f));
    Refresh();
}

void VariantSelector::Refresh()
{
    Ref<MenuScreen> menu = MenuScreen::Current();
    (*menu->materialIcons)[0]->get_transform()->get_parent()->get_gameObject()->SetActive(false);
    (*menu->materialNameTexts)[0]->SetText(System::String::Empty());
    (*menu->materialCountTexts)[0]->SetText(System::String::Empty());
    // Slot 0 stays unused, like the hidden first line; the materials take slots 1 and 2.
    menu->materialKinds = zaltro::Array<int32_t>::New(3);
    Ref<RowValues::TextList> row = KindRow(variantKind);
    for (int32_t k = 0; k < 2; ++k)
    {
        // Kind and amount stand in pairs: items 17 and 18 for the first material, 19 and 20 for
        // the second.
        const int32_t m = RowValues::Int(row, 17 + 2 * k);
        const int32_t needed = RowValues::Int(row, 18 + 2 * k);
        const int32_t owned = (*SaveTables::StockCounts())[m];
        (*menu->materialKinds)[k + 1] = m;
        Ref<OrvexEngine::SpriteRenderer> icon = (*menu->materialIcons)[k + 1];
        icon->get_transform()->get_parent()->get_gameObject()->SetActive(true);
        Ref<OrvexEngine::UI::UIText> name = (*menu->materialNameTexts)[k + 1];
        Ref<OrvexEngine::UI::UIText> count = (*menu->materialCountTexts)[k + 1];
        name->SetText((*KindRow(m))[GameState::languageIndex + 1]);
        count->SetText(Join({Dec(owned), Lit(kTextTagSlash), Dec(needed)}));
        // Owning exactly the needed amount is enough: 3 of 3 is drawn in the ink colour, 2 of 3 in
        // the short one.
        const OrvexEngine::Color c = owned < needed ? kParchmentShort : kParchmentInk;
        name->SetColor(c);
        count->SetColor(c);
        icon->set_sprite((*GameState::assets->sprites)[m]);
    }
}

ZALTRO_CLASS(VariantSelector, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using V = VariantSelector;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("variant", &V::variant);
    c.Field("nameLabel", &V::nameLabel);
    c.Field("kind", &V::kind);
    c.Field("variantKind", &V::variantKind);
    c.Field("requestedVariant", &V::requestedVariant);
    c.Method<&V::SetVariant>("SetVariant");
    c.Method<&V::Step>("Step");
    c.Method<&V::Refresh>("Refresh");
}
