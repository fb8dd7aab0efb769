/*
 * Shows a spoken line in a balloon above this object and types it out character by character with
 * a tick sound. Show creates the balloon, stores the line's settings and starts TypingRoutine,
 * which ends either by destroying the balloon or by showing its next marker. ToggleView cuts the
 * typing short and puts up the whole line at once, while Close stops the typing and removes the
 * balloon. The `done` flag is cleared by Show and set once the line has been fully presented, by
 * either route.
 */
#include "game/story/TypedBalloon.h"

#include <string>

#include "System/Text/Regex.h"
#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/GameKeys.h"
#include "game/core/texts/BalloonTexts.h"
#include "game/story/SpeechBubble.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using OrvexEngine::GameObject;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;
using System::String;

namespace
{
Ref<String> Text(const char* utf8)
{
    return String::FromUtf8(utf8);
}
Ref<GameObject> TextObject(const Ref<GameObject>& balloon)
{
    return balloon->GetComponent<BalloonContent>()->textObject;
}
Ref<OrvexEngine::UI::UIText> Label(const Ref<GameObject>& balloon)
{
    return TextObject(balloon)->GetComponent<OrvexEngine::UI::UIText>();
}
// The marker is found by child name and used without a null check, so the balloon prefab must
// contain a child of that name.
Ref<GameObject> NextMarker(const Ref<GameObject>& balloon)
{
    return balloon->get_transform()->Find(Text(BalloonTexts::kChildBalloonNext))->get_gameObject();
}
} // namespace

void TypedBalloon::ctor()
{
    NovaBehaviour::ctor();
    pauseMarks = zaltro::Array<char16_t>::New(1);
    (*pauseMarks)[0] = u'@';
}

bool TypedBalloon::IsPauseMark(char16_t c)
{
    for (int32_t k = 0; k < pauseMarks->get_Length(); ++k)
        if ((*pauseMarks)[k] == c)
            return true;
    return false;
}

// The fields must be filled before StartCoroutine, because the routine takes its text, step and
// closing mode from them.
void TypedBalloon::Show(Ref<String> text_, bool autoClose_, Ref<GameObject> parent, float delay_)
{
    done = false;
    balloon = zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate(balloonPrefab));
    balloon->get_transform()->set_position(get_transform()->get_position() + Vector3{0, 30, 0});
    // With no stored effects volume the default of 0 applies, so the ticks are silent.
    TextObject(balloon)->GetComponent<OrvexEngine::AudioSource>()->set_volume(
        OrvexEngine::PlayerPrefs::GetFloat(Text(PrefKeys::kEffectsVolume), 0.0f));
    // The position is set first and kept through the reparenting by the `true` argument, so the
    // balloon stays 30 units above this object whatever the parent's transform.
    balloon->get_transform()->SetParent(parent->get_transform(), true);
    FitBalloonToText(balloon, Label(balloon), TypedOut(text_, !autoClose_));
    text = text_;
    delay = delay_;
    autoClose = autoClose_;
    NextMarker(balloon)->SetActive(false);
    StartCoroutine(TypingRoutine(balloon).AsEnumerator());
}

void TypedBalloon::Close()
{
    StopAllCoroutines();
    if (OrvexEngine::Object::IsAlive(balloon))
        OrvexEngine::Object::Destroy(balloon);
}

// Keeps the balloon above this object as it moves. The check covers frames before the first Show
// and after the balloon is destroyed.
void TypedBalloon::Setup()
{
    if (OrvexEngine::Object::IsAlive(balloon))
        balloon->get_transform()->set_position(get_transform()->get_position() + Vector3{0, 30, 0});
}

void TypedBalloon::PlayTick()
{
    TextObject(balloon)->GetComponent<OrvexEngine::AudioSource>()->Play();
}

