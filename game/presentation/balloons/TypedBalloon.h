#pragma once
// TypedBalloon: the text balloon of the new-game scene's figures, shown
// above its own object under a parent the caller names. This is its
// smallest form: the text stands in the balloon at once, and an auto-closing
// balloon goes as long after as the typed text would have taken
// (1/30 of the delay a character, the delay at each pause mark) plus four
// delays. Close removes the balloon at once; closing none does nothing.

#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

class TypedBalloon final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(TypedBalloon)
    using String = System::String;

    Ref<OrvexEngine::GameObject> balloon;
    Ref<String> text;
    float delay;
    bool autoClose;
    bool done;
    Ref<OrvexEngine::GameObject> balloonPrefab;
    Ref<zaltro::Array<char16_t>> pauseMarks;

    void ctor();
    void Show(Ref<String> text, bool autoClose, Ref<OrvexEngine::GameObject> parent, float delay);
    void Close();
    void Setup();
    // The time the typed text takes before an auto-close waits its four delays.
    float TypingTime() const;

private:
    zaltro::Iterator CloseLater(Ref<OrvexEngine::GameObject> shown, float wait);
};
