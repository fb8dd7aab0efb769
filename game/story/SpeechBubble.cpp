#include "game/story/SpeechBubble.h"

#include "System/Text/Regex.h"
#include "audio/Audio.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/texts/BalloonTexts.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/Movers.h"
#include "ui-library/text/UIText.h"
#include "ui/Canvas.h"
#include "zaltro/exception.h"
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
Ref<String> Char(char16_t c)
{
    return String::FromUtf16(std::u16string_view(&c, 1));
}
Ref<GameObject> NextMarker(const Ref<GameObject>& balloon)
{
    return balloon->get_transform()->Find(Text(BalloonTexts::kChildBalloonNext))->get_gameObject();
}
} // namespace

void SpeechBubble::ctor()
{
    NovaBehaviour::ctor();
    pauseMarks = zaltro::Array<char16_t>::New(1);
    (*pauseMarks)[0] = u'@';
}

Vector3 SpeechBubble::BalloonPosition()
{
    return get_transform()->get_position() + Vector3{0, 30, 0} + offset;
}

float BalloonLift(const BalloonBox& wanted, const std::vector<BalloonBox>& placed)
{
    auto covers = [](const BalloonBox& a, float lift, const BalloonBox& b)
    {
        if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0)
            return false;
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y + lift < b.y + b.height && b.y < a.y + lift + a.height;
    };
    // Each step lifts the box to the top of one it covers, so the lift only
    // grows and every box is climbed at most once.
    float lift = 0;
    for (bool moved = true; moved;)
    {
        moved = false;
        for (const BalloonBox& b : placed)
            if (covers(wanted, lift, b))
            {
                lift = b.y + b.height - wanted.y;
                moved = true;
            }
    }
    return lift;
}

namespace
{
// The world box of a balloon at `position`, from its rect (a balloon with no
// rect takes no room).
BalloonBox BoxAt(const Ref<GameObject>& balloon, Vector3 position)
{
    Ref<OrvexEngine::RectTransform> rect = zaltro::IsInst<OrvexEngine::RectTransform>(balloon->get_transform());
    if (rect == nullptr)
        return {position.x, position.y, 0, 0};
    const OrvexEngine::Rect r = rect->get_rect();
    return {position.x + r.get_x(), position.y + r.get_y(), r.get_width(), r.get_height()};
}
} // namespace

Vector3 SpeechBubble::StackedPosition()
{
    Vector3 p = BalloonPosition();
    Ref<UIManager> ui = GameState::uiManager;
    if (ui == nullptr || ui->balloonList == nullptr)
        return p;
    // Balloons shown earlier keep their places; this one goes above them.
    std::vector<BalloonBox> placed;
    for (int32_t i = 0; i < ui->balloonList->Count(); ++i)
    {
        Ref<GameObject> other = (*ui->balloonList)[i];
        if (other.get() == balloon.get())
            break;
        if (!OrvexEngine::Object::IsAlive(other) || !other->get_activeInHierarchy())
            continue;
        placed.push_back(BoxAt(other, other->get_transform()->get_position()));
    }
    p.y += BalloonLift(BoxAt(balloon, p), placed);
    return p;
}

void SpeechBubble::Show(Ref<String> text_, bool autoClose_, float delay_)
{
    // One typing routine per balloon owner: a new text replaces the old.
    StopAllCoroutines();
    if (OrvexEngine::Object::IsAlive(balloon))
        OrvexEngine::Object::Destroy(balloon);
    done = false;
    Ref<UIManager> ui = GameState::uiManager;
    balloon = zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate(ui->balloonPrefab));
    balloon->get_transform()->set_position(BalloonPosition());
    balloon->get_transform()->SetParent(ui->get_transform(), true);
    ui->balloonList->Add(balloon);
    balloon->get_transform()->set_position(StackedPosition());
    text = text_;
    delay = delay_;
    autoClose = autoClose_;
    NextMarker(balloon)->SetActive(false);
    StartCoroutine(TypingRoutine().AsEnumerator());
}

bool SpeechBubble::YardUncovered()
{
    Ref<UIManager> ui = GameState::uiManager;
    return ui == nullptr || ui->windows == nullptr || ui->NoWindowOpen();
}

void SpeechBubble::FrameUpdate()
{
    if (!OrvexEngine::Object::IsAlive(balloon))
        return;
    FollowBattleView();
    balloon->get_transform()->set_position(StackedPosition());
}

void SpeechBubble::FollowBattleView()
{
    // The battle view covers the field: a speaker's balloon waits under it
    // (typing on) and shows again when the view closes.
    if (balloon->get_activeSelf() == GameState::battleMode)
        balloon->SetActive(!GameState::battleMode);
}

Ref<OrvexEngine::UI::UIText> SpeechBubble::FindLabel()
{
    return balloon->GetComponent<BalloonContent>()->textObject->GetComponent<OrvexEngine::UI::UIText>();
}

bool SpeechBubble::IsPauseMark(char16_t c)
{
    for (int32_t k = 0; k < pauseMarks->get_Length(); ++k)
        if ((*pauseMarks)[k] == c)
            return true;
    return false;
}

