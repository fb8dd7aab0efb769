#pragma once
// A script of the end-to-end tests: prints every value change and the end of
// each edit of the input field it is given, and when an edit ends the screen
// boxes (pixels from the bottom left) of the glyph quads its label draws, so
// that a test can look for ink inside them in the captured frame.
#include "core/objects/Component.h"
#include "ui-library/input/UIInputField.h"

namespace SampleScripts
{
class FieldReporter : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(FieldReporter)
public:
    // Stored with the scene.
    Ref<OrvexEngine::UI::UIInputField> field;
    // Run-time: the boxes are printed on the frame after an edit ends, once
    // the label has been laid out again.
    bool boxesDue;

    void Start();
    void LateUpdate();
    void Changed(Ref<System::String> text);
    void Ended(Ref<System::String> text);
};
} // namespace SampleScripts
