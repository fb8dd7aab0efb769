#include "game/story/SpeechBubble.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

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

namespace
{
constexpr float kOpen = 1e30f;

// The left edges a balloon may take so that its speaker's tail stays inside
// its sides, and the whole balloon between `left` and `right`.
std::pair<float, float> LeftEdges(const BalloonWish& b, float left, float right)
{
    const float inset = kBalloonTailMargin + kBalloonTailWidth / 2;
    return {std::max(left, b.speakerX + inset - b.box.width), std::min(right - b.box.width, b.speakerX - inset)};
}

// The balloons of `order` (by speaker, left to right) side by side at their
// own heights between `left` and `right`, each as near over its speaker as
// the others let it; false where they do not fit so.
bool FitRow(const std::vector<BalloonWish>& wishes, const std::vector<size_t>& order, float left, float right,
            std::vector<BalloonPlace>& places)
{
    const size_t n = order.size();
    std::vector<float> x0(n), lo(n);
    for (size_t k = 0; k < n; ++k)
    {
        const BalloonWish& b = wishes[order[k]];
        const auto [low, high] = LeftEdges(b, left, right);
        if (low > high)
            return false;
        lo[k] = low;
        x0[k] = std::clamp(b.box.x, low, high);
        // Pushed right by the one before it, never past its own last edge.
        if (k > 0)
            x0[k] = std::min(std::max(x0[k], x0[k - 1] + wishes[order[k - 1]].box.width + kBalloonGap), high);
    }
    // Where the right end had no room, the ones before give way leftwards.
    for (size_t k = n - 1; k-- > 0;)
        x0[k] = std::min(x0[k], x0[k + 1] - kBalloonGap - wishes[order[k]].box.width);
    for (size_t k = 0; k < n; ++k)
        if (x0[k] < lo[k])
            return false;
    for (size_t k = 0; k < n; ++k)
        places[order[k]] = {x0[k] - wishes[order[k]].box.x, 0};
    return true;
}

// Lays out the group `order` between `left` and `right`; returns the top of
// its highest balloon (-kOpen for none).
float LayOutGroup(const std::vector<BalloonWish>& wishes, const std::vector<size_t>& order, float left, float right,
                  std::vector<BalloonPlace>& places)
{
    if (order.empty())
        return -kOpen;
    auto topOf = [&](size_t i) { return wishes[i].box.y + places[i].lift + wishes[i].box.height; };
    if (FitRow(wishes, order, left, right, places))
    {
        float top = -kOpen;
        for (size_t i : order)
            top = std::max(top, topOf(i));
        return top;
    }
    // The middle speaker's balloon over the rest; the speakers on either
    // side keep clear of its tail.
    const size_t mid = order.size() / 2, m = order[mid];
    const BalloonWish& b = wishes[m];
    const float clear = kBalloonTailWidth / 2 + kBalloonGap;
    const float lower = std::max(LayOutGroup(wishes, std::vector<size_t>(order.begin(), order.begin() + long(mid)),
                                             left, b.speakerX - clear, places),
                                 LayOutGroup(wishes, std::vector<size_t>(order.begin() + long(mid) + 1, order.end()),
                                             b.speakerX + clear, right, places));
    const auto [low, high] = LeftEdges(b, left, right);
    const float x0 = low <= high ? std::clamp(b.box.x, low, high) : b.box.x;
    places[m] = {x0 - b.box.x, std::max(0.f, lower - b.box.y)};
    return std::max(lower, topOf(m));
}
} // namespace

std::vector<BalloonPlace> LayOutBalloons(const std::vector<BalloonWish>& wishes)
{
    std::vector<BalloonPlace> places(wishes.size(), BalloonPlace{0, 0});
    std::vector<size_t> order;
    for (size_t i = 0; i < wishes.size(); ++i)
        if (wishes[i].box.width > 0 && wishes[i].box.height > 0)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return wishes[a].speakerX < wishes[b].speakerX; });
    LayOutGroup(wishes, order, -kOpen, kOpen, places);
    return places;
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

Ref<OrvexEngine::RectTransform> TailOf(const Ref<GameObject>& balloon)
{
    Ref<OrvexEngine::Transform> tail = balloon->get_transform()->Find(Text(BalloonTexts::kChildBalloonTail));
    return tail == nullptr ? nullptr : zaltro::IsInst<OrvexEngine::RectTransform>(tail);
}

