/*
 * Creates a balloon 30 units above its own object, writes the whole text into it at once and, if
 * asked, removes it after a wait worked out from the text. Show starts CloseLater as a coroutine,
 * Close cancels it and destroys the balloon, and Setup, registered as Update, keeps the balloon
 * over the moving object. Show clears done; it turns true when there is no living prefab or when
 * the timed close has run.
 */
#include "game/presentation/balloons/TypedBalloon.h"

#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/presentation/balloons/SpeechBubble.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

namespace
{
constexpr float kRise = 30.0f;
}

void TypedBalloon::ctor()
{
    pauseMarks = zaltro::Array<char16_t>::New(1);
    (*pauseMarks)[0] = u'@';
}

// Counts the steps between characters, so the last one adds nothing. With a delay of 0.3, "a@b"
// takes 0.01 for the a and 0.3 + 0.01 for the mark, 0.32 in all.
float TypedBalloon::TypingTime() const
{
    if (!text.get())
        return 0.0f;
    const std::u16string_view chars = text->View();
    float total = 0.0f;
    // Written as i + 1 < size because size() - 1 would wrap to a huge unsigned number on an empty
    // text.
    for (size_t i = 0; i + 1 < chars.size(); ++i)
    {
        for (int32_t k = 0; pauseMarks.get() && k < pauseMarks->get_Length(); ++k)
            if ((*pauseMarks)[k] == chars[i])
                total += delay;
        total += delay / 30.0f;
    }
    return total;
}

void TypedBalloon::Show(Ref<String> text_, bool autoClose_, Ref<OrvexEngine::GameObject> parent, float delay_)
{
    done = false;
    text = text_;
    delay = delay_;
    autoClose = autoClose_;
    if (!OrvexEngine::Object::IsAlive(balloonPrefab))
    {
        done = true;
        return;
    }
    OrvexEngine::Vector3 at = get_transform()->get_position();
    at.y += kRise;
    balloon = zaltro::Cast<OrvexEngine::GameObject>(OrvexEngine::InstantiateAt(
        Ref<OrvexEngine::Object>(balloonPrefab.get()), at, OrvexEngine::Quaternion::get_identity()));
    if (OrvexEngine::Object::IsAlive(parent))
        balloon->get_transform()->SetParent(parent->get_transform(), true);
    // A balloon without content or label is still shown and timed, just without text.
    if (auto content = balloon->GetComponent<BalloonContent>(); content.get() && content->textObject.get())
        if (auto label = content->textObject->GetComponent<OrvexEngine::UI::UIText>(); label.get())
            label->SetText(text);
    // For the 0.32 s text with a delay of 0.3 the wait is 0.32 + 1.2 = 1.52 s.
    if (autoClose)
        StartCoroutine(CloseLater(balloon, TypingTime() + delay * 4.0f).AsEnumerator());
}

// The balloon comes in as an argument, so the routine removes the one it was started for whatever
// the field holds by then.
zaltro::Iterator TypedBalloon::CloseLater(Ref<OrvexEngine::GameObject> shown, float wait)
{
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(wait);
    if (OrvexEngine::Object::IsAlive(shown))
        OrvexEngine::Object::Destroy(shown);
    done = true;
}

void TypedBalloon::Close()
{
    // Stopped first, so that a pending CloseLater can't wake up after the balloon is gone and set
    // done.
    StopAllCoroutines();
    if (OrvexEngine::Object::IsAlive(balloon))
        OrvexEngine::Object::Destroy(balloon);
    balloon = nullptr;
}

void TypedBalloon::Setup()
{
    // After a timed close the field still refers to the destroyed object, so a null check alone
    // would not do here.
    if (!OrvexEngine::Object::IsAlive(balloon))
        return;
    OrvexEngine::Vector3 at = get_transform()->get_position();
    at.y += kRise;
    balloon->get_transform()->set_position(at);
}

ZALTRO_CLASS(TypedBalloon, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("balloon", &TypedBalloon::balloon);
    c.Field("text", &TypedBalloon::text);
    c.Field("delay", &TypedBalloon::delay);
    c.Field("autoClose", &TypedBalloon::autoClose);
    c.Field("done", &TypedBalloon::done);
    c.Field("balloonPrefab", &TypedBalloon::balloonPrefab);
    c.Field("pauseMarks", &TypedBalloon::pauseMarks);
    c.Ctor<&TypedBalloon::ctor>();
    c.Method<&TypedBalloon::Show>("Show");
    c.Method<&TypedBalloon::Close>("Close");
    c.Method<&TypedBalloon::Setup>("Update").Private();
}
