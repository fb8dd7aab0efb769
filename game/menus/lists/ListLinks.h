#pragma once
// What the lists and the member screens use of the game core and of their
// neighbours, in one place: texts, master and save rows by the values the
// screens read.

#include "System/Collections/Generic/List.h"
#include "core/math/Color.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "game/core/data/SaveTables.h"
#include "graphics/Sprite.h"

namespace OrvexEngine::UI
{
class UIText;
class UISelectable;
} // namespace OrvexEngine::UI

namespace ListLinks
{
using String = System::String;
using TextList = SaveTables::TextList;

// ---- texts
Ref<String> Text(int32_t id);
Ref<String> Lit(const char* utf8);
Ref<String> Dec(int32_t value);
// The pieces joined in order.
Ref<String> Join(std::initializer_list<Ref<String>> pieces);
int32_t Language();

// ---- master rows: value k of a row; a missing row raises the runtime's error
Ref<TextList> KindRow(int32_t kind);
Ref<TextList> OfferRow(int32_t row);
Ref<TextList> UpgradeRow(int32_t row);
Ref<TextList> TechniqueRow(int32_t id);
Ref<String> Value(const Ref<TextList>& row, int32_t k);
int32_t IntValue(const Ref<TextList>& row, int32_t k);
// Value k, an empty text when the row or the cell is missing.
Ref<String> ValueOr(const Ref<TextList>& row, int32_t k);
// Value k as an integer; `fallback` when the row or cell is missing or the
// text is not a decimal number.
int32_t IntOr(const Ref<TextList>& row, int32_t k, int32_t fallback);
bool IsZeroText(const Ref<String>& text);

// ---- sprites
// Entry `index` of a sprite list, none when the list is missing or shorter
// (a scene may carry only part of its asset lists).
Ref<OrvexEngine::Sprite> SpriteAt(const Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>>& list,
                                  int32_t index);

// ---- colours
OrvexEngine::Color Colour255(int32_t index);
inline constexpr OrvexEngine::Color kWhite = {1, 1, 1, 1};
inline constexpr OrvexEngine::Color kGrey = {0.5f, 0.5f, 0.5f, 1};
inline constexpr OrvexEngine::Color kGreen = {0, 1, 0, 1};
inline constexpr OrvexEngine::Color kYellow = {1, 0.92156863f, 0.015686275f, 1};
// The entry detail's mastery line on its light parchment: ink, and the
// palette's pine (#285c40) once mastered (the menus' colours for it).
inline constexpr OrvexEngine::Color kParchmentInk = {0.22f, 0.14f, 0.08f, 1};
inline constexpr OrvexEngine::Color kParchmentDone = {40.f / 255.f, 92.f / 255.f, 64.f / 255.f, 1};

// ---- scene objects
void SetText(const Ref<OrvexEngine::UI::UIText>& text, const Ref<String>& value, OrvexEngine::Color colour);
void SetInteractable(const Ref<OrvexEngine::Component>& control, bool on);
// The button (any selectable) on the object.
void SetObjectInteractable(const Ref<OrvexEngine::GameObject>& go, bool on);
void SetScrollbarValue(const Ref<OrvexEngine::GameObject>& carrier, float value);
// Destroys every object of the list; a destroyed one is passed over.
void DestroyAll(const Ref<System::Collections::Generic::List<Ref<OrvexEngine::GameObject>>>& objects);
// A clone of the prefab at the origin with no rotation, re-parented under
// `parent` keeping its world position.
Ref<OrvexEngine::GameObject> MakeRow(const Ref<OrvexEngine::GameObject>& prefab,
                                     const Ref<OrvexEngine::Transform>& parent);
// The guide is on (the guide pager's switch is not set).
bool GuideOn();

} // namespace ListLinks
