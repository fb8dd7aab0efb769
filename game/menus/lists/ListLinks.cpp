/*
 * Gives list screens short calls for texts, table rows, sprites, colours and scene objects. The
 * functions keep no state of their own and read the global game state at each call, so the master
 * data must be loaded before a row is asked for. Row values come in two manners: the plain readers
 * index directly and expect the row and cell to exist, while the "Or" readers check first and
 * return a substitute.
 */
#include "game/menus/lists/ListLinks.h"

#include "System/Number.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/scene/CoreLinks.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/text/UIText.h"

namespace ListLinks
{
using OrvexEngine::GameObject;

Ref<String> Text(int32_t id)
{
    return CoreLinks::GetText(id);
}
Ref<String> Lit(const char* utf8)
{
    return String::FromUtf8(utf8);
}
Ref<String> Dec(int32_t value)
{
    return System::Int32::ToString(value);
}
Ref<String> Join(std::initializer_list<Ref<String>> pieces)
{
    // Starting from the empty text makes an empty list of pieces give an empty text.
    Ref<String> out = String::Empty();
    for (const Ref<String>& p : pieces)
        out = String::Concat(out, p);
    return out;
}
int32_t Language()
{
    return GameState::languageIndex;
}

Ref<TextList> KindRow(int32_t kind)
{
    return (*GameState::masterData->GetRows1130())[kind];
}
Ref<TextList> OfferRow(int32_t row)
{
    return (*GameState::masterData->GetRows8())[row];
}
Ref<TextList> UpgradeRow(int32_t row)
{
    return (*GameState::masterData->GetRows22())[row];
}
Ref<TextList> TechniqueRow(int32_t id)
{
    return (*GameState::masterData->GetRows528())[id];
}
Ref<String> Value(const Ref<TextList>& row, int32_t k)
{
    return (*row)[k];
}
// Covers a missing row, an index outside it and a null cell alike, so the result can go straight
// to a label.
Ref<String> ValueOr(const Ref<TextList>& row, int32_t k)
{
    if (row == nullptr || k < 0 || k >= row->Count() || (*row)[k] == nullptr)
        return String::Empty();
    return (*row)[k];
}
int32_t IntValue(const Ref<TextList>& row, int32_t k)
{
    // The cell must hold a number; use IntOr where it may be empty or hold other text.
    return System::Int32::Parse((*row)[k]);
}
int32_t IntOr(const Ref<TextList>& row, int32_t k, int32_t fallback)
{
    if (row == nullptr || k < 0 || k >= row->Count())
        return fallback;
    int32_t v = 0;
    // The parse result decides, not v: "12" gives 12, while "x" gives the fallback and not the 0
    // that v started with.
    return System::Int32::TryParse((*row)[k], v) ? v : fallback;
}
// Compares the text and not the number, so "00" does not count as zero.
bool IsZeroText(const Ref<String>& text)
{
    return String::Equals(text, Lit("0"));
}

Ref<OrvexEngine::Sprite> SpriteAt(const Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>>& list,
                                  int32_t index)
{
    if (list == nullptr || index < 0 || index >= list->Count())
        return nullptr;
    return (*list)[index];
}

OrvexEngine::Color Colour255(int32_t index)
{
    // The table holds channels from 0 to 255 and the engine wants 0 to 1, alpha included: 51
    // becomes 0.2. The index is not checked here.
    const OrvexEngine::Color c = (*GameState::KindColours())[index];
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void SetText(const Ref<OrvexEngine::UI::UIText>& text, const Ref<String>& value, OrvexEngine::Color colour)
{
    text->SetText(value);
    text->SetColor(colour);
}
void SetInteractable(const Ref<OrvexEngine::Component>& control, bool on)
{
    // The component passed must itself be the selectable; nothing is searched for on its object.
    zaltro::Cast<OrvexEngine::UI::UISelectable>(control)->SetInteractable(on);
}
void SetObjectInteractable(const Ref<GameObject>& go, bool on)
{
    go->GetComponent<OrvexEngine::UI::UISelectable>()->SetInteractable(on);
}
void SetScrollbarValue(const Ref<GameObject>& carrier, float value)
{
    carrier->GetComponent<OrvexEngine::UI::UIScrollbar>()->SetValue(value);
}
void DestroyAll(const Ref<System::Collections::Generic::List<Ref<GameObject>>>& objects)
{
    if (objects == nullptr)
        return;
    // The list keeps its entries afterwards, so a caller that goes on using it should put a new
    // one in its place.
    for (int32_t i = 0; i < objects->Count(); ++i)
        if (OrvexEngine::Object::IsAlive((*objects)[i]))
            OrvexEngine::Object::Destroy((*objects)[i]);
}
Ref<GameObject> MakeRow(const Ref<GameObject>& prefab, const Ref<OrvexEngine::Transform>& parent)
{
    Ref<GameObject> row = zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate(prefab));
    Ref<OrvexEngine::Transform> t = row->get_transform();
    // Position and rotation are set before the parent is given. Done afterwards, the local
    // rotation would be relative to the parent.
    t->set_position({0, 0, 0});
    t->set_localRotation(OrvexEngine::Quaternion::get_identity());
    t->SetParentKeepWorld(parent);
    return row;
}
bool GuideOn()
{
    return !CoreLinks::GuideOff();
}

} // namespace ListLinks