zaltro::Iterator TypedBalloon::TypingRoutine(Ref<GameObject> target)
{
    Ref<OrvexEngine::UI::UIText> label = Label(target);
    label->SetText(String::Empty());
    // Local copies keep this run on its own line even if the fields change while it waits.
    Ref<String> chars = text;
    const float step = delay;
    const bool closes = autoClose;
    std::u16string opening, closing;
    bool inOpening = false, afterEquals = false, inClosing = false, active = false;
    const int32_t length = chars->get_Length();
    float due = OrvexEngine::Time::get_time();
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = chars->View()[size_t(i)];
        const bool hasNext = i + 1 < length;
        // Tags are gathered, not typed, and take no time. For "<color=red>Hi</color>", `opening`
        // becomes "<color=red>" and `closing` becomes "<", kTextTagSlash, "color" and kTextTagEnd.
        if (c == u'<' && !(hasNext && chars->View()[size_t(i) + 1] == u'/'))
        {
            inOpening = true;
            afterEquals = false;
            opening = u"<";
            closing = u"<" + std::u16string(Text(BalloonTexts::kTextTagSlash)->View());
            continue;
        }
        if (c == u'<')
        {
            inClosing = true;
            continue;
        }
        if (inClosing)
        {
            if (c == u'>')
                inClosing = active = false;
            continue;
        }
        if (inOpening && afterEquals)
        {
            opening += c;
            if (c == u'>')
            {
                inOpening = false;
                active = true;
            }
            continue;
        }
        // The tag name goes into both strings, but from the equals sign on only `opening` grows,
        // since a closing tag carries no value.
        if (inOpening)
        {
            if (c == u'=')
            {
                opening += c;
                closing += Text(BalloonTexts::kTextTagEnd)->View();
                afterEquals = true;
            }
            else
            {
                opening += c;
                closing += c;
            }
            continue;
        }
        if (c != u'@')
        {
            // Each character inside a tag gets its own complete pair, so the label never holds an
            // unclosed tag between frames.
            const std::u16string piece = active ? opening + c + closing : std::u16string(1, c);
            label->SetText(String::Concat(label->GetText(), String::FromUtf16(piece)));
            TextObject(target)->GetComponent<OrvexEngine::AudioSource>()->Play();
        }
        const bool last = i == length - 1;
        // A character takes 1/30 of the step (a pause mark a step more) in
        // time, not in frames: a wait ends on the first frame past its due
        // time, so each character waits only for what its line's schedule
        // has still ahead of the clock, and a late frame is made up by
        // typing on at once.
        if (IsPauseMark(c) && !last)
            due += step;
        if (!last)
            due += step / 30.0f;
        if (!last && due > OrvexEngine::Time::get_time())
            co_yield zaltro::New<WaitForSeconds>(due - OrvexEngine::Time::get_time());
    }
    if (closes)
    {
        // The finished line stays readable for four steps, 2.4 seconds at a step of 0.6. The
        // coroutine runs on this component, not on the balloon, so it still reaches `done` after
        // the destruction.
        co_yield zaltro::New<WaitForSeconds>(step * 4.0f);
        OrvexEngine::Object::Destroy(target);
        done = true;
    }
    else
    {
        label->SetText(String::Concat(label->GetText(), Text(BalloonTexts::kTextWrapPoint)));
        NextMarker(target)->SetActive(true);
        done = true;
    }
}

// Completes the line at once; it needs a live balloon. Stopping the routine first keeps it from
// appending more characters, and also cancels a pending automatic close, so such a balloon then
// stays until Close.
void TypedBalloon::ToggleView()
{
    StopAllCoroutines();
    PlayTick();
    Ref<OrvexEngine::UI::UIText> label = Label(balloon);
    label->SetText(String::Empty());
    // The raw text is used, tags included, with only the separators matched by the pattern
    // dropped. If nothing matches, Split returns the whole text as one part.
    Ref<zaltro::Array<Ref<String>>> parts =
        System::Text::RegularExpressions::Regex::Split(text, Text(BalloonTexts::kPatternSubSep));
    for (int32_t p = 0; p < parts->get_Length(); ++p)
        label->SetText(String::Concat(label->GetText(), (*parts)[p]));
    label->SetText(String::Concat(label->GetText(), Text(BalloonTexts::kTextWrapPoint)));
    NextMarker(balloon)->SetActive(true);
    done = true;
}

ZALTRO_CLASS(TypedBalloon, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = TypedBalloon;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("balloon", &T::balloon);
    c.Field("text", &T::text);
    c.Field("delay", &T::delay);
    c.Field("autoClose", &T::autoClose);
    c.Field("done", &T::done);
    c.Field("balloonPrefab", &T::balloonPrefab);
    c.Field("pauseMarks", &T::pauseMarks);
    c.Ctor<&T::ctor>();
    c.Method<&T::Show>("Show");
    c.Method<&T::Close>("Close");
    c.Method<&T::ToggleView>("ToggleView");
    // Bound under the engine's LateUpdate name, so the balloon is placed after the frame's
    // ordinary updates have moved its owner.
    c.Method<&T::Setup>("LateUpdate");
    c.Method<&T::PlayTick>("PlayTick");
    c.Method<&T::TypingRoutine>("TypingRoutine");
}
