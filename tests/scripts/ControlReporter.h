#pragma once
// A script of the end-to-end tests: prints what each control of the UI
// fixture scene reports (button clicks, the toggle's state, the slider's
// value, the dropdown's choice), whether the dropdown's list is open, and
// every change of the event system's selection, so that a test can follow
// the controls through scripted touches.
#include "core/objects/Component.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/Dropdown.h"
#include "ui-library/controls/Slider.h"
#include "ui-library/controls/Toggle.h"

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
};
} // namespace SampleScripts
