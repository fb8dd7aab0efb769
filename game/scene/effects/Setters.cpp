/*
 * Small scene behaviours that push a value into a renderer, text, rectangle or scale and mostly
 * keep no state of their own between calls. Those registered as Start, OnEnable or OnDisable are
 * driven by the engine; the others act when something calls them with an entry or after their
 * entry field is set. Texts are taken from rows of the master data, with GameState::languageIndex
 * choosing the column, while the two saved-language switches read the stored preference directly.
 * The class registrations at the end tie each C++ method to the name it is found by.
 */
#include "game/scene/effects/Setters.h"

#include "System/Number.h"
#include "core/app/Application.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/GameSystem.h"
#include "graphics/Material.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using System::String;

// The base constructor runs first, then the defaults: opaque white at amount 1.
void MaterialColorSetter::ctor()
{
    NovaBehaviour::ctor();
    color = OrvexEngine::Color{1, 1, 1, 1};
    amount = 1;
}

// Start repeats the lookup and the write even if SwitchOn has already done both; the second write
// gives the same result.
void MaterialColorSetter::Setup()
{
    targetRenderer = get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
    Apply(true);
}

void MaterialColorSetter::SwitchOn()
{
    // Set-up finds the renderer; an enable before it (the engine enables
    // before it starts) finds it here.
    if (targetRenderer == nullptr)
        targetRenderer = get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
    Apply(true);
}

// A disable can come before any renderer was found, and then there is no highlight to take off.
void MaterialColorSetter::SwitchOff()
{
    if (targetRenderer != nullptr)
        Apply(false);
}

// Writes all three shader values each time, so a changed color or amount reaches the sprite only
// with the next call. Needs targetRenderer to be set, which the callers see to.
void MaterialColorSetter::Apply(bool on)
{
    Ref<OrvexEngine::MaterialPropertyBlock> block = zaltro::New<OrvexEngine::MaterialPropertyBlock>();
    // The block is first filled from the renderer, so other properties already set there survive
    // when the block is written back.
    targetRenderer->GetPropertyBlock(block);
    // The switch is a float to the shader: 1 for on, 0 for off.
    block->SetFloat(String::FromUtf8(kShaderPropSwitch), on ? 1.0f : 0.0f);
    block->SetColor(String::FromUtf8(kShaderPropColor), color);
    block->SetFloat(String::FromUtf8(kShaderPropAmount), float(amount));
    targetRenderer->SetPropertyBlock(block);
}

// One kind indexes three tables side by side: sprites, name rows and stock counts, so it must be a
// valid index in all of them.
void TextSetter::Fill(int32_t kind)
{
    image->SetSprite((*GameState::assets->sprites)[kind]);
    // Column 0 of the row is not a name; the names start at column 1, so language 1 reads column
    // 2.
    nameText->SetText((*(*GameState::masterData->GetRows1130())[kind])[1 + GameState::languageIndex]);
    countText->SetText(System::Int32::ToString((*SaveTables::StockCounts())[kind]));
}

// The index moves before it is used: with spriteIndex 0 the first call shows entry 1. A further
// entry must exist in the list.
void SpriteSetter::Next()
{
    spriteIndex += 1;
    GetComponent<OrvexEngine::SpriteRenderer>()->set_sprite((*sprites)[spriteIndex]);
}

void RectSizeFitter::Setup()
{
    namespace Rects = OrvexEngine::UI::RectGeometry;
    try
    {
        // Takes the source's size plus 10 in each direction, so a source of 200 by 50 gives 210 by
        // 60.
        Rects::SetSizeDelta(get_transform(),
                            Rects::SizeDelta(sizeSource->get_transform()) + OrvexEngine::Vector2{10, 10});
    }
    catch (const zaltro::ManagedException&)
    {
        // Without its source the rectangle keeps its size.
    }
}

// Runs as OnEnable, so also at every later enable, and touches only the position, never the size
// that Setup sets.
void RectSizeFitter::HandleEvent()
{
    // The services may not be published yet when this object is enabled; the position then stays
    // as laid out.
    if (PlatformServices::Instance != nullptr && PlatformServices::Instance->isNotchScreen)
        OrvexEngine::UI::RectGeometry::SetAnchoredPosition(get_transform(), OrvexEngine::Vector2{36, 79.3f});
}

// A missing preference counts as the default language, so defaultSprite is taken unless the stored
// value is exactly 1.
void SavedSpriteSwitch::Setup()
{
    Ref<String> key = String::FromUtf8(PrefKeys::kLanguage);
    Ref<OrvexEngine::Sprite> chosen =
        OrvexEngine::PlayerPrefs::HasKey(key) && OrvexEngine::PlayerPrefs::GetInt(key) == 1 ? language1Sprite
                                                                                            : defaultSprite;
    // A sprite that is no longer alive is passed on as a plain null.
    ApplySprite(OrvexEngine::Object::IsAlive(chosen) ? chosen : nullptr);
}

// A live sprite renderer wins over a UI image on the same object; with neither, nothing happens.
void SavedSpriteSwitch::ApplySprite(Ref<OrvexEngine::Sprite> sprite)
{
    if (Ref<OrvexEngine::SpriteRenderer> renderer = GetComponent<OrvexEngine::SpriteRenderer>();
        OrvexEngine::Object::IsAlive(renderer))
        renderer->set_sprite(sprite);
    else if (Ref<OrvexEngine::UI::UIImage> image = GetComponent<OrvexEngine::UI::UIImage>();
             OrvexEngine::Object::IsAlive(image))
        image->SetSprite(sprite);
}