// What a balloon shown by another speaker wants: its tail keeps the way back
// to that speaker (sideways to its x, down by its lift).
BalloonWish WishOf(const Ref<GameObject>& balloon)
{
    Vector3 p = balloon->get_transform()->get_position();
    if (Ref<OrvexEngine::RectTransform> tail = TailOf(balloon); tail != nullptr)
    {
        p.x += tail->get_anchoredPosition().x;
        p.y -= tail->get_sizeDelta().y - kBalloonTailDrop;
    }
    return {BoxAt(balloon, p), p.x};
}
} // namespace

Vector3 SpeechBubble::StackedPosition()
{
    Vector3 p = BalloonPosition();
    Ref<UIManager> ui = GameState::uiManager;
    if (ui == nullptr || ui->balloonList == nullptr)
        return p;
    // Every balloon standing now is laid out with this one.
    std::vector<BalloonWish> wishes{{BoxAt(balloon, p), p.x}};
    for (int32_t i = 0; i < ui->balloonList->Count(); ++i)
    {
        Ref<GameObject> other = (*ui->balloonList)[i];
        if (other.get() == balloon.get() || !OrvexEngine::Object::IsAlive(other) || !other->get_activeInHierarchy())
            continue;
        wishes.push_back(WishOf(other));
    }
    const BalloonPlace place = LayOutBalloons(wishes)[0];
    PointTail(place.shift, place.lift);
    return p + Vector3{place.shift, place.lift, 0};
}

void SpeechBubble::PointTail(float shift, float lift)
{
    Ref<OrvexEngine::RectTransform> tail = TailOf(balloon);
    if (tail == nullptr)
        return;
    tail->set_anchoredPosition({-shift, tail->get_anchoredPosition().y});
    tail->set_sizeDelta({tail->get_sizeDelta().x, kBalloonTailDrop + lift});
}

BalloonSize FitBalloon(float oneLine, const std::function<float(float)>& heightAt, const BalloonRoom& room)
{
    auto size = [&](float textWidth) {
        return BalloonSize{textWidth + room.marginX, std::max(room.lowest, heightAt(textWidth) + room.marginY)};
    };
    const float least = std::max(0.f, room.least - room.marginX), greatest = room.greatest - room.marginX;
    const float line = std::ceil(oneLine) + 1;
    if (line <= greatest)
        return size(std::max(least, line));
    // The least whole width that wraps the text into as few lines as the
    // greatest does (a narrower box only ever holds more lines).
    const float lines = heightAt(greatest);
    float lo = std::ceil(least), hi = std::floor(greatest);
    while (lo < hi)
    {
        const float mid = std::floor((lo + hi) / 2);
        if (heightAt(mid) <= lines)
            hi = mid;
        else
            lo = mid + 1;
    }
    return size(hi);
}

Ref<String> TypedOut(const Ref<String>& text, bool closesWithWrapPoint)
{
    std::u16string shown;
    for (char16_t c : text->View())
        if (c != u'@')
            shown += c;
    if (closesWithWrapPoint)
        shown += Text(BalloonTexts::kTextWrapPoint)->View();
    return String::FromUtf16(shown);
}

void FitBalloonToText(const Ref<GameObject>& balloon, const Ref<OrvexEngine::UI::UIText>& label,
                      const Ref<String>& shown)
{
    Ref<OrvexEngine::RectTransform> rect = zaltro::IsInst<OrvexEngine::RectTransform>(balloon->get_transform());
    Ref<OrvexEngine::RectTransform> box = zaltro::IsInst<OrvexEngine::RectTransform>(label->get_transform());
    if (rect == nullptr || box == nullptr || label->GetFont() == nullptr)
        return;
    const OrvexEngine::Rect outer = rect->get_rect(), inner = box->get_rect();
    const float em = float(label->GetFontSize());
    const BalloonRoom room{kBalloonLeastEms * em, kBalloonGreatestEms * em, outer.get_height(),
                           outer.get_width() - inner.get_width(), outer.get_height() - inner.get_height()};
    Ref<OrvexEngine::TextGenerator> generator = label->GetLayoutGenerator();
    const float perUnit = label->GetPixelsPerUnit();
    const float oneLine = generator->GetPreferredWidth(shown, label->MakeGenerationSettings({0, 0})) / perUnit;
    const BalloonSize fit = FitBalloon(
        oneLine,
        [&](float width) {
            return generator->GetPreferredHeight(shown, label->MakeGenerationSettings({width, 0})) / perUnit;
        },
        room);
    rect->set_sizeDelta({rect->get_sizeDelta().x + fit.width - outer.get_width(),
                         rect->get_sizeDelta().y + fit.height - outer.get_height()});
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
    // Sized to the whole line before it stands with the others, so the
    // layout makes room for the balloon as it will be.
    FitBalloonToText(balloon, FindLabel(), TypedOut(text_, !autoClose_));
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
