#pragma once
// SpeechBubble: a character's text balloon. Show spawns a balloon from the
// window layer's prefab 30 units above the owner and types the text into it
// piece by piece with a blip each, honouring <name=value>text</name> tags,
// pause marks and automatic line breaks. A finished balloon either closes
// itself after four delays or shows its next-marker and waits to be closed.

#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

#include <functional>
#include <vector>

namespace OrvexEngine::UI
{
class UIText;
}

// On the balloon prefab's root: the object that carries the text component
// and the blip's audio source.
class BalloonContent final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BalloonContent)
    Ref<OrvexEngine::GameObject> textObject;
};

// A balloon's box in world units (lower-left corner and size).
struct BalloonBox
{
    float x, y, width, height;
};

// One balloon of those shown at once: its box where it would stand centred
// over its speaker, and the x its tail points at.
struct BalloonWish
{
    BalloonBox box;
    float speakerX;
};

// Where a balloon stands: moved `shift` sideways and `lift` up from its wish.
struct BalloonPlace
{
    float shift, lift;
};

// The tail's width, how far it keeps inside its balloon's sides, the room
// between two balloons side by side, and how far the tail hangs below the
// balloon at its own height.
inline constexpr float kBalloonTailWidth = 8, kBalloonTailMargin = 8, kBalloonGap = 2, kBalloonTailDrop = 5;

// Lays out balloons shown at once so that each points at its own speaker
// with its own tail and none covers another or another's tail. Balloons
// that fit side by side (each over its speaker, its tail inside its sides)
// stay at their own height, moved sideways as little as they must. Where
// they do not, the middle speaker's balloon goes above the rest, its tail
// reaching down between them, and the speakers on each side are laid out
// the same way, clear of that tail. The places come in the wishes' order.
std::vector<BalloonPlace> LayOutBalloons(const std::vector<BalloonWish>& wishes);

// A balloon's size for its text, in the balloon's own units.
struct BalloonSize
{
    float width, height;
};

// The room a balloon's text may take: its width between the least and the
// greatest, its height never below the lowest, and the balloon's margins
// around the text (the balloon's size less its text box's).
struct BalloonRoom
{
    float least, greatest, lowest, marginX, marginY;
};

// A balloon and its text, in units of the text's font size: no balloon is
// narrower than 4 of them or wider than 20.
inline constexpr float kBalloonLeastEms = 4, kBalloonGreatestEms = 20;

// Fits a balloon to its text: as wide as the text on one line (and a unit
// to spare) with its margins, between the least and the greatest width. A
// text too long for that wraps at the greatest width, and the balloon then
// narrows to the least whole width that keeps that count of lines, so its
// rows come out even rather than one full and one short. It is as high as
// its lines with the margins, never lower than the lowest. `oneLine` is the
// text's width unwrapped; `heightAt` its height wrapped at a text width.
BalloonSize FitBalloon(float oneLine, const std::function<float(float)>& heightAt, const BalloonRoom& room);

// Sizes `balloon` (its rect, its text box stretched inside it) to `shown`,
// the text as it stands once typed out; the prefab's height is the lowest.
// A balloon with no rect, or a label with no font, keeps its size.
void FitBalloonToText(const Ref<OrvexEngine::GameObject>& balloon, const Ref<OrvexEngine::UI::UIText>& label,
                      const Ref<System::String>& shown);

// The text a balloon shows once typed out: the at signs print nothing, and
// the wrap point closes a text that waits for its tap.
Ref<System::String> TypedOut(const Ref<System::String>& text, bool closesWithWrapPoint);

class SpeechBubble final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SpeechBubble)
    using String = System::String;

    Ref<OrvexEngine::GameObject> balloon;
    Ref<String> text;
    float delay;
    bool autoClose;
    bool done;
    Ref<zaltro::Array<char16_t>> pauseMarks;
    Ref<OrvexEngine::UI::UIText> textLabel;
    OrvexEngine::Vector3 offset;

    void ctor();
    void Show(Ref<String> text, bool autoClose, float delay);
    void CompleteNow();
    void Close();
    void FrameUpdate();
    // Whether the yard lies open, no window over it: the idle lines (the
    // storehouse's chatter, the lead's hints, the figures' idle remarks)
    // wait while a window is open,
    // their balloons would stand cut at its edges.
    static bool YardUncovered();
    zaltro::Iterator TypingRoutine();

private:
    // The tag parser's state over one walk of the characters.
    // (Managed texts only: the state lives in coroutine frames, which the
    // collector owns and never destroys.)
    struct TagState
    {
        Ref<String> opening;
        Ref<String> closing;
        bool inOpening;
        bool afterEquals;
        bool inClosing;
        bool active;
    };
    enum class Fed
    {
        Tag,     // part of a tag: not shown, no time
        Pause,   // the at sign: prints nothing but counts as typed
        Printed, // a piece to show
    };
    // Feeds character i of `chars`; a printed character's piece goes to `piece`.
    static Fed Parse(TagState& s, std::u16string_view chars, size_t i, Ref<String>& piece);
    void Append(Ref<String> piece);
    void AppendLast(Ref<String> piece);
    void AddToLabel(Ref<String> piece);
    void PlayBlip();
    // Hides the balloon while the battle view is shown, shows it when not.
    void FollowBattleView();
    Ref<OrvexEngine::UI::UIText> FindLabel();
    OrvexEngine::Vector3 BalloonPosition();
    // The point over the owner, moved where the balloons shown with it
    // leave room, with the tail reaching back to the owner.
    OrvexEngine::Vector3 StackedPosition();
    void PointTail(float shift, float lift);
    bool IsPauseMark(char16_t c);
};