// Only ever hides: with the preference at 1 the object is left as it was, and any other value
// turns it off.
void SavedFlagActivator::Setup()
{
    if (OrvexEngine::PlayerPrefs::GetInt(String::FromUtf8(PrefKeys::kLanguage)) != 1)
        get_gameObject()->SetActive(false);
}

// Shows the message window for entryId, where -1 stands for no entry and does nothing.
void InfoButtonA::Setup()
{
    if (entryId == -1)
        return;
    const int32_t language = GameState::languageIndex;
    Ref<GameSystem> system = GameState::gameSystem;
    if (monsterEntry)
    {
        // The second text lies four columns after the first: language 1 reads columns 1 and 5.
        Ref<MasterTables::TextList> row = (*GameState::masterData->GetRows278())[entryId];
        system->ShowMessageWindow((*row)[language], (*row)[language + 4], system->GetText(TextIds::kClose));
    }
    else
    {
        // A find: its name over what it is.
        Ref<MasterTables::TextList> row = GameState::masterData->KindRow(entryId);
        // These rows have one more column in front, so both indices shift by one: language 1 reads
        // columns 2 and 6.
        system->ShowMessageWindow((*row)[language + 1], (*row)[language + 5], system->GetText(TextIds::kClose));
    }
}

// Puts the entry's name under a fixed heading. No value of entryId is skipped here, so it must be
// a valid row before the call.
void InfoButtonB::Setup()
{
    Ref<GameSystem> system = GameState::gameSystem;
    system->ShowMessageWindow(system->GetText(TextIds::kDetails),
                              (*(*GameState::masterData->GetRows1130())[entryId])[GameState::languageIndex + 1],
                              system->GetText(TextIds::kTapToClose));
}

void TableLabelSetter::ShowEntry(int32_t entry)
{
    label->SetText((*(*GameState::masterData->GetRows59())[entry])[GameState::languageIndex]);
}

// Enlarges the object by the share the screen is wider than 16:9 and leaves narrower screens at 1.
// At 2400 by 1080 the aspect is 2.222, which gives a scale of 1.25.
void BackgroundScaler::Setup()
{
    // Both sides are turned into floats first; whole-number division would drop the fraction.
    const float aspect = float(OrvexEngine::Screen::get_width()) / float(OrvexEngine::Screen::get_height());
    const float wide = 1.7777778f;
    const float x = aspect > wide ? aspect / wide : 1.0f;
    get_transform()->set_localScale(OrvexEngine::Vector3{x, x, 1});
}

ZALTRO_CLASS(MaterialColorSetter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = MaterialColorSetter;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("color", &T::color);
    c.Field("targetRenderer", &T::targetRenderer);
    c.Field("amount", &T::amount);
    c.Ctor<&T::ctor>();
    c.Method<&T::Setup>("Start");
    c.Method<&T::SwitchOn>("OnEnable");
    c.Method<&T::SwitchOff>("OnDisable");
    c.Method<&T::Apply>("Apply");
}

ZALTRO_CLASS(TextSetter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("image", &TextSetter::image);
    c.Field("nameText", &TextSetter::nameText);
    c.Field("countText", &TextSetter::countText);
    c.Method<&TextSetter::Fill>("Fill");
}

ZALTRO_CLASS(SpriteSetter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("sprites", &SpriteSetter::sprites);
    c.Field("spriteIndex", &SpriteSetter::spriteIndex);
    c.Method<&SpriteSetter::Next>("Next");
}

ZALTRO_CLASS(RectSizeFitter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("sizeSource", &RectSizeFitter::sizeSource);
    c.Method<&RectSizeFitter::Setup>("Start");
    // OnEnable comes before Start, so the position is set before the size.
    c.Method<&RectSizeFitter::HandleEvent>("OnEnable");
}

ZALTRO_CLASS(SavedSpriteSwitch, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("defaultSprite", &SavedSpriteSwitch::defaultSprite);
    c.Field("language1Sprite", &SavedSpriteSwitch::language1Sprite);
    c.Method<&SavedSpriteSwitch::Setup>("Start");
    c.Method<&SavedSpriteSwitch::ApplySprite>("ApplySprite");
}

ZALTRO_CLASS(SavedFlagActivator, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&SavedFlagActivator::Setup>("Start");
}

ZALTRO_CLASS(InfoButtonA, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("entryId", &InfoButtonA::entryId);
    c.Field("monsterEntry", &InfoButtonA::monsterEntry);
    // Registered as Setup and not as Start, so the window waits for a call.
    c.Method<&InfoButtonA::Setup>("Setup");
}

ZALTRO_CLASS(InfoButtonB, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("entryId", &InfoButtonB::entryId);
    c.Method<&InfoButtonB::Setup>("Setup");
}

ZALTRO_CLASS(TableLabelSetter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("label", &TableLabelSetter::label);
    c.Method<&TableLabelSetter::ShowEntry>("ShowEntry");
    c.Method<&TableLabelSetter::Idle>("Idle");
}

ZALTRO_CLASS(BackgroundScaler, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&BackgroundScaler::Setup>("Start");
}