SpeechBubble::Fed SpeechBubble::Parse(TagState& s, std::u16string_view chars, size_t i, Ref<String>& piece)
{
    const char16_t c = chars[i];
    const bool hasNext = i + 1 < chars.size();
    if (c == u'<' && hasNext && chars[i + 1] != u'/')
    {
        s.inOpening = true;
        s.afterEquals = false;
        s.opening = Text("<");
        s.closing = String::Concat(Text("<"), Text(BalloonTexts::kTextTagSlash));
        return Fed::Tag;
    }
    if (c == u'<' && hasNext)
    {
        s.inClosing = true;
        return Fed::Tag;
    }
    if (s.inClosing)
    {
        if (c == u'>')
            s.inClosing = s.active = false;
        return Fed::Tag;
    }
    if (s.inOpening && !s.afterEquals)
    {
        if (c == u'=')
        {
            s.opening = String::Concat(s.opening, Char(c));
            s.closing = String::Concat(s.closing, Text(BalloonTexts::kTextTagEnd));
            s.afterEquals = true;
        }
        else
        {
            s.opening = String::Concat(s.opening, Char(c));
            s.closing = String::Concat(s.closing, Char(c));
        }
        return Fed::Tag;
    }
    if (s.inOpening)
    {
        s.opening = String::Concat(s.opening, Char(c));
        if (c == u'>')
        {
            s.inOpening = false;
            s.active = true;
        }
        return Fed::Tag;
    }
    if (c == u'@')
        return Fed::Pause;
    piece = s.active ? String::Concat(s.opening, Char(c), s.closing) : Char(c);
    return Fed::Printed;
}

void SpeechBubble::AddToLabel(Ref<String> piece)
{
    textLabel->SetText(String::Concat(textLabel->GetText(), piece));
}

void SpeechBubble::PlayBlip()
{
    // The view may have closed since this frame's update hid the balloon: it
    // shows again before its blip, which a hidden balloon's source cannot play.
    FollowBattleView();
    GameSystem::PlaySound(
        balloon->GetComponent<BalloonContent>()->textObject->GetComponent<OrvexEngine::AudioSource>());
}

void SpeechBubble::Append(Ref<String> piece)
{
    // A balloon that lost its parts mid-line must not end the story's step.
    try
    {
        // The balloon's text box wraps between words at its width: a count
        // of pieces broke words in two and lines short of the box.
        AddToLabel(piece);
        PlayBlip();
    }
    catch (const zaltro::ManagedException&)
    {
    }
}

void SpeechBubble::AppendLast(Ref<String> piece)
{
    try
    {
        AddToLabel(piece);
        PlayBlip();
    }
    catch (const zaltro::ManagedException&)
    {
    }
}

zaltro::Iterator SpeechBubble::TypingRoutine()
{
    textLabel = FindLabel();
    textLabel->SetText(String::Empty());
    TagState s{};
    const int32_t length = text->get_Length();
    for (int32_t i = 0; i < length; ++i)
    {
        const bool last = i == length - 1;
        Ref<String> piece;
        const Fed fed = Parse(s, text->View(), size_t(i), piece);
        if (fed == Fed::Tag)
            continue;
        if (fed == Fed::Printed)
        {
            if (last)
                AppendLast(piece);
            else
                Append(piece);
        }
        if (IsPauseMark(text->View()[size_t(i)]) && !last)
            co_yield zaltro::New<WaitForSeconds>(delay);
        if (!last)
            co_yield zaltro::New<WaitForSeconds>(GameState::languageIndex == 0 ? delay / 20.0f : delay / 10.0f);
    }
    if (autoClose)
    {
        co_yield zaltro::New<WaitForSeconds>(delay * 4.0f);
        OrvexEngine::Object::Destroy(balloon);
        done = true;
    }
    else
    {
        AddToLabel(Text(BalloonTexts::kTextWrapPoint));
        Ref<GameObject> marker = NextMarker(balloon);
        marker->SetActive(true);
        if (Ref<HopEffect> hop = marker->GetComponent<HopEffect>(); hop != nullptr)
            hop->set_enabled(true);
        done = true;
    }
}

void SpeechBubble::CompleteNow()
{
    StopAllCoroutines();
    if (textLabel == nullptr)
        return;
    PlayBlip();
    textLabel = FindLabel();
    textLabel->SetText(String::Empty());
    Ref<zaltro::Array<Ref<String>>> parts =
        System::Text::RegularExpressions::Regex::Split(text, Text(BalloonTexts::kPatternSubSep));
    const int32_t partCount = parts->get_Length();
    TagState s{};
    for (int32_t p = 0; p < partCount; ++p)
    {
        Ref<String> part = (*parts)[p];
        const int32_t length = part->get_Length();
        for (int32_t i = 0; i < length; ++i)
        {
            Ref<String> piece;
            if (Parse(s, part->View(), size_t(i), piece) != Fed::Printed)
                continue;
            if (p == partCount - 1 && i == length - 1)
                AppendLast(piece);
            else
                Append(piece);
        }
    }
    Append(Text(BalloonTexts::kTextWrapPoint));
    NextMarker(balloon)->SetActive(true);
    done = true;
}

void SpeechBubble::Close()
{
    StopAllCoroutines();
    if (OrvexEngine::Object::IsAlive(balloon))
        OrvexEngine::Object::Destroy(balloon);
}

ZALTRO_CLASS(BalloonContent, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("textObject", &BalloonContent::textObject);
}

ZALTRO_CLASS(SpeechBubble, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = SpeechBubble;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("balloon", &T::balloon);
    c.Field("text", &T::text);
    c.Field("delay", &T::delay);
    c.Field("autoClose", &T::autoClose);
    c.Field("done", &T::done);
    c.Field("pauseMarks", &T::pauseMarks);
    c.Field("textLabel", &T::textLabel);
    c.Field("offset", &T::offset);
    c.Ctor<&T::ctor>();
    c.Method<&T::Show>("Show");
    c.Method<&T::CompleteNow>("CompleteNow");
    c.Method<&T::Close>("Close");
    c.Method<&T::FrameUpdate>("LateUpdate");
    c.Method<&T::TypingRoutine>("TypingRoutine");
}
