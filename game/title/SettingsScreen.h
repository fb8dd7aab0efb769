#pragma once
// SettingsScreen: the settings panel, on the title scene (owned by the title
// menu) and inside the game (no owner). It shows the language and screen
// resolution drop-downs, the music and effects volume bars and three
// switches, all kept in the preferences, labels everything in the chosen
// language and applies the choices on confirmation.
//
// Engine message: Start runs `Setup`.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
class UIDropdown;
class UIScrollbar;
class UIText;
} // namespace OrvexEngine::UI
class MasterDataManager;
class SettingsManager;

class SettingsScreen final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SettingsScreen)
    using String = System::String;
    using Texts = System::Collections::Generic::List<Ref<OrvexEngine::UI::UIText>>;

    Ref<OrvexEngine::UI::UIDropdown> languageDropdown;
    Ref<OrvexEngine::UI::UIDropdown> resolutionDropdown;
    Ref<MasterDataManager> masterData;
    Ref<OrvexEngine::UI::UIScrollbar> musicBar;
    Ref<OrvexEngine::UI::UIScrollbar> effectsBar;
    Ref<Texts> labels;
    Ref<OrvexEngine::GameObject> subPanelA;
    Ref<OrvexEngine::GameObject> subPanelB;
    Ref<SettingsManager> owner;
    Ref<OrvexEngine::GameObject> toggleAObject;
    Ref<OrvexEngine::GameObject> toggleBObject;
    Ref<OrvexEngine::GameObject> toggleCObject;
    Ref<Texts> extraLabels;
    // The reset and apply buttons' labels, in the chosen language like the rest.
    Ref<OrvexEngine::UI::UIText> resetLabel;
    Ref<OrvexEngine::UI::UIText> applyLabel;
    int32_t shownResolution;
    Ref<zaltro::Array<int32_t>> resolutions; // six rows of width, height

    void ctor();

    void Setup();
    void Refresh();
    void OnLanguageChanged();
    void ResetToDefaults();
    void Apply();
    void ApplySettings();
    void StoreResolution();
    void FlipToggleA();
    void FlipToggleB();
    void FlipToggleC();
    void ApplyToggleA();
    void ApplyToggleB();
    void ApplyToggleC();
    void ShowSubPanelA();
    void ShowSubPanelB();

    // Text n in the language preference; the fallback text on any failure.
    Ref<String> Text(int32_t n);

private:
    void Relabel(int32_t language, bool inGameLabel);
    void Flip(const char* key);
};
