#pragma once
// A script of the UI scene: prints what each control reports (button
// clicks, the toggles' states, the slider's value, the dropdown's choice, the
// list view's content position and speed, the input fields' texts), whether
// the dropdown's list is open, and every change of the event system's
// selection, so that a test can follow the controls through scripted touches.
#include "core/objects/Component.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/Dropdown.h"
#include "ui-library/controls/ScrollRect.h"
#include "ui-library/controls/Slider.h"
#include "ui-library/controls/Toggle.h"
#include "ui-library/input/UIInputField.h"

namespace SampleScripts
{
class ControlReporter : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ControlReporter)
public:
    // Stored with the scene.
    Ref<OrvexEngine::UI::UIButton> playButton;
    Ref<OrvexEngine::UI::UIButton> quitButton;
    Ref<OrvexEngine::UI::UIToggle> soundToggle;
    Ref<OrvexEngine::UI::UISlider> volumeSlider;
    Ref<OrvexEngine::UI::UIDropdown> speedDropdown;
    Ref<OrvexEngine::UI::UIToggle> easyToggle;
    Ref<OrvexEngine::UI::UIToggle> normalToggle;
    Ref<OrvexEngine::UI::UIToggle> hardToggle;
    Ref<OrvexEngine::UI::UIScrollRect> listView;
    Ref<OrvexEngine::UI::UIInputField> ageField;
    Ref<OrvexEngine::UI::UIInputField> priceField;
    Ref<OrvexEngine::UI::UIInputField> mailField;
    Ref<OrvexEngine::UI::UIInputField> secretField;
    Ref<OrvexEngine::UI::UIInputField> codeField;
    // Run-time: what was last printed of the selection and of the list.
    Ref<OrvexEngine::GameObject> lastSelection;
    bool selectionPrinted;
    bool listWasOpen;

    void Start();
    void LateUpdate();
    void PlayClicked();
    void QuitClicked();
    void SoundChanged(bool on);
    void VolumeChanged(float value);
    void SpeedChosen(int32_t index);
    void ListMoved(OrvexEngine::Vector2 normalised);
};
} // namespace SampleScripts
