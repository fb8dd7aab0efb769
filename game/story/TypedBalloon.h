#pragma once
// TypedBalloon: the title screen's balloon. Like the speech balloon it types
// its text with a tick per character and the same tag handling, but from its
// own prefab under a parent the caller gives, at 1/30 of its delay per
// character in every language, and a second Show leaves the first balloon
// typing on its own.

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
    void ToggleView();
    void Setup();
    void PlayTick();
    // Each routine types into the balloon it was started for.
    zaltro::Iterator TypingRoutine(Ref<OrvexEngine::GameObject> target);

private:
    bool IsPauseMark(char16_t c);
};
